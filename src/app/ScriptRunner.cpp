/*
 * Reads a scripted play from text and plays it through a host that feeds input to the game.
 * ParseScript splits each line into words, matches the first to a table of commands and checks the
 * rest, so the runner can read the same arguments again without testing them. Setup commands fill
 * fields of Script and come first; the others are queued. RunScript works through the queue in
 * order, and frames pass only where a command steps the host. The first failure ends the play: 1
 * for a failed expectation, walk or turn, 2 for a command that cannot be carried out.
 */
#include "app/ScriptRunner.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "engine/navigation/NavMesh.h"
#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/StateQuery.h"
#include "engine/system/DebugDraw.h"
#include "engine/storage/Settings.h"
#include "engine/tasks/Time.h"
#include "engine/scene/Transform.h"
#include "engine/system/Log.h"
#include "engine/ui/LayoutCheck.h"

namespace hw::app {

namespace {

// Appends the words of one line to out, with quoted running in step: `log "a b" c # x` gives log,
// a b, c with flags false, true, false. The flags let later code tell text from keywords, so a
// quoted "within" is a value and not an option.
bool Tokenize(const std::string& line, std::vector<std::string>& out, std::vector<bool>& quoted, std::string& err) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      // A '#' starts a comment only where a word could start; in the middle of a bare word, as in
      // a#b, it is kept.
      break;
    } else if (c == '"') {
      std::string s;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          s += e == 'n' ? '\n' : e;
        } else {
          s += d;
        }
      }
      if (!closed) {
        err = "unterminated string";
        return false;
      }
      out.push_back(s);
      quoted.push_back(true);
    } else if (c == '@' && i + 1 < line.size() && line[i + 1] == '"') {
      // @"a name with spaces": a point named in quotes.
      size_t close = line.find('"', i + 2);
      if (close == std::string::npos) {
        err = "unterminated string";
        return false;
      }
      // Drops the quotes but keeps the '@', and marks the word unquoted, so @"Old Mill" passes the
      // same tests as @Mill. Backslashes have no special meaning in this form.
      out.push_back("@" + line.substr(i + 2, close - i - 2));
      quoted.push_back(false);
      i = close + 1;
    } else {
      size_t b = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      // Quotes inside a bare word are ordinary characters and do not hold it together: `key="a b"`
      // becomes the two words key="a and b".
      out.push_back(line.substr(b, i - b));
      quoted.push_back(false);
    }
  }
  return true;
}

// True when strtod uses up the whole string and the result is finite. The empty string is refused
// first, since strtod would stop at its start, which is also its end, and pass it as 0.
bool Number(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(out);
}

// One row of the command table. The argument counts leave out the command's name, and setup marks
// lines that configure the run and may not follow a command that plays.
struct CommandForm {
  const char* name;
  int minArgs, maxArgs;
  bool setup;
  const char* usage;
};

// A command needs a row here to be accepted and a branch in ParseScript (setup) or Exec (play) to
// do something; with a row alone it would parse and then pass without effect. The counts are outer
// limits only, and commands with several forms check their exact shape elsewhere.
const CommandForm kCommands[] = {
    {"scene", 1, 1, true, "scene NAME"},
    {"seed", 1, 1, true, "seed N"},
    {"user-dir", 1, 1, true, "user-dir fresh"},
    {"setting", 2, 2, true, "setting KEY VALUE"},
    {"frame-time", 1, 1, true, "frame-time SECONDS"},
    {"wait", 1, 1, false, "wait SECONDS"},
    {"frames", 1, 1, false, "frames N"},
    {"stick", 2, 2, false, "stick X Y"},
    {"look", 2, 2, false, "look YAW PITCH"},
    {"look-at", 1, 1, false, "look-at OBJECT"},
    {"press", 1, 1, false, "press CONTROL"},
    {"release", 1, 1, false, "release CONTROL"},
    {"click", 1, 1, false, "click CONTROL"},
    {"hold", 2, 2, false, "hold CONTROL SECONDS"},
    {"key", 1, 1, false, "key NAME"},
    {"teleport", 2, 8, false, "teleport OBJECT X Y Z [YAW] | teleport OBJECT @POINT [offset DX DY DZ] [yaw DEGREES]"},
    {"expect", 3, 64, false, "expect PATH OP VALUE [tol T] [within SECONDS]"},
    {"screenshot", 1, 1, false, "screenshot NAME"},
    {"raise", 1, 1, false, "raise Class.event"},
    {"set", 2, 16, false, "set Object/Component.field VALUE"},
    {"call", 1, 8, false, "call Object/Component.Method [ARG...]"},
    {"print", 1, 16, false, "print PATH..."},
    {"restart", 0, 0, false, "restart"},
    {"overlay", 1, 1, false, "overlay on|off"},
    {"log", 1, 64, false, "log TEXT"},
    {"expect-layout", 0, 0, false, "expect-layout"},
    {"touch", 2, 4, false, "touch down|move FINGER X Y | touch up FINGER | touch tap X Y"},
    {"walk-to", 1, 9, false, "walk-to @POINT [offset DX DY DZ] [tol METRES] [within SECONDS]"},
    {"turn-to", 1, 3, false, "turn-to OBJECT [rate DEGREES_PER_SECOND]"},
};

// `walk-to @POINT [offset DX DY DZ] [tol METRES] [within SECONDS]`.
struct WalkForm {
  // The name without its '@'.
  std::string point;
  // Offset in the point's upright frame: dx to its right, dy up, dz ahead.
  double dx = 0, dy = 0, dz = 0;
  double tol = 0.5;      // close enough to the end, horizontally
  double within = 60.0;  // the walk's time limit
};

// Runs twice for each walk: ParseScript calls it to refuse a bad line, and WalkTo calls it again
// for the values, without testing the result. Options come in any order and a repeated one
// overwrites the earlier.
bool ReadWalk(const ScriptCommand& c, WalkForm& out, std::string& why) {
  const auto& a = c.args;
  out = WalkForm{};
  if (c.quoted[0] || !a[0].starts_with('@') || a[0].size() < 2) return why = "walk-to: the target is @POINT", false;
  out.point = a[0].substr(1);
  for (size_t i = 1; i < a.size();) {
    // The index test stands before the reads, so a short line never reaches past the end. `offset
    // 1 2` or a word that is no number falls through the other branches to the usage message.
    if (a[i] == "offset" && i + 3 < a.size() && Number(a[i + 1], out.dx) && Number(a[i + 2], out.dy) &&
        Number(a[i + 3], out.dz)) {
      i += 4;
    } else if (a[i] == "tol" && i + 1 < a.size() && Number(a[i + 1], out.tol) && out.tol > 0) {
      i += 2;
    } else if (a[i] == "within" && i + 1 < a.size() && Number(a[i + 1], out.within) && out.within > 0) {
      i += 2;
    } else {
      return why = "usage: walk-to @POINT [offset DX DY DZ] [tol METRES] [within SECONDS]", false;
    }
  }
  return true;
}

// `turn-to OBJECT [rate DEGREES_PER_SECOND]`.
bool ReadTurn(const ScriptCommand& c, double& rate, std::string& why) {
  rate = 180.0;  // a brisk swipe
  if (c.args.size() == 1) return true;
  // The table lets two arguments through, so `turn-to Door rate` gets this far and is refused
  // here.
  if (c.args.size() == 3 && c.args[1] == "rate" && Number(c.args[2], rate) && rate > 0) return true;
  return why = "usage: turn-to OBJECT [rate DEGREES_PER_SECOND]", false;
}

// `teleport OBJECT @POINT [offset DX DY DZ] [yaw DEGREES]`: the point's name, and the pose
// relative to it (the offset in the point's frame, the yaw from its facing).
struct PointPose {
  std::string point;
  double dx = 0, dy = 0, dz = 0, yaw = 0;
};

// Tells the two teleport forms apart by the second argument. A quoted "@x" is not a point, so such
// a line is held to the coordinate form.
bool IsPointForm(const ScriptCommand& c) { return c.args.size() >= 2 && !c.quoted[1] && c.args[1].starts_with('@'); }

// Reads the named form; on failure fills why.
bool ReadPointPose(const ScriptCommand& c, PointPose& out, std::string& why) {
  const auto& a = c.args;
  out = PointPose{};
  out.point = a[1].substr(1);
  if (out.point.empty()) return why = "teleport: a point's name follows '@'", false;
  // Each option may be given once; a second `yaw` falls through to the usage message instead of
  // replacing the first.
  bool haveOffset = false, haveYaw = false;
  for (size_t i = 2; i < a.size();) {
    if (a[i] == "offset" && !c.quoted[i] && !haveOffset) {
      if (i + 3 >= a.size() || !Number(a[i + 1], out.dx) || !Number(a[i + 2], out.dy) || !Number(a[i + 3], out.dz))
        return why = "offset needs three numbers: offset DX DY DZ", false;
      haveOffset = true;
      i += 4;
    } else if (a[i] == "yaw" && !c.quoted[i] && !haveYaw) {
      if (i + 1 >= a.size() || !Number(a[i + 1], out.yaw)) return why = "yaw needs a number of degrees", false;
      haveYaw = true;
      i += 2;
    } else {
      return why = "usage: teleport OBJECT @POINT [offset DX DY DZ] [yaw DEGREES]", false;
    }
  }
  return true;
}

// ParseScript refuses an operator outside this set, so Holds only has to report operators that do
// not suit the kind of value.
const std::set<std::string> kOps = {"==", "!=", "<", "<=", ">", ">=", "contains", "!contains"};

}  // namespace

// out is reset first and filled as lines are read, so after false it still holds what came before
// the bad line. error then reads file:line: reason.
bool ParseScript(const std::string& text, const std::string& file, Script& out, std::string& error) {
  out = Script{};
  out.file = file;
  size_t pos = 0;
  int lineNo = 0;
  bool running = false;
  // pos == size still yields one last, empty line, which is skipped; size + 1 is the end mark. An
  // empty text is therefore a valid script without commands.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
    ++lineNo;
    // Returns false so that a check can report and leave in one statement.
    auto fail = [&](const std::string& m) {
      error = file + ":" + std::to_string(lineNo) + ": " + m;
      return false;
    };
    ScriptCommand cmd;
    cmd.line = lineNo;
    std::vector<std::string> toks;
    std::vector<bool> quoted;
    std::string terr;
    if (!Tokenize(line, toks, quoted, terr)) return fail(terr);
    if (toks.empty()) continue;
    cmd.name = toks[0];
    cmd.args.assign(toks.begin() + 1, toks.end());
    // Both lists start at the second word, so args[i] and quoted[i] speak of the same argument.
    cmd.quoted.assign(quoted.begin() + 1, quoted.end());
    const CommandForm* form = nullptr;
    for (const CommandForm& s : kCommands)
      if (cmd.name == s.name) form = &s;
    if (!form) return fail("unknown command '" + cmd.name + "'");
    int n = int(cmd.args.size());
    if (n < form->minArgs || n > form->maxArgs) return fail("usage: " + std::string(form->usage));
    double d;
    if (form->setup) {
      // Setup values are stored once for the whole script, so one written after a playing command
      // could not take effect at that place; it is refused instead.
      if (running) return fail("'" + cmd.name + "' must come before the first command that plays");
      if (cmd.name == "scene") out.scene = cmd.args[0];
      if (cmd.name == "seed") {
        // Refuses -1 and 1.5 before the cast to an unsigned integer; 1e3 is accepted as 1000.
        if (!Number(cmd.args[0], d) || d < 0 || d != std::floor(d)) return fail("seed expects a whole number");
        out.haveSeed = true;
        out.seed = uint64_t(d);
      }
      if (cmd.name == "user-dir") {
        if (cmd.args[0] != "fresh") return fail("usage: user-dir fresh");
        out.freshUserDir = true;
      }
      // The quoted flag and the line number go along, so that "1" and 1 stay distinguishable and a
      // later error can name the line.
      if (cmd.name == "setting") out.settings.push_back({cmd.args[0], cmd.args[1], cmd.quoted[1], lineNo});
      if (cmd.name == "frame-time") {
        if (!Number(cmd.args[0], d) || d <= 0 || d > 1) return fail("frame-time expects seconds in (0, 1]");
        out.frameTime = d;
      }
      // Setup lines do not join the queue, so Exec never meets them.
      continue;
    }
    running = true;
    // Check numbers now, so a typo fails before anything runs.
    auto needNum = [&](size_t i, const char* what) {
      // A missing argument passes, because the table has already settled the count. The parsed
      // value lands in the shared d and is not used; Exec parses the word again.
      if (i < cmd.args.size() && !Number(cmd.args[i], d)) return fail(std::string(what) + " must be a number, got '" + cmd.args[i] + "'");
      return true;
    };
    if (cmd.name == "wait" && !needNum(0, "SECONDS")) return false;
    if (cmd.name == "frames") {
      if (!Number(cmd.args[0], d) || d < 0 || d != std::floor(d)) return fail("frames expects a whole number");
    }
    if (cmd.name == "stick" && (!needNum(0, "X") || !needNum(1, "Y"))) return false;
    if (cmd.name == "look" && (!needNum(0, "YAW") || !needNum(1, "PITCH"))) return false;
    if (cmd.name == "hold" && !needNum(1, "SECONDS")) return false;
    if (cmd.name == "walk-to") {
      WalkForm w;
      std::string why;
      if (!ReadWalk(cmd, w, why)) return fail(why);
    }
    if (cmd.name == "turn-to") {
      double rate = 0;
      std::string why;
      if (!ReadTurn(cmd, rate, why)) return fail(why);
    }
    if (cmd.name == "teleport") {
      if (IsPointForm(cmd)) {
        PointPose pose;
        std::string why;
        if (!ReadPointPose(cmd, pose, why)) return fail(why);
      } else {
        // The table's 2 to 8 covers both forms. Coordinates need the object and X Y Z, so 4
        // arguments, or 5 with YAW.
        if (n != 4 && n != 5) return fail("usage: " + std::string(form->usage));
        for (size_t i = 1; i < cmd.args.size(); ++i)
          if (!needNum(i, "a coordinate")) return false;
      }
    }
    if (cmd.name == "expect") {
      if (!kOps.count(cmd.args[1])) return fail("unknown comparison '" + cmd.args[1] + "' (== != < <= > >= contains !contains)");
      // Trailing options.
      std::vector<std::string>& a = cmd.args;
      for (size_t i = 3; i < a.size(); ++i) {
        if (!cmd.quoted[i] && (a[i] == "within" || a[i] == "tol")) {
          // Negative numbers are refused because a negative tol means "not given" in Expectation.
          if (i + 1 >= a.size() || !Number(a[i + 1], d) || d < 0) return fail(a[i] + " expects a number");
        }
      }
    }
    out.commands.push_back(std::move(cmd));
  }
  return true;
}

namespace {

// An `expect` line taken apart; value and quoted run in step, one entry for each word.
struct Expectation {
  std::string path, op;
  std::vector<std::string> value;
  std::vector<bool> quoted;
  // Below 0: not given, and Holds picks a default by kind, 1e-4 for numbers and 0.01 for vectors.
  double tol = -1;
  // Game seconds to keep looking; 0 means a single look.
  double within = 0;
};

// Takes the options out from between the value words: `3 tol 0.1 within 2` leaves the value 3 with
// tol 0.1 and within 2, while `1 2 3` stays three words for a vector. Number needs no test here,
// as ParseScript has checked the same words.
Expectation Split(const ScriptCommand& c) {
  Expectation e;
  e.path = c.args[0];
  e.op = c.args[1];
  for (size_t i = 2; i < c.args.size(); ++i) {
    if (!c.quoted[i] && (c.args[i] == "within" || c.args[i] == "tol") && i + 1 < c.args.size()) {
      double d = 0;
      Number(c.args[i + 1], d);
      (c.args[i] == "within" ? e.within : e.tol) = d;
      ++i;
      continue;
    }
    e.value.push_back(c.args[i]);
    e.quoted.push_back(c.quoted[i]);
  }
  return e;
}

// Joins the value words with single spaces and puts the quotes back, for messages and for
// comparing text written as several words.
std::string Expected(const Expectation& e) {
  std::string s;
  for (size_t i = 0; i < e.value.size(); ++i) s += (i ? " " : "") + (e.quoted[i] ? "\"" + e.value[i] + "\"" : e.value[i]);
  return s;
}

bool CompareNumbers(double a, const std::string& op, double b, double tol) {
  if (op == "==") return std::abs(a - b) <= tol;
  if (op == "!=") return std::abs(a - b) > tol;
  if (op == "<") return a < b;
  if (op == "<=") return a <= b + tol;
  if (op == ">") return a > b;
  if (op == ">=") return a >= b - tol;
  return false;
}

// Returns true when the expectation holds; fills why when the types cannot be compared.
bool Holds(const StateValue& v, const Expectation& e, std::string& why) {
  using K = StateValue::Kind;
  if (e.op == "contains" || e.op == "!contains") {
    bool want = e.op == "contains";
    std::string needle = Expected(e);
    // A single word is used bare, because Expected would wrap a quoted one in quotes and it would
    // then match nothing.
    if (e.value.size() == 1) needle = e.value[0];
    if (v.kind == K::List) {
      // A list item must match the needle in full, by its text form; a string, below, only has to
      // contain it.
      for (auto& item : v.list)
        if (item.ToString() == needle) return want;
      return !want;
    }
    if (v.kind == K::String) return (v.text.find(needle) != std::string::npos) == want;
    // Nothing (yet) contains nothing: a `within` keeps waiting for the list or text to come.
    if (v.kind == K::Null) return !want;
    why = "contains needs a list or a string";
    return false;
  }
  if (e.value.size() == 1 && !e.quoted[0] && e.value[0] == "null")
    return (v.kind == K::Null) == (e.op == "==");
  double num;
  switch (v.kind) {
    case K::Bool: {
      if (e.value.size() != 1 || (e.value[0] != "true" && e.value[0] != "false")) {
        why = "the value is a bool: compare with true or false";
        return false;
      }
      bool b = e.value[0] == "true";
      if (e.op == "==") return v.boolean == b;
      if (e.op == "!=") return v.boolean != b;
      why = "bools compare with == or !=";
      return false;
    }
    case K::Number:
      if (e.value.size() != 1 || !Number(e.value[0], num)) {
        why = "the value is a number";
        return false;
      }
      // The default tolerance absorbs float rounding, so a float field set to 0.1 equals 0.1 here.
      // `tol 0` asks for an exact match.
      return CompareNumbers(v.number, e.op, num, e.tol >= 0 ? e.tol : 1e-4);
    case K::Enum:
      // A number on the right compares the enum's numeric value exactly and allows < and >; a name
      // allows only == and !=.
      if (e.value.size() == 1 && Number(e.value[0], num)) return CompareNumbers(v.number, e.op, num, 0);
      if (e.op == "==") return e.value.size() == 1 && v.text == e.value[0];
      if (e.op == "!=") return e.value.size() != 1 || v.text != e.value[0];
      why = "enums compare by name with == or !=";
      return false;
    case K::String:
    // A null is compared as the word null, so `== Mill` on it is simply false and not a type
    // error, and a `within` can go on waiting for the text.
    case K::Null: {
      std::string want = e.value.size() == 1 ? e.value[0] : Expected(e);
      std::string have = v.kind == K::Null ? "null" : v.text;
      if (e.op == "==") return have == want;
      if (e.op == "!=") return have != want;
      why = "strings compare with == or !=";
      return false;
    }
    case K::Vector: {
      // A wrong number of components is a mistake in the script and sets why, which ends the play
      // instead of counting as "not equal".
      if (e.value.size() != v.vec.size()) {
        why = "the value is a vector of " + std::to_string(v.vec.size());
        return false;
      }
      double dist2 = 0;
      for (size_t i = 0; i < v.vec.size(); ++i) {
        if (!Number(e.value[i], num)) {
          why = "vector components must be numbers";
          return false;
        }
        dist2 += (v.vec[i] - num) * (v.vec[i] - num);
      }
      // The tolerance bounds the distance, not each component: a vector off by 0.008 on two axes
      // is 0.0113 away and fails the default 0.01.
      double tol = e.tol >= 0 ? e.tol : 0.01;
      if (e.op == "==") return std::sqrt(dist2) <= tol;
      if (e.op == "!=") return std::sqrt(dist2) > tol;
      why = "vectors compare with == or != (distance within tol)";
      return false;
    }
    case K::List:
      why = "lists compare with contains";
      return false;
  }
  return false;
}

// Plays one script from first command to last. Between commands it remembers only the fingers held
// down and the number of taps; all other state lives in the game.
class Runner {
 public:
  Runner(const Script& s, ScriptHost& h) : s_(s), host_(h) {}

  int Run() {
    for (const ScriptCommand& c : s_.commands) {
      int rc = Exec(c);
      if (rc != 0) return rc;
    }
    return 0;
  }

 private:
  // Rounds to the nearest frame: with a frame time of 0.02, 0.5 s is 25 frames and 0.009 s is
  // none. The division relies on ParseScript refusing a frame time of 0.
  int Frames(double seconds) { return int(std::llround(seconds / s_.frameTime)); }
  // A count of 0 or less plays nothing.
  void Step(int n) {
    for (int i = 0; i < n; ++i) host_.StepFrame();
  }
  int Error(const ScriptCommand& c, const std::string& m) {
    std::fprintf(stderr, "%s:%d: %s\n", s_.file.c_str(), c.line, m.c_str());
    return 2;
  }

  // Carries out one command and returns 0, 1 or 2. Input commands such as press and look step a
  // frame themselves so that the game takes them in before the next line; set, call and raise do
  // not, so several of them can fall between the same two frames.
  int Exec(const ScriptCommand& c) {
    std::string err;
    double a = 0, b = 0;
    const auto& args = c.args;
    if (c.name == "wait") {
      Number(args[0], a);
      Step(Frames(a));
    } else if (c.name == "frames") {
      Number(args[0], a);
      Step(int(a));
    } else if (c.name == "stick") {
      Number(args[0], a);
      Number(args[1], b);
      // Only sets the stick; a wait or frames command has to follow for the game to move under it.
      if (!host_.SetStick(float(a), float(b), err)) return Error(c, err);
    } else if (c.name == "look") {
      Number(args[0], a);
      Number(args[1], b);
      if (!host_.Look(float(a), float(b), err)) return Error(c, err);
      Step(1);
    } else if (c.name == "look-at") {
      GameObject* target = Object(args[0]);
      GameObject* cam = GameObject::FindWithTag("MainCamera");
      if (!target) return Error(c, "no object '" + args[0] + "'");
      if (!cam) return Error(c, "no camera tagged MainCamera to look with");
      glm::vec3 d = target->transform->Position() - cam->transform->Position();
      glm::vec3 f = cam->transform->Forward();
      // Yaw is 0 along +Z and 90 along +X. Pitch is positive downward: the direction (0, -1, 1)
      // gives 45. YawOf and PitchOf below hold the same formulas for turn-to, so change them
      // together.
      auto yawOf = [](glm::vec3 v) { return std::atan2(v.x, v.z) * 57.29578f; };
      auto pitchOf = [](glm::vec3 v) { return -std::asin(glm::clamp(v.y / std::max(1e-6f, glm::length(v)), -1.0f, 1.0f)) * 57.29578f; };
      // Yaw wraps around, so its difference goes through DeltaAngle; pitch stays between -90 and
      // 90 and can be subtracted directly.
      float dyaw = math::DeltaAngle(yawOf(f), yawOf(d));
      float dpitch = pitchOf(d) - pitchOf(f);
      // Asks for the whole turn in one frame; turn-to is the command that spreads it over many.
      if (!host_.Look(dyaw, dpitch, err)) return Error(c, err);
      Step(1);
    } else if (c.name == "walk-to") {
      return WalkTo(c);
    } else if (c.name == "turn-to") {
      return TurnTo(c);
    } else if (c.name == "press" || c.name == "release") {
      auto ctl = c.name == "press" ? ScriptHost::Control::Press : ScriptHost::Control::Release;
      if (!host_.UseControl(args[0], ctl, err)) return Error(c, err);
      Step(1);
    } else if (c.name == "click") {
      if (!host_.UseControl(args[0], ScriptHost::Control::Press, err)) return Error(c, err);
      // Without a frame between press and release, no frame would be played with the control down.
      Step(1);
      if (!host_.UseControl(args[0], ScriptHost::Control::Release, err)) return Error(c, err);
      Step(1);
    } else if (c.name == "key") {
      // A tap: down for a frame, then up.
      if (!host_.Key(args[0], true, err)) return Error(c, err);
      Step(1);
      if (!host_.Key(args[0], false, err)) return Error(c, err);
      Step(1);
    } else if (c.name == "hold") {
      Number(args[1], a);
      if (!host_.UseControl(args[0], ScriptHost::Control::Press, err)) return Error(c, err);
      // Even `hold X 0` keeps the control down for one frame.
      Step(std::max(1, Frames(a)));
      if (!host_.UseControl(args[0], ScriptHost::Control::Release, err)) return Error(c, err);
      Step(1);
    } else if (c.name == "teleport" && IsPointForm(c)) {
      GameObject* g = Object(args[0]);
      if (!g) return Error(c, "no object '" + args[0] + "'");
      PointPose pose;
      // Cannot fail here, as ParseScript has read the same words.
      ReadPointPose(c, pose, err);
      GameObject* p = Point(pose.point, err);
      if (!p) return Error(c, err);
      // The point's heading only: its frame stays upright, whatever its tilt.
      glm::vec3 f = p->transform->Forward();
      const double heading = std::atan2(double(f.x), double(f.z));
      // For a point facing +X the heading is 90 degrees, right is (0, 0, -1) and ahead is (1, 0,
      // 0), so `offset 1 0 2` lands 2 along +X and 1 along -Z from it.
      const glm::vec3 right{float(std::cos(heading)), 0.0f, float(-std::sin(heading))};
      const glm::vec3 ahead{float(std::sin(heading)), 0.0f, float(std::cos(heading))};
      g->transform->SetPosition(p->transform->Position() + right * float(pose.dx) + glm::vec3(0, float(pose.dy), 0) +
                                ahead * float(pose.dz));
      // Pitch and roll are cleared and the yaw counts from the point's heading: without a yaw the
      // object faces as the point does, with `yaw 180` the opposite way.
      g->transform->SetEulerAngles({0.0f, float(heading * 57.29577951308232 + pose.yaw), 0.0f});
      Step(1);
    } else if (c.name == "teleport") {
      GameObject* g = Object(args[0]);
      if (!g) return Error(c, "no object '" + args[0] + "'");
      double x = 0, y = 0, z = 0, yaw = 0;
      Number(args[1], x);
      Number(args[2], y);
      Number(args[3], z);
      g->transform->SetPosition({float(x), float(y), float(z)});
      // Without YAW the object keeps its rotation, unlike in the point form, which always sets it.
      if (args.size() == 5) {
        Number(args[4], yaw);
        g->transform->SetEulerAngles({0.0f, float(yaw), 0.0f});
      }
      Step(1);
    } else if (c.name == "expect") {
      return Expect(c);
    } else if (c.name == "touch") {
      return Touch(c);
    } else if (c.name == "expect-layout") {
      // The screen as laid out for the frame just played: controls apart, inside the safe area,
      // texts inside their boxes.
      std::vector<std::string> faults = CheckLayout();
      if (faults.empty()) return 0;
      std::fprintf(stderr, "%s:%d: expectation failed: expect-layout (%dx%d, safe area %d,%d,%d,%d)\n", s_.file.c_str(),
                   c.line, Screen::width, Screen::height, Screen::safeLeft, Screen::safeTop, Screen::safeRight,
                   Screen::safeBottom);
      for (const std::string& f : faults) std::fprintf(stderr, "  %s\n", f.c_str());
      return 1;
    } else if (c.name == "screenshot") {
      if (!host_.Screenshot(args[0], err)) return Error(c, err);
    } else if (c.name == "set" && args[0].starts_with("settings.")) {
      // A settings-store key mid-play: "text", a whole number (int) or a fraction (float).
      const std::string key = args[0].substr(9);
      double num;
      if (args.size() != 2) return Error(c, "usage: set settings.KEY VALUE");
      // The spelling decides the stored type, whatever the key held before: 1 is an int, 1.0 and
      // 1e2 are floats, "1" and a bare word are text.
      if (c.quoted[1] || !Number(args[1], num)) Settings::SetString(key, args[1]);
      else if (args[1].find_first_of(".eE") == std::string::npos) Settings::SetInt(key, int(num));
      else Settings::SetFloat(key, float(num));
    } else if (c.name == "set") {
      // The value is spelt as in a scene file: numbers, true/false, names, "text", @Object.
      SceneValue v;
      v.line = c.line;
      for (size_t i = 1; i < args.size(); ++i) {
        SceneAtom atom;
        double num;
        // The order of these tests matters: quotes come first, so "@x" in quotes stays text, and
        // words that are neither references nor numbers, true and false among them, become
        // identifiers.
        if (c.quoted[i]) {
          atom.kind = SceneAtom::Kind::String;
          atom.text = args[i];
        } else if (args[i].size() > 1 && args[i][0] == '@') {
          atom.kind = SceneAtom::Kind::Ref;
          atom.text = args[i].substr(1);
        } else if (Number(args[i], num)) {
          // kind is left alone here, so this branch relies on a new SceneAtom being a number by
          // default.
          atom.number = num;
        } else {
          atom.kind = SceneAtom::Kind::Ident;
          atom.text = args[i];
        }
        v.atoms.push_back(std::move(atom));
      }
      if (!WriteState(args[0], v, err)) return Error(c, args[0] + ": " + err);
    } else if (c.name == "print") {
      // For writing plays: the values as the expectations see them, on stdout.
      std::string line = "t=" + std::to_string(Time::time);
      for (const auto& a : args) {
        StateQueryResult q = QueryState(a);
        // An unknown path does not fail the play; its error is printed after a question mark in
        // place of the value.
        line += "  " + a + "=" + (q.found ? q.value.ToJson() : "?" + q.error);
      }
      std::printf("%s\n", line.c_str());
    } else if (c.name == "overlay") {
      if (args[0] != "on" && args[0] != "off") return Error(c, "usage: overlay on|off");
      DebugDraw::enabled = args[0] == "on";
    } else if (c.name == "restart") {
      // The game quit and started again: the scene loads anew from the same user folder, so
      // the settings store and the save file carry over. A new process starts its clock at
      // the normal speed, so a pause (or an ad, a final screen) in force at the "kill" ends.
      Time::timeScale = 1.0f;
      Scene* active = World::Get().ActiveScene();
      // The name is copied before the load, because the load may do away with the scene it is read
      // from. With no active scene the script's own start scene is used.
      const std::string name = active ? active->name : s_.scene;
      if (!SceneManager::LoadSceneNow(name, &err)) return Error(c, "restart: " + err);
    } else if (c.name == "call") {
      const std::vector<std::string> callArgs(args.begin() + 1, args.end());
      if (!CallMethod(args[0], callArgs, err)) return Error(c, args[0] + ": " + err);
    } else if (c.name == "raise") {
      const NamedEvent* e = Registry::Get().FindEvent(args[0]);
      if (!e) return Error(c, "no event named '" + args[0] + "'");
      e->raise();
    } else if (c.name == "log") {
      std::string t;
      for (auto& x : args) t += (t.empty() ? "" : " ") + x;
      Log("script: " + t);
    }
    return 0;
  }

  // Tries the name as a path first, then as a plain name. With several objects of one name it
  // takes whichever Find returns; Point is the strict lookup.
  static GameObject* Object(const std::string& name) {
    GameObject* g = GameObject::FindByPath(name);
    return g ? g : GameObject::Find(name);
  }

  // A named point: an object's path from a scene root, or a name only one object has (a
  // second object of that name would move the play without a word, so that is an error).
  static GameObject* Point(const std::string& name, std::string& err) {
    if (GameObject* g = GameObject::FindByPath(name)) return g;
    GameObject* found = nullptr;
    int count = 0;
    // A name with a '/' can only be a path, and that lookup has just failed, so the scan is for
    // plain names. It covers the loaded scenes and skips destroyed objects, which would otherwise
    // make a name look ambiguous.
    if (name.find('/') == std::string::npos)
      for (const auto& scene : World::Get().Scenes())
        for (const auto& o : scene->Objects())
          if (o->name == name && !o->IsDestroyed()) {
            found = o.get();
            ++count;
          }
    if (count == 1) return found;
    if (count > 1) {
      err = "point '" + name + "' is ambiguous: " + std::to_string(count) + " objects have that name (give its path)";
      return nullptr;
    }
    err = "no point '" + name + "' in the scene (a scene object's path, or a name only one object has)";
    return nullptr;
  }

  static float YawOf(glm::vec3 v) { return std::atan2(v.x, v.z) * 57.29578f; }
  // The lower bound on the length keeps a zero vector from dividing by zero, and the clamp keeps
  // rounding from pushing the ratio outside what asin accepts.
  static float PitchOf(glm::vec3 v) {
    return -std::asin(glm::clamp(v.y / std::max(1e-6f, glm::length(v)), -1.0f, 1.0f)) * 57.29578f;
  }

  // A failed walk or turn: like a failed expectation, with the line and what happened.
  int PlayFailed(const ScriptCommand& c, const std::string& m) {
    std::fprintf(stderr, "%s:%d: %s failed: %s\n", s_.file.c_str(), c.line, c.name.c_str(), m.c_str());
    return 1;
  }

  // Turns the view toward an object through the look input, at most `rate` degrees a second
  // on each axis, as a finger swiping would; ends when it faces the object within a degree.
  int TurnTo(const ScriptCommand& c) {
    double rate = 0;
    std::string err;
    ReadTurn(c, rate, err);
    GameObject* target = Object(c.args[0]);
    if (!target) return Error(c, "no object '" + c.args[0] + "'");
    // The largest turn in one frame: 180 degrees a second with a frame time of 0.02 gives 3.6
    // degrees.
    const float stepMax = float(rate * s_.frameTime);
    // Time for a half turn and a full pitch sweep, with slack for the camera's own smoothing.
    const int budget = Frames(360.0 / rate) + Frames(2.0);
    GameObject* cam = GameObject::FindWithTag("MainCamera");
    if (!cam) return Error(c, "no camera tagged MainCamera to look with");
    // The angles are measured afresh each frame from the camera's actual pose, so a moving target
    // and a camera that lags behind its input are both followed.
    for (int f = 0;; ++f) {
      glm::vec3 d = target->transform->Position() - cam->transform->Position();
      glm::vec3 fw = cam->transform->Forward();
      float dyaw = math::DeltaAngle(YawOf(fw), YawOf(d));
      float dpitch = PitchOf(d) - PitchOf(fw);
      // Tested before the budget, so arriving on the last frame counts, and an object already in
      // view costs no frame.
      if (std::abs(dyaw) <= 1.0f && std::abs(dpitch) <= 1.0f) return 0;
      if (f >= budget) {
        char m[160];
        std::snprintf(m, sizeof m, "the view did not come round to '%s' (still %.1f deg yaw, %.1f deg pitch off)",
                      c.args[0].c_str(), dyaw, dpitch);
        return PlayFailed(c, m);
      }
      // A remainder smaller than stepMax is asked for exactly: 100 degrees off gives a step of
      // 3.6, 2 degrees off a step of 2.
      if (!host_.Look(glm::clamp(dyaw, -stepMax, stepMax), glm::clamp(dpitch, -stepMax, stepMax), err))
        return Error(c, err);
      host_.StepFrame();
    }
  }

  // Walks the player to a named point as a thumb on the stick would: a path over the
  // navigation mesh, then each frame the stick pushed toward the next corner, relative to
  // where the view faces. No teleport, no writes: only the stick.
  int WalkTo(const ScriptCommand& c) {
    WalkForm w;
    std::string err;
    ReadWalk(c, w, err);
    GameObject* p = Point(w.point, err);
    if (!p) return Error(c, err);
    GameObject* player = GameObject::Find("Player");
    if (!player) return Error(c, "no object 'Player' to walk");
    if (!NavMesh::HasData()) return Error(c, "the scene has no navigation mesh to plan a walk on");
    glm::vec3 f = p->transform->Forward();
    const double heading = std::atan2(double(f.x), double(f.z));
    const glm::vec3 right{float(std::cos(heading)), 0.0f, float(-std::sin(heading))};
    const glm::vec3 ahead{float(std::sin(heading)), 0.0f, float(std::cos(heading))};
    // The same upright frame as in teleport's point form, so an offset names the same spot in both
    // commands.
    const glm::vec3 goal = p->transform->Position() + right * float(w.dx) + glm::vec3(0, float(w.dy), 0) + ahead * float(w.dz);
    const glm::vec3 start = player->transform->Position();
    // Distances along the walk ignore height; the height of the path's end is tested once, before
    // setting off.
    auto flat = [](glm::vec3 v) { return glm::vec2(v.x, v.z); };
    auto where = [&](glm::vec3 v) {
      char b[64];
      std::snprintf(b, sizeof b, "(%.2f %.2f %.2f)", v.x, v.y, v.z);
      return std::string(b);
    };
    NavMeshPath path;
    if (!NavMesh::CalculatePath(start, goal, path) || path.corners.empty())
      return PlayFailed(c, "no path on the navigation mesh from the player at " + where(start) + " to @" + w.point + " " + where(goal));
    // The path ends on the nearest ground; a point far above or below that (a roof, a cellar
    // with no way in) is not reached by standing under or over it.
    const float standReach = 1.5f;
    // An incomplete path is still walked when its end lies within tol of the goal on the ground
    // plane. The height test applies to complete paths as well.
    if ((path.status != NavMeshPathStatus::PathComplete &&
         glm::distance(flat(path.corners.back()), flat(goal)) > float(w.tol)) ||
        std::abs(path.corners.back().y - goal.y) > standReach)
      return PlayFailed(c, "@" + w.point + " " + where(goal) + " cannot be reached: the nearest the path gets is " +
                               where(path.corners.back()));
    const size_t last = path.corners.size() - 1;
    // Corner 0 is taken as the player's own position, so the walk heads for corner 1. A path with
    // a single corner has last = 0, and min keeps the index in range.
    size_t next = std::min<size_t>(1, last);
    const float cornerReach = 0.25f;  // a corner passed this near counts as reached
    const int budget = Frames(w.within);
    const int stuckFrames = Frames(3.0);
    // Larger than any real walk, so the first frame always sets it.
    float best = 1e30f;
    int bestFrame = 0;
    // Lets go of the stick when the walk ends, so the player does not walk on into the next
    // command. Its error text is dropped because the outcome is already decided.
    auto stop = [&] {
      std::string e;
      host_.SetStick(0.0f, 0.0f, e);
    };
    GameObject* cam = GameObject::FindWithTag("MainCamera");
    for (int frame = 0;; ++frame) {
      const glm::vec2 at = flat(player->transform->Position());
      while (next < last && glm::distance(at, flat(path.corners[next])) < cornerReach) ++next;
      // What is left to walk: to the next corner, then along the rest.
      float left = glm::distance(at, flat(path.corners[next]));
      // Measured along the path and not straight to the goal, so a detour that leads away from the
      // goal still shrinks it.
      for (size_t i = next; i < last; ++i) left += glm::distance(flat(path.corners[i]), flat(path.corners[i + 1]));
      // Counts as arrival only on the last leg; passing within tol of the goal on the far side of
      // a wall does not end the walk early.
      if (next == last && glm::distance(at, flat(goal)) <= float(w.tol)) {
        stop();
        Step(1);
        return 0;
      }
      // Only a gain of more than 0.05 resets the stuck clock, so jittering against an obstacle
      // does not pass for progress.
      if (left < best - 0.05f) {
        best = left;
        bestFrame = frame;
      }
      if (frame - bestFrame > stuckFrames) {
        stop();
        return PlayFailed(c, "the player is stuck at " + where(player->transform->Position()) + ", " +
                                 std::to_string(left).substr(0, 5) + " m short of @" + w.point);
      }
      // Comes after the arrival test, so reaching the goal on the last allowed frame still
      // succeeds.
      if (frame >= budget) {
        stop();
        return PlayFailed(c, "not at @" + w.point + " within " + std::to_string(w.within).substr(0, 5) + " s (" +
                                 std::to_string(left).substr(0, 5) + " m to go, at " + where(player->transform->Position()) + ")");
      }
      // The stick is relative to the view, so the heading is read anew each frame in case the
      // camera turns. Without a camera the player's own facing is used.
      glm::vec3 fw = cam ? cam->transform->Forward() : player->transform->Forward();
      const float yaw = std::atan2(fw.x, fw.z);
      // In (x, z): for a view along +X, ahead is (1, 0) and right is (0, -1), so a corner toward
      // +X gives the stick (0, 1), straight forward.
      const glm::vec2 viewAhead{std::sin(yaw), std::cos(yaw)};
      const glm::vec2 viewRight{std::cos(yaw), -std::sin(yaw)};
      glm::vec2 d = flat(path.corners[next]) - at;
      const float len = glm::length(d);
      // Standing on the corner leaves no direction to normalize; d then stays close to zero and so
      // does the stick.
      if (len > 1e-4f) d /= len;
      // Full push, easing off over the last half metre so the end is not overshot.
      const float push = next == last ? glm::clamp(len / 0.5f, 0.3f, 1.0f) : 1.0f;
      if (!host_.SetStick(glm::dot(d, viewRight) * push, glm::dot(d, viewAhead) * push, err)) return Error(c, err);
      host_.StepFrame();
    }
  }

  // Looks first and steps afterwards, so a condition that already holds takes no frame. With a
  // frame time of 0.02, `within 0.5` allows 25 frames and thus 26 looks.
  int Expect(const ScriptCommand& c) {
    Expectation e = Split(c);
    int budget = Frames(e.within);
    for (int waited = 0;; ++waited) {
      StateQueryResult r = QueryState(e.path);
      std::string why;
      if (!r.found) {
        // A path that is not there yet is waited for like a wrong value, since the object may
        // appear during the play.
        if (waited >= budget) return Fail(c, e, "(" + r.error + ")");
      } else {
        bool ok = Holds(r.value, e, why);
        // Values that cannot be compared are an error in the script line, so this ends at once
        // without using up the `within` time.
        if (!why.empty()) return Error(c, e.path + ": " + why + ", got " + r.value.ToString());
        if (ok) return 0;
        if (waited >= budget) return Fail(c, e, r.value.ToString());
      }
      host_.StepFrame();
    }
  }

  // A position word: pixels ("640"), or a share of the screen's width or height ("50%").
  static bool Position(const std::string& word, int extent, float& out) {
    double v = 0;
    // On a height of 1080, "50%" is 540. A lone "%" goes to the other branch, where Number refuses
    // it.
    if (word.size() > 1 && word.back() == '%') {
      if (!Number(word.substr(0, word.size() - 1), v)) return false;
      out = float(v / 100.0 * extent);
    } else {
      if (!Number(word, v)) return false;
      out = float(v);
    }
    // Both edges count as on the screen, so 0 and "100%" are accepted.
    return out >= 0.0f && out <= float(extent);
  }

  // `touch down|move FINGER X Y`, `touch up FINGER`, `touch tap X Y`. Touches land on the next
  // frame played, so several commands before a wait are several fingers in one frame; a tap
  // plays its frame of contact itself.
  int Touch(const ScriptCommand& c) {
    const auto& a = c.args;
    const std::string& verb = a[0];
    std::string err;
    float x = 0, y = 0;
    // Reads words i and i + 1 into x and y, so each caller checks the number of words first.
    auto at = [&](size_t i) {
      if (Position(a[i], Screen::width, x) && Position(a[i + 1], Screen::height, y)) return true;
      err = "a touch is at X Y in pixels or in % of the screen, on the screen (" + std::to_string(Screen::width) + "x" +
            std::to_string(Screen::height) + "), got '" + a[i] + " " + a[i + 1] + "'";
      return false;
    };
    double idNum = 0;
    auto finger = [&]() {
      // The limit of 999 keeps the play's own fingers apart from the ids that taps use, which
      // start at 1000.
      if (Number(a[1], idNum) && idNum >= 0 && idNum < 1000 && idNum == std::floor(idNum)) return true;
      err = "a finger is a whole number from 0 to 999, got '" + a[1] + "'";
      return false;
    };
    if (verb == "tap") {
      // The table allows 2 to 4 arguments for every verb, so each one checks its own exact count.
      if (a.size() != 3) return Error(c, "usage: touch tap X Y");
      if (!at(1)) return Error(c, err);
      // A finger of its own, clear of the ones the play holds.
      const int64_t tapId = 1000 + int64_t(taps_++ % 1000);
      if (!host_.Touch(tapId, ScriptHost::Finger::Down, x, y, err)) return Error(c, err);
      Step(1);
      if (!host_.Touch(tapId, ScriptHost::Finger::Up, x, y, err)) return Error(c, err);
      Step(1);
      return 0;
    }
    if (verb == "down" || verb == "move") {
      if (a.size() != 4) return Error(c, "usage: touch " + verb + " FINGER X Y");
      if (!finger() || !at(2)) return Error(c, err);
      const int64_t fid = int64_t(idNum);
      const bool held = fingers_.count(fid) != 0;
      if (verb == "down" && held) return Error(c, "finger " + a[1] + " is already down");
      if (verb == "move" && !held) return Error(c, "finger " + a[1] + " is not down");
      // Remembered because `touch up` gives no position: the finger is lifted where it last was.
      fingers_[fid] = {x, y};
      if (!host_.Touch(fid, verb == "down" ? ScriptHost::Finger::Down : ScriptHost::Finger::Move, x, y, err))
        return Error(c, err);
      return 0;
    }
    if (verb == "up") {
      if (a.size() != 2) return Error(c, "usage: touch up FINGER");
      if (!finger()) return Error(c, err);
      auto it = fingers_.find(int64_t(idNum));
      if (it == fingers_.end()) return Error(c, "finger " + a[1] + " is not down");
      // Copied before the erase, which makes the iterator invalid.
      const glm::vec2 p = it->second;
      fingers_.erase(it);
      if (!host_.Touch(int64_t(idNum), ScriptHost::Finger::Up, p.x, p.y, err)) return Error(c, err);
      return 0;
    }
    return Error(c, "usage: touch down|move FINGER X Y | touch up FINGER | touch tap X Y");
  }

  // The temporary strings live until the fprintf call is over, so their c_str() pointers hold for
  // it; storing those pointers in variables beforehand would leave them dangling.
  int Fail(const ScriptCommand& c, const Expectation& e, const std::string& actual) {
    std::fprintf(stderr, "%s:%d: expectation failed: %s %s %s%s\n  expected: %s %s\n  actual:   %s\n", s_.file.c_str(),
                 c.line, e.path.c_str(), e.op.c_str(), Expected(e).c_str(),
                 e.within > 0 ? (" within " + std::to_string(e.within) + " s").c_str() : "", e.op.c_str(),
                 Expected(e).c_str(), actual.c_str());
    return 1;
  }

  std::map<int64_t, glm::vec2> fingers_;  // fingers the play holds down, at their last position
  // Taps made so far; gives each tap its finger id.
  uint64_t taps_ = 0;
  // Both members are references, so the script and the host must outlive the Runner.
  const Script& s_;
  ScriptHost& host_;
};

}  // namespace

// The script must be one that ParseScript accepted: the runner indexes arguments and reads numbers
// without checking them again. The Runner lives for this call only, so held fingers and the tap
// count start fresh with each run.
int RunScript(const Script& script, ScriptHost& host) { return Runner(script, host).Run(); }

}  // namespace hw::app
