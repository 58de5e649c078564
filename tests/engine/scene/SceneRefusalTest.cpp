// Broken and hostile scene files: each is refused with one line that names its file and line,
// and nothing else is printed (the caller prints the message). Files that are merely unusual
// still load.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/storage/Paths.h"
#include "engine/storage/StorageTestUtil.h"

namespace {

// Writes real scene files into a temporary data folder, loads Main.scene by name, and checks
// either the refusal message or the objects that came out. Each refusal case is a table row whose
// function writes the files through the fixture, and one loop then loads them and compares the
// file, the line and the text of the message. The fixture sets the data path before a test and
// clears it afterwards. The last two tests hold the other side: odd but valid text, and includes
// that stay inside the data folder.
struct HostileTarget : hw::Component {};
struct Hostile : hw::Component {
  float speed = 0;
  int count = 0;
  int slots = 0;
  std::string label;
  glm::vec3 offset{0};
  std::vector<float> steps;
  hw::GameObject* buddy = nullptr;
  HostileTarget* target = nullptr;
};
// No fields, but the type still has to be registered: a reference naming it then fails because the
// object lacks the component, not because the type is unknown.
HW_COMPONENT(HostileTarget) {}
HW_COMPONENT(Hostile) {
  // Range applies to the field added just before it. The case's 2000000000 fits in an int, whose
  // maximum is 2147483647, so the range alone refuses it.
  t.Field("speed", &Hostile::speed)
      .Field("count", &Hostile::count)
      .Field("slots", &Hostile::slots).Range(0, 10000)
      .Field("label", &Hostile::label)
      .Field("offset", &Hostile::offset)
      .Field("steps", &Hostile::steps)
      .Field("buddy", &Hostile::buddy)
      .Field("target", &Hostile::target);
}

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// One component line inside an object "Player" that has a HostileTarget-free body.
std::string WithField(const std::string& field) {
  return "object \"Player\" {\n  component Hostile {\n    " + field + "\n  }\n}\n";
}

// The members are public because the table's functions reach them through a SceneRefusal
// reference. A test's own class derives from this one and could not use protected members that
// way.
class SceneRefusal : public ::testing::Test {
 public:
  void SetUp() override {
    root = fs::temp_directory_path() / ("hw_refusal_" + std::to_string(::getpid()));
    // A folder left by an earlier process with the same id would otherwise mix its files into this
    // run.
    fs::remove_all(root);
    // The data folder sits one level below root, so a case can place a file outside it and still
    // have it removed with the rest.
    data = root / "data";
    fs::create_directories(data / "scenes" / "sub");
    hw::Paths::SetDataPath(data.string());
  }
  void TearDown() override {
    // The data path is set through a static call and outlasts the fixture, so it must not go on
    // naming a folder that is about to be deleted.
    hw::Paths::SetDataPath("");
    fs::remove_all(root);
  }
  // Binary mode keeps the CRLF, NUL and invalid UTF-8 cases byte for byte. The temporary stream
  // closes at the end of the statement, so the file is complete before it is loaded.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(data / "scenes" / rel, std::ios::binary) << text; }
  // Main includes L0; each Lk includes L(k+1) ten times; the last level holds an object.
  void WriteFan(int levels) {
    // With 5 levels the includes nest 6 deep, within the limit of 8, but would expand to 1 + 10 +
    // 100 + 1000 + 10000 + 100000 = 111111, so only the count can refuse them. With 9 levels the
    // first chain is 10 deep, and the depth limit is the one expected to answer.
    for (int k = 0; k < levels; ++k)
      Write("L" + std::to_string(k) + ".scene", Repeat("include \"L" + std::to_string(k + 1) + ".scene\"\n", 10));
    Write("L" + std::to_string(levels) + ".scene", "object \"Leaf\" { }\n");
    Write("Main.scene", "include \"L0.scene\"\n");
  }
  // Normalizing works on the text of the path alone, so this also serves for a file that does not
  // exist yet, such as the pipe.
  std::string ScenePath(const std::string& rel) const { return (data / "scenes" / rel).lexically_normal().string(); }

  fs::path root, data;
  hw::World world;
};

// An empty file means the message only has to name something under scenes/, and line is then
// ignored. The two fan cases use this, since they do not pin down which generated file is named.
struct Refused {
  const char* name;
  std::function<void(SceneRefusal&)> make;  // writes Main.scene and whatever it needs
  std::string file;                         // the file the message names, under scenes/
  int line;
  std::string says;
};

TEST_F(SceneRefusal, BrokenFilesAreRefusedWithOneLineNamingFileAndLine) {
  // The expected lines follow from the text: with one object opened per line, the 101st is the
  // first past a depth of 100, while the 50000 brackets all sit on the field's own line, 3.
  const Refused cases[] = {
      {"20000 nested objects", [](SceneRefusal& t) { t.Write("Main.scene", Repeat("object \"o\" {\n", 20000)); },
       "Main.scene", 101, "nest more than 100 deep"},
      {"50000 nested list brackets",
       [](SceneRefusal& t) { t.Write("Main.scene", WithField("steps " + Repeat("[", 50000))); }, "Main.scene", 3,
       "nest more than 100 deep"},
      {"an include fanning out 10 ways over 5 levels", [](SceneRefusal& t) { t.WriteFan(5); }, "", 0,
       "more than 1000 includes"},
      {"includes nested 9 levels deep", [](SceneRefusal& t) { t.WriteFan(9); }, "", 0, "includes nested more than 8 deep"},
      {"an include of a FIFO",
       [](SceneRefusal& t) {
         // An ordinary blocking open of a pipe with no writer would wait forever, so a loader that
         // did that would hang here instead of failing. ASSERT leaves only this function, not the
         // test around it.
         ASSERT_EQ(::mkfifo(t.ScenePath("pipe.scene").c_str(), 0600), 0);
         t.Write("Main.scene", "// waits for nobody\ninclude \"pipe.scene\"\n");
       },
       "Main.scene", 2, "not a regular file"},
      {"include \"/dev/zero\"", [](SceneRefusal& t) { t.Write("Main.scene", "include \"/dev/zero\"\n"); },
       "Main.scene", 1, "relative to this one"},
      {"include \"/etc/hostname\"", [](SceneRefusal& t) { t.Write("Main.scene", "include \"/etc/hostname\"\n"); },
       "Main.scene", 1, "relative to this one"},
      {"include \"../../../etc/passwd\"",
       [](SceneRefusal& t) { t.Write("Main.scene", "include \"../../../../../../../../etc/passwd\"\n"); }, "Main.scene",
       1, "outside the data folder"},
      {"a symlink leading out of the data folder",
       [](SceneRefusal& t) {
         // The target is a valid scene, so its place outside the data folder is the one reason to
         // refuse it.
         std::ofstream(t.root / "outside.scene") << "object \"Out\" { }\n";
         // The link's own path lies inside scenes/, so the escape shows only once the link is
         // followed.
         fs::create_symlink(t.root / "outside.scene", t.data / "scenes" / "link.scene");
         t.Write("Main.scene", "include \"link.scene\"\n");
       },
       "Main.scene", 1, "outside the data folder"},
      {"include \".\"", [](SceneRefusal& t) { t.Write("Main.scene", "include \".\"\n"); }, "Main.scene", 1,
       "not a regular file"},
      {"a file including itself", [](SceneRefusal& t) { t.Write("Main.scene", "\ninclude \"Main.scene\"\n"); },
       "Main.scene", 2, "a cycle"},
      {"two files including each other",
       [](SceneRefusal& t) {
         t.Write("Main.scene", "include \"sub/b.scene\"\n");
         t.Write("sub/b.scene", "object \"B\" { }\ninclude \"../Main.scene\"\n");
       },
       "sub/b.scene", 2, "a cycle"},
      {"an include over the size cap",
       [](SceneRefusal& t) {
         // One byte over the cap, and made of blank lines, so nothing but the size can be refused.
         t.Write("big.scene", std::string(hw::kSceneMaxFileBytes + 1, '\n'));
         t.Write("Main.scene", "include \"big.scene\"\n");
       },
       "Main.scene", 1, "larger than"},
      {"1e999", [](SceneRefusal& t) { t.Write("Main.scene", WithField("speed 1e999")); }, "Main.scene", 3,
       "field 'speed': number 1e999 is out of range"},
      {"-nan", [](SceneRefusal& t) { t.Write("Main.scene", WithField("speed -nan")); }, "Main.scene", 3,
       "field 'speed': number -nan is out of range"},
      {"inf", [](SceneRefusal& t) { t.Write("Main.scene", WithField("speed inf")); }, "Main.scene", 3,
       "field 'speed': expected a number"},
      {"+inf in a position",
       [](SceneRefusal& t) { t.Write("Main.scene", "object \"A\" {\n  position 0 +inf 0\n}\n"); }, "Main.scene", 2,
       "property 'position': number +inf is out of range"},
      {"past the float range in a list", [](SceneRefusal& t) { t.Write("Main.scene", WithField("steps [1, 1e39]")); },
       "Main.scene", 3, "field 'steps': number 1e39 is out of range"},
      {"1e30 into an int", [](SceneRefusal& t) { t.Write("Main.scene", WithField("count 1e30")); }, "Main.scene", 3,
       "field 'count': expected a whole number -2147483648..2147483647"},
      {"a fraction into an int", [](SceneRefusal& t) { t.Write("Main.scene", WithField("count 2.5")); }, "Main.scene",
       3, "field 'count': expected a whole number"},
      {"a count over its cap", [](SceneRefusal& t) { t.Write("Main.scene", WithField("slots 2000000000")); },
       "Main.scene", 3, "field 'slots': expected a number 0..10000"},
      {"@\"Player\":NoSuchType", [](SceneRefusal& t) { t.Write("Main.scene", WithField("buddy @\"Player\":NoSuchType")); },
       "Main.scene", 3, "no component type 'NoSuchType'"},
      {"@\"Player\":Type the object lacks",
       [](SceneRefusal& t) { t.Write("Main.scene", WithField("target @\"Player\":HostileTarget")); }, "Main.scene", 3,
       "has no component HostileTarget"},
      {"invalid UTF-8 in a name",
       [](SceneRefusal& t) { t.Write("Main.scene", "// fine\nobject \"Pl\xC3\x28yer\" { }\n"); }, "Main.scene", 2,
       "invalid UTF-8 (byte \\xC3)"},
      {"an overlong UTF-8 form in a string",
       [](SceneRefusal& t) { t.Write("Main.scene", WithField("label \"\xC0\xAF\"")); }, "Main.scene", 3,
       "invalid UTF-8 (byte \\xC0)"},
      {"a raw 0xFF byte", [](SceneRefusal& t) { t.Write("Main.scene", "\n\n\xFF\n"); }, "Main.scene", 3,
       "invalid UTF-8 (byte \\xFF)"},
      {"a NUL byte", [](SceneRefusal& t) { t.Write("Main.scene", "object \"A\" { }\n\0 after"s); },
       "Main.scene", 2, "unexpected character '\\x00'"},
      {"a NUL byte in a string",
       [](SceneRefusal& t) { t.Write("Main.scene", WithField("label \"a\0b\""s)); }, "Main.scene", 3,
       "a control character in a string"},
      {"a BOM in the middle", [](SceneRefusal& t) { t.Write("Main.scene", "object \"A\" { }\n\xEF\xBB\xBF"); },
       "Main.scene", 2, "unexpected character '\\uFEFF'"},
      {"an error inside an include names the included file",
       [](SceneRefusal& t) {
         t.Write("sub/part.scene", "object \"P\" {\n  component Hostile {\n    count 1e30\n  }\n}\n");
         t.Write("Main.scene", "include \"sub/part.scene\"\n");
       },
       "sub/part.scene", 3, "field 'count'"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty scenes folder, so it cannot pick up includes, links or pipes
    // written by an earlier one.
    fs::remove_all(data / "scenes");
    fs::create_directories(data / "scenes" / "sub");
    c.make(*this);
    // Made afresh for each case after its files are written, so it counts only what this load
    // logs.
    hwtest::LogCapture log;
    std::string err;
    EXPECT_EQ(hw::SceneManager::LoadSceneNow("Main", &err), nullptr);
    // For the two-file cycle this gives the full path of sub/b.scene followed by ":2: ". The
    // message has to start with it, so nothing may come before the location.
    const std::string where = c.file.empty() ? data.string() + "/scenes/" : ScenePath(c.file) + ":" + std::to_string(c.line) + ": ";
    EXPECT_TRUE(err.starts_with(where)) << err.substr(0, 300);
    EXPECT_NE(err.find(c.says), std::string::npos) << err.substr(0, 300);
    // The length 4 is passed because the set contains a NUL: without it the string would end
    // there, and neither NUL nor 0xFF would be looked for.
    EXPECT_EQ(err.find_first_of(std::string("\n\r\0\xFF", 4)), std::string::npos) << "one printable line";
    // Keeps the message from repeating the input at length, such as the line with 50000 brackets.
    EXPECT_LT(err.size(), 600u);
    EXPECT_EQ(log.Count("error: "), 0u) << "printed by the caller only";
  }
}

TEST_F(SceneRefusal, UnusualButSoundFilesStillLoad) {
  struct Loads {
    const char* name;
    std::string text;
    int objects;  // in the loaded scene, all depths
  };
  // These sit just inside the rules tested above: 90 nested objects stay under the limit of 100,
  // and -2147483648 is the lowest whole number an int field takes.
  const Loads cases[] = {
      {"CRLF line ends", "object \"A\" {\r\n  position 1 2 3\r\n  object \"B\" { }\r\n}\r\n", 2},
      {"a BOM at the start", "\xEF\xBB\xBF// with a BOM\nobject \"A\" { }\n", 1},
      {"nesting 90 deep", Repeat("object \"o\" {\n", 90) + Repeat("}\n", 90), 90},
      {"UTF-8 names and a BOM in a string", "object \"Fl\xC3\xBC\x67\x65l \xF0\x9F\x8C\xB2\" {\n  component Hostile { label \"\xEF\xBB\xBFx\" }\n}\n", 1},
      {"a reference with the type the object has",
       "object \"T\" {\n  component HostileTarget { }\n}\nobject \"A\" {\n  component Hostile { target @\"T\":HostileTarget }\n}\n", 2},
      {"numbers at the edges", WithField("count -2147483648") , 1},
  };
  for (const Loads& c : cases) {
    SCOPED_TRACE(c.name);
    // Overwriting Main.scene is enough between cases, as none of them writes another file.
    Write("Main.scene", c.text);
    std::string err;
    hw::Scene* s = hw::SceneManager::LoadSceneNow("Main", &err);
    ASSERT_NE(s, nullptr) << err;
    int n = 0;
    // A std::function is used because the lambda calls itself by name. It counts the object it is
    // given and then everything below it.
    std::function<void(hw::Transform*)> count = [&](hw::Transform* t) {
      ++n;
      for (hw::Transform* ch : t->Children()) count(ch);
    };
    for (hw::Transform* r : s->Roots()) count(r);
    EXPECT_EQ(n, c.objects);
  }
}

TEST_F(SceneRefusal, IncludesInsideTheDataFolderStillWork) {
  fs::create_directories(data / "shared");
  std::ofstream(data / "shared" / "lamp.scene") << "object \"Lamp\" { }\n";
  fs::create_symlink(data / "shared" / "lamp.scene", data / "scenes" / "lamp.scene");  // a link that stays inside
  // Includes are relative to the file that holds them: from scenes/sub, two steps up lead to the
  // data folder, where shared lies.
  Write("sub/part.scene", "include \"../../shared/lamp.scene\"\nobject \"Part\" { }\n");
  // Each include of part.scene brings a Lamp and a Part, and the link brings one more Lamp, so the
  // roots number 2 + 1 + 2 = 5.
  Write("Main.scene", "include \"sub/part.scene\"\ninclude \"lamp.scene\"\ninclude \"sub/part.scene\"\n");
  std::string err;
  hw::Scene* s = hw::SceneManager::LoadSceneNow("Main", &err);
  ASSERT_NE(s, nullptr) << err;
  EXPECT_EQ(s->Roots().size(), 5u) << "the same file twice is no cycle";
}

}  // namespace
