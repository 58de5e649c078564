// Records in scene files: a field holding "{ name value, ... }", lists of them, and records
// nesting lists of records, bound to plain structs; errors name the field inside the record.
#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/system/Log.h"

namespace {

// Binds nested records from scene text and reads them back: a Book component holds Chores, and
// each Chore holds a list of Marks. The two record types are plain structs that list their own
// fields in a static DescribeRecord, while Book is registered as a component and reaches them
// through its field types. The tests load text through the fixture, then check the bound values,
// the text and JSON forms, the error messages and the nesting limit.
struct Mark {
  hw::GameObject* where = nullptr;
  float radius = 1.0f;
  int shownTimes = 0;  // run-time only
  static void DescribeRecord(hw::RecordBuilder<Mark>& r) {
    // Expose makes shownTimes readable by name but not settable from a scene: it appears in the
    // JSON below, while authoring it is refused as set at run time.
    r.Field("where", &Mark::where).Field("radius", &Mark::radius).Expose("shownTimes", &Mark::shownTimes);
  }
};

struct Chore {
  std::string name;
  bool once = false;
  std::vector<Mark> marks;
  static void DescribeRecord(hw::RecordBuilder<Chore>& r) {
    // The order of these calls shows in the output: the error's field list, ToString and ToJson
    // all give name, once, marks, so reordering them changes the expected strings.
    r.Field("name", &Chore::name).Field("once", &Chore::once).Field("marks", &Chore::marks);
  }
};

struct Book : hw::Component {
  std::vector<Chore> tasks;
  Chore main;
};
HW_COMPONENT(Book) { t.Field("tasks", &Book::tasks).Field("main", &Book::main); }

class SceneRecordTest : public ::testing::Test {
 protected:
  hw::World world;
  std::string Load(const std::string& text) {
    std::string err;
    hw::SetLogToStderr(false);
    hw::Scene* s = hw::SceneManager::LoadFromText(text, "S", "test.scene", &err);
    hw::SetLogToStderr(true);
    return s ? std::string() : err;
  }
  // Null covers both a missing object and an object without a Book, so a caller needs one check.
  Book* TheBook() {
    hw::GameObject* g = hw::GameObject::Find("Book");
    return g ? g->GetComponent<Book>() : nullptr;
  }
};

TEST_F(SceneRecordTest, ListsOfRecordsWithNestedListsBind) {
  ASSERT_EQ(Load(R"(
object "A" { position 1 0 0 }
object "B" { position 2 0 0 }
object "Book" {
  component Book {
    tasks [
      { name "First", once true,
        marks [{ where @A, radius 2.5 }, { where @B }] },
      {
        // one field a line, and a trailing comma after the last
        name "Second"
        marks [],
      },
      { }
    ]
    main { name "Solo", marks [{ where null }] }
  }
}
)"), "");
  Book* b = TheBook();
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->tasks.size(), 3u);
  EXPECT_EQ(b->tasks[0].name, "First");
  EXPECT_TRUE(b->tasks[0].once);
  ASSERT_EQ(b->tasks[0].marks.size(), 2u);
  EXPECT_EQ(b->tasks[0].marks[0].where, hw::GameObject::Find("A"));
  EXPECT_FLOAT_EQ(b->tasks[0].marks[0].radius, 2.5f);
  EXPECT_EQ(b->tasks[0].marks[1].where, hw::GameObject::Find("B"));
  EXPECT_FLOAT_EQ(b->tasks[0].marks[1].radius, 1.0f);  // left out: the record's default
  EXPECT_EQ(b->tasks[1].name, "Second");
  EXPECT_FALSE(b->tasks[1].once);
  EXPECT_TRUE(b->tasks[1].marks.empty());
  // An empty record still makes an item, filled with the struct's defaults.
  EXPECT_EQ(b->tasks[2].name, "");
  EXPECT_EQ(b->main.name, "Solo");
  ASSERT_EQ(b->main.marks.size(), 1u);
  // An authored null is accepted as no object, whereas a name that matches nothing is an error.
  EXPECT_EQ(b->main.marks[0].where, nullptr);

  // Read back by name, run-time fields included.
  const hw::FieldInfo* f = b->Type()->FindField("tasks");
  ASSERT_NE(f, nullptr);
  const hw::StateValue v = f->read(b);
  ASSERT_EQ(v.list.size(), 3u);
  EXPECT_TRUE(v.list[0].IsRecord());
  EXPECT_EQ(v.list[1].ToString(), "{name: Second, once: false, marks: []}");
  // JSON quotes its strings, writes the empty reference as null and includes the radius that was
  // left out, at its default of 1.
  EXPECT_EQ(b->Type()->FindField("main")->read(b).ToJson(),
            R"({"name":"Solo","once":false,"marks":[{"where":null,"radius":1,"shownTimes":0}]})");
}

TEST_F(SceneRecordTest, ErrorsNameTheFieldInsideTheRecord) {
  struct Case {
    const char* fields;
    const char* expect;
  } cases[] = {
      {"tasks [{ nmae \"X\" }]", "field 'tasks': item 0: no such field 'nmae' (fields: name, once, marks)"},
      {"tasks [{ name \"X\" }, { marks [{ radius \"far\" }] }]",
       "field 'tasks': item 1: field 'marks': item 0: field 'radius': expected a number"},
      {"tasks [{ marks [{ shownTimes 3 }] }]", "field 'shownTimes' is set at run time, not authored"},
      {"tasks [{ marks [{ where @Nobody }] }]", "field 'where': reference to nothing"},
      {"tasks [{ name \"X\", name \"Y\" }]", "test.scene:3: object \"Book\", component Book, field 'tasks': field 'name' given twice"},
      {"tasks [\"X\"]", "item 0: expected a record { field value, ... }, got '\"X\"'"},
      {"main [{ name \"X\" }]", "field 'main': expected a record"},
      {"tasks [{ name \"X\" \"Y\" ]", "field 'tasks', field 'name': expected ',', a new line or '}' after it"},
      {"tasks [{ 3 }]", "expected a field name in a record"},
      {"main { name \"X\" } 4", "unexpected text at the end of the line"},
  };
  for (const auto& c : cases) {
    std::string err = Load(std::string("object \"Book\" {\n  component Book {\n    ") + c.fields + "\n  }\n}\n");
    EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err << "\nwanted: " << c.expect;
  }
}

TEST_F(SceneRecordTest, RecordsCountAgainstTheNestingLimit) {
  // Each record and each list is one level: a deep chain of them is refused, not recursed into.
  std::string deep = "main ";
  // Each turn opens a record and a list, so 60 turns reach 120 levels. Nothing is closed, so the
  // limit has to be noticed before the missing brackets are.
  for (int i = 0; i < 60; ++i) deep += "{ marks [";
  std::string text = "object \"Book\" {\n  component Book {\n    " + deep + "\n  }\n}\n";
  EXPECT_NE(Load(text).find("nest more than"), std::string::npos);
}

}  // namespace
