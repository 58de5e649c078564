// Named looks, read from the game's looks folder: one `<Name>.figure` file per look.
#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/animation/DataText.h"
#include "engine/animation/Figures.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "engine/system/Log.h"

namespace hw {

namespace {

using Look = std::variant<HumanoidLook, QuadrupedLook>;

// The looks shared by the whole program, guarded by the mutex. The read flag means the folder has
// been tried, not that it was read successfully. The transparent comparator lets a string_view be
// looked up without building a string.
struct Library {
  std::mutex mutex;
  std::string folder;
  bool read = false;
  std::map<std::string, Look, std::less<>> looks;
};
// A function-local static is built on first use, so lookups made while other globals are still
// being constructed work too.
Library& L() {
  static Library l;
  return l;
}

using data_text::Number;

// One look file; false with "file:line: what" in error.
bool ParseLook(std::string_view text, const std::string& file, const std::string& name, Look& out,
               std::string& error) {
  int lineNo = 0;
  bool haveKind = false;
  HumanoidLook human;
  QuadrupedLook quad;
  human.name = quad.name = name;
  bool isQuad = false;
  // Returns false so that callers can write "return fail(...)". It captures lineNo by reference
  // and therefore reports the line being read at that moment.
  auto fail = [&](const std::string& what) {
    error = file + ":" + std::to_string(lineNo) + ": " + what;
    return false;
  };
  data_text::Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    lineNo = lines.Number();
    std::vector<std::string_view> tok = data_text::Words(line);
    if (tok.empty()) continue;
    const std::string_view key = tok[0];
    auto number = [&](float& v) {
      if (tok.size() != 2 || !Number(tok[1], v)) return fail("'" + std::string(key) + "' takes one number");
      return true;
    };
    auto flag = [&](bool& v) {
      if (tok.size() != 2 || (tok[1] != "true" && tok[1] != "false"))
        return fail("'" + std::string(key) + "' takes true or false");
      v = tok[1] == "true";
      return true;
    };
    auto color = [&](glm::vec4& c) {
      if (tok.size() != 4 && tok.size() != 5) return fail("'" + std::string(key) + "' takes a colour: R G B [A], 0..1");
      // Alpha is optional. "shirt 0.2 0.3 0.5" is four tokens and gives (0.2, 0.3, 0.5, 1), and a
      // fifth token replaces the 1. Token i fills channel i - 1 because token 0 is the key.
      c.a = 1.0f;
      for (size_t i = 1; i < tok.size(); ++i)
        if (!Number(tok[i], c[int(i - 1)])) return fail("'" + std::string(tok[i]) + "' is not a number");
      return true;
    };
    auto text1 = [&](std::string& s) {
      if (tok.size() != 2) return fail("'" + std::string(key) + "' takes one name");
      s = std::string(tok[1]);
      // Quotes are optional and are stripped as a pair, so "" gives an empty name. The line was
      // already split on blanks, so a quoted name with a space in it counts as two tokens and is
      // refused above.
      if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
      return true;
    };
    if (key == "kind") {
      if (tok.size() != 2 || (tok[1] != "Humanoid" && tok[1] != "Quadruped"))
        return fail("'kind' is Humanoid or Quadruped");
      if (haveKind) return fail("'kind' given twice");
      haveKind = true;
      isQuad = tok[1] == "Quadruped";
      continue;
    }
    // The kind decides which set of keys is legal and which look gets filled, so it has to be
    // known before any other key is handled.
    if (!haveKind) return fail("the first line is 'kind Humanoid' or 'kind Quadruped'");
    // Keys that are left out keep the look's built-in defaults, and a repeated key overwrites the
    // earlier value.
    bool ok;
    if (isQuad) {
      if (key == "shoulderHeight") ok = number(quad.shoulderHeight);
      else if (key == "length") ok = number(quad.length);
      else if (key == "fur") ok = color(quad.fur);
      else if (key == "furLight") ok = color(quad.furLight);
      else if (key == "nose") ok = color(quad.nose);
      else if (key == "collar") ok = color(quad.collar);
      else if (key == "eyes") ok = color(quad.eyes);
      else return fail("a four-legged look has shoulderHeight, length, fur, furLight, nose, collar, eyes; not '" +
                       std::string(key) + "'");
    } else {
      if (key == "height") ok = number(human.height);
      else if (key == "build") ok = number(human.build);
      else if (key == "belly") ok = number(human.belly);
      else if (key == "skin") ok = color(human.skin);
      else if (key == "shirt") ok = color(human.shirt);
      else if (key == "trousers") ok = color(human.trousers);
      else if (key == "shoes") ok = color(human.shoes);
      else if (key == "hairColor") ok = color(human.hairColor);
      else if (key == "eyes") ok = color(human.eyes);
      else if (key == "hatColor") ok = color(human.hatColor);
      else if (key == "maskColor") ok = color(human.maskColor);
      else if (key == "longSleeves") ok = flag(human.longSleeves);
      else if (key == "moustache") ok = flag(human.moustache);
      else if (key == "hat") ok = flag(human.hat);
      else if (key == "mask") ok = flag(human.mask);
      else if (key == "hairObject") ok = text1(human.hairObjectName);
      else if (key == "maskObject") ok = text1(human.maskObjectName);
      else if (key == "hair") {
        using S = HumanoidLook::HairStyle;
        // A wrong number of words becomes an empty view, which matches no style and ends in the
        // same error as an unknown word.
        const std::string_view v = tok.size() == 2 ? tok[1] : std::string_view{};
        if (v == "None") human.hair = S::None;
        else if (v == "Short") human.hair = S::Short;
        else if (v == "Balding") human.hair = S::Balding;
        else if (v == "Long") human.hair = S::Long;
        else return fail("'hair' is None, Short, Balding or Long");
        ok = true;
      } else {
        return fail("unknown key '" + std::string(key) + "' for a humanoid look");
      }
    }
    // The helper that failed has already written the message.
    if (!ok) return false;
  }
  // Reached when the text holds nothing but blanks and comments.
  if (!haveKind) return fail("empty: the first line is 'kind Humanoid' or 'kind Quadruped'");
  // The result is assigned only here, so a file that fails part way leaves the caller's look as it
  // was.
  if (isQuad)
    out = quad;
  else
    out = human;
  return true;
}

// A look's name as the index may give it: a plain file name, never a path.
bool PlainName(std::string_view n) {
  // Refusing a leading dot rules out "." and "..", and the loop refuses both kinds of slash and
  // control characters. The name is joined to the folder path later, so it has to stay a single
  // path component.
  if (n.empty() || n.front() == '.') return false;
  for (char c : n)
    if (c == '/' || c == '\\' || uint8_t(c) < 0x20) return false;
  return true;
}

// Reads the folder once, through its index (an app's package cannot list a folder); the
// caller holds the lock.
void ReadFolder(Library& l) {
  if (l.read) return;
  // Set before the attempt, so a missing index is reported once and not on every lookup.
  // SetLooksFolder clears the flag to allow another try.
  l.read = true;
  l.looks.clear();
  if (l.folder.empty()) return;
  const std::string dir = File::Join(Paths::DataPath(), l.folder);
  const std::string indexPath = File::Join(dir, "index.txt");
  std::string why;
  std::optional<std::string> index = File::ReadData(indexPath, size_t(1) << 20, &why);
  if (!index) {
    LogError("figure looks: cannot read the index " + indexPath + ": " + why);
    return;
  }
  std::vector<std::string> names;
  int lineNo = 0;
  for (size_t at = 0; at < index->size();) {
    size_t end = index->find('\n', at);
    // The last line may lack a newline. Its end is then the text's size, and stepping one past
    // that ends the loop.
    if (end == std::string::npos) end = index->size();
    std::string_view line(index->data() + at, end - at);
    at = end + 1;
    ++lineNo;
    // The comment is cut before trimming, so "Guard  // night shift" leaves "Guard". Trimming also
    // drops the carriage return of a Windows line ending.
    if (size_t c = line.find("//"); c != std::string_view::npos) line = line.substr(0, c);
    while (!line.empty() && std::isspace(uint8_t(line.back()))) line.remove_suffix(1);
    while (!line.empty() && std::isspace(uint8_t(line.front()))) line.remove_prefix(1);
    if (line.empty()) continue;
    if (!PlainName(line) || line.find(' ') != std::string_view::npos) {
      LogError("figure looks: " + indexPath + ":" + std::to_string(lineNo) + ": '" + std::string(line) +
               "' is not a look's name");
      // A bad line is logged and passed over; the other names are still read.
      continue;
    }
    names.emplace_back(line);
  }
  // unique removes only neighbouring duplicates, so the sort has to come first. A name listed
  // twice is then read, and any error in it reported, once.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) {
    const std::string path = File::Join(dir, name + ".figure");
    auto text = File::ReadData(path, size_t(1) << 20, &why);
    // The error and the look are fresh for each file, so one broken file costs just its own look.
    std::string error;
    Look look;
    if (!text) {
      LogError("figure looks: " + path + ": cannot be read (" + why + ")");
    } else if (!ParseLook(*text, path, name, look, error)) {
      LogError("figure looks: " + error);
    } else {
      l.looks.emplace(name, std::move(look));
    }
  }
}

template <class T> T Find(std::string_view name) {
  T fallback;
  // An empty name means no look was asked for, so the default comes back without a warning and
  // without reading the folder.
  if (name.empty()) return fallback;
  // The fallback carries the requested name, so an object named after its look still gets the
  // expected name when the look is missing.
  fallback.name = std::string(name);
  Library& l = L();
  std::lock_guard lock(l.mutex);
  ReadFolder(l);
  auto it = l.looks.find(name);
  if (it != l.looks.end())
    if (const T* look = std::get_if<T>(&it->second)) return *look;
  LogWarning("figure looks: no " + std::string(std::is_same_v<T, QuadrupedLook> ? "four-legged" : "humanoid") +
             " look '" + std::string(name) + "' in " + (l.folder.empty() ? std::string("(no folder)") : l.folder) +
             "; the default look is used");
  return fallback;
}

}  // namespace

HumanoidLook HumanoidLook::Preset(std::string_view presetName) { return Find<HumanoidLook>(presetName); }

QuadrupedLook QuadrupedLook::Preset(std::string_view presetName) { return Find<QuadrupedLook>(presetName); }

// Names come out in sorted order because the map is ordered. Four-legged looks are left out.
std::vector<std::string> HumanoidLook::PresetNames() {
  Library& l = L();
  std::lock_guard lock(l.mutex);
  ReadFolder(l);
  std::vector<std::string> names;
  for (const auto& [name, look] : l.looks)
    if (std::holds_alternative<HumanoidLook>(look)) names.push_back(name);
  return names;
}

namespace Figures {
// Nothing is read here; the next named lookup or listing reads the new folder. Setting the same
// folder again therefore acts as a reload. Looks handed out earlier are copies and do not change.
void SetLooksFolder(std::string folder) {
  Library& l = L();
  std::lock_guard lock(l.mutex);
  l.folder = std::move(folder);
  l.read = false;
  l.looks.clear();
}
}  // namespace Figures

}  // namespace hw
