/*
 * Turns the text of a posture file into an AnimationTable and keeps the one table that new
 * animators take. Parse runs a line-based Parser over the text, in which names must be declared
 * before they are used and are stored as indices, then gives each rig a fallback pose if the file
 * named none. Load puts a file read in front of Parse. Install, SetSource and Current share one
 * mutex-guarded slot: SetSource only notes a path, and the first Current after it reads the file
 * and settles for the empty table if that fails.
 */
#include "engine/animation/AnimationTable.h"

#include <charconv>
#include <cstdlib>
#include <mutex>

#include "engine/animation/Animator.h"  // ParamId
#include "engine/animation/DataText.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"
#include "engine/system/Log.h"

namespace hw {

// Rules, strides and gestures store this index, not the name, so the list may grow while parsing
// but must not be reordered.
int AnimationTable::FindParam(std::string_view name) const {
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].name == name) return int(i);
  return -1;
}

int AnimationTable::FindPosture(std::string_view name) const {
  for (size_t i = 0; i < postures.size(); ++i)
    if (postures[i].name == name) return int(i);
  return -1;
}

// The posture's own pose on this rig wins; a posture out of range or without one takes the rig's
// fallback. Parse and MakeEmpty both fill that fallback, so their tables yield -1 for no posture.
int AnimationTable::PoseOf(int posture, RigKind rig) const {
  const size_t r = size_t(rig);
  if (posture >= 0 && size_t(posture) < postures.size() && postures[size_t(posture)].pose[r] >= 0)
    return postures[size_t(posture)].pose[r];
  return rigs[r].fallbackPose;
}

namespace {

using data_text::Number;

// The match is exact, case included. On false, out is left unset and must not be read.
bool RigFromName(std::string_view s, RigKind& out) {
  if (s == "Humanoid") out = RigKind::Humanoid;
  else if (s == "Quadruped") out = RigKind::Quadruped;
  else if (s == "Arms") out = RigKind::Arms;
  else return false;
  return true;
}

// Reads one statement per line and stops at the first error. A rig or pose header opens a block,
// and the lines after it belong to that block until another declaration or header.
class Parser {
 public:
  Parser(const std::string& file, std::string& error) : file_(file), error_(error) {}

  // Returns false so that callers can write "return Fail(...)" or "condition || Fail(...)" and
  // pass the stop straight up to Run.
  bool Fail(const std::string& what) {
    error_ = file_ + ":" + std::to_string(line_) + ": " + what;
    return false;
  }

  bool Run(std::string_view text, AnimationTable& t) {
    t_ = &t;
    data_text::Lines lines(text);
    std::string_view line;
    while (lines.Next(line)) {
      line_ = lines.Number();
      std::vector<std::string_view> tok = data_text::Words(line);
      // A line without words is skipped and does not close the open block.
      if (!tok.empty() && !Statement(tok)) return false;
    }
    if (t.postures.empty()) {
      // This is about the file as a whole, so it carries no line number. Index 0 must exist
      // because animators start there and releases return to it.
      error_ = file_ + ": no posture declared (the first one is where figures start)";
      return false;
    }
    return true;
  }

 private:
  enum class Block { None, Rig, Pose };

  bool Param(std::string_view name, int& out) {
    out = t_->FindParam(name);
    return out >= 0 || Fail("unknown parameter '" + std::string(name) + "' (declare it with 'param')");
  }
  // Rules and gestures react to a parameter being on or off, so a float is refused here and not
  // when the figure plays.
  bool BoolParam(std::string_view name, int& out) {
    if (!Param(name, out)) return false;
    return t_->params[size_t(out)].isBool || Fail("parameter '" + std::string(name) + "' is not a bool");
  }
  bool Posture(std::string_view name, int& out) {
    out = t_->FindPosture(name);
    return out >= 0 || Fail("unknown posture '" + std::string(name) + "'");
  }
  int FindGesture(std::string_view name) const {
    for (size_t i = 0; i < t_->gestures.size(); ++i)
      if (t_->gestures[i].name == name) return int(i);
    return -1;
  }
  // Postures and gestures share one namespace: a pose header names either.
  bool Named(std::string_view name) {
    // A pose header uses '*' for the rig's fallback, so a posture of that name could not be
    // addressed.
    if (name == "*") return Fail("'*' is not a name");
    if (t_->FindPosture(name) >= 0 || FindGesture(name) >= 0)
      return Fail("'" + std::string(name) + "' is declared twice");
    return true;
  }

  bool Statement(const std::vector<std::string_view>& tok) {
    const std::string_view k = tok[0];
    // The five keywords are tested before the block lines, so they start a new statement even
    // inside a rig or pose block.
    if (k == "param") return ParamDecl(tok);
    if (k == "posture") return PostureDecl(tok);
    if (k == "gesture") return GestureDecl(tok);
    if (k == "rig") return RigHeader(tok);
    if (k == "pose") return PoseHeader(tok);
    if (block_ == Block::Rig) return RigLine(tok);
    if (block_ == Block::Pose) return PoseLine(tok);
    return Fail("expected param, posture, gesture, rig or pose, not '" + std::string(k) + "'");
  }

  bool ParamDecl(const std::vector<std::string_view>& tok) {
    block_ = Block::None;
    if (tok.size() < 3 || (tok[1] != "float" && tok[1] != "bool")) return Fail("expected 'param float|bool NAME...'");
    for (size_t i = 2; i < tok.size(); ++i) {
      // Each name is added before the next is checked, which also catches a name repeated within
      // one line.
      if (t_->FindParam(tok[i]) >= 0) return Fail("parameter '" + std::string(tok[i]) + "' is declared twice");
      t_->params.push_back({std::string(tok[i]), Animator::ParamId(tok[i]), tok[1] == "bool"});
    }
    return true;
  }

  bool PostureDecl(const std::vector<std::string_view>& tok) {
    block_ = Block::None;
    if (tok.size() < 2) return Fail("expected 'posture NAME [enter SECONDS] [leave SECONDS]'");
    if (!Named(tok[1])) return false;
    // Animator::BuildPose gathers weights in arrays of kMaxPostures entries, so a longer list
    // would write past their end.
    if (t_->postures.size() >= size_t(kMaxPostures)) return Fail("more than " + std::to_string(kMaxPostures) + " postures");
    AnimationTable::Posture p;
    p.name = std::string(tok[1]);
    for (size_t i = 2; i < tok.size(); i += 2) {
      float v;
      // The options come in pairs of word and seconds. A word at the end of the line with nothing
      // after it fails here before tok[i + 1] is read.
      if (i + 1 >= tok.size() || !Number(tok[i + 1], v) || v < 0.0f)
        return Fail("'" + std::string(tok[i]) + "' needs a number of seconds");
      // Animator::UpdatePosture divides by the larger of enter and leave, so "enter 0" becomes
      // 0.01 to keep the blend time above zero.
      if (tok[i] == "enter") p.enter = std::max(v, 0.01f);
      else if (tok[i] == "leave") p.leave = v;
      else return Fail("a posture has 'enter' and 'leave', not '" + std::string(tok[i]) + "'");
    }
    t_->postures.push_back(std::move(p));
    return true;
  }

  bool GestureDecl(const std::vector<std::string_view>& tok) {
    block_ = Block::None;
    float seconds;
    if (tok.size() != 4 || !Number(tok[3], seconds) || seconds <= 0.0f)
      return Fail("expected 'gesture NAME BOOL_PARAM SECONDS'");
    if (!Named(tok[1])) return false;
    if (t_->gestures.size() >= size_t(kMaxGestures)) return Fail("more than " + std::to_string(kMaxGestures) + " gestures");
    AnimationTable::Gesture g;
    g.name = std::string(tok[1]);
    g.seconds = seconds;
    // The driving parameter must already be declared as a bool; the gesture joins the list only
    // once the whole line has proved valid.
    if (!BoolParam(tok[2], g.param)) return false;
    t_->gestures.push_back(std::move(g));
    return true;
  }

  bool RigHeader(const std::vector<std::string_view>& tok) {
    if (tok.size() < 2) return Fail("expected 'rig Humanoid|Quadruped|Arms...'");
    // A new header replaces the list. "rig Humanoid Arms" makes each following line apply to both
    // rigs until the next rig header.
    rigList_.clear();
    for (size_t i = 1; i < tok.size(); ++i) {
      RigKind r;
      if (!RigFromName(tok[i], r)) return Fail("unknown rig '" + std::string(tok[i]) + "' (Humanoid, Quadruped, Arms)");
      rigList_.push_back(r);
    }
    block_ = Block::Rig;
    return true;
  }

  bool RigLine(const std::vector<std::string_view>& tok) {
    const std::string_view k = tok[0];
    // The whole line is read again for each rig of the header, so each gets its own copy of the
    // rule or channel.
    for (RigKind r : rigList_) {
      AnimationTable::Rig& rig = t_->rigs[size_t(r)];
      if (k == "move") {
        if (tok.size() < 2) return Fail("expected 'move PARAM...'");
        // A second move line for a rig replaces the first one, while release, latch and hold lines
        // add up in file order.
        rig.move.clear();
        for (size_t i = 1; i < tok.size(); ++i) {
          int p;
          if (!Param(tok[i], p)) return false;
          rig.move.push_back(p);
        }
      } else if (k == "turn" || k == "climb" || k == "crouch" || k == "ladderTop" || k == "ladderEntry") {
        if (tok.size() != 2) return Fail("expected '" + std::string(k) + " PARAM'");
        int p;
        if (!Param(tok[1], p)) return false;
        int& slot = k == "turn" ? rig.turn : k == "climb" ? rig.climb : k == "crouch" ? rig.crouch
                    : k == "ladderTop" ? rig.ladderTop : rig.ladderEntry;
        slot = p;
      } else if (k == "release" || k == "latch" || k == "hold") {
        AnimationTable::Rule rule;
        // Optional pairs start at word 2 for a release, which names no posture, and at word 3 for
        // a latch or hold, which does. "latch P A from B" therefore reads its pair at words 3 and
        // 4.
        size_t i = 2;
        // BoolParam has already written its own message when it fails, so only the missing word
        // needs one here.
        if (tok.size() < 2 || !BoolParam(tok[1], rule.param)) return tok.size() < 2 ? Fail("expected a parameter") : false;
        if (k == "release") {
          rule.kind = AnimationTable::Rule::Kind::Release;
          // A release leads back to posture 0, the first one declared.
          rule.posture = 0;
        } else {
          rule.kind = k == "latch" ? AnimationTable::Rule::Kind::Latch : AnimationTable::Rule::Kind::Hold;
          if (tok.size() < 3) return Fail("expected '" + std::string(k) + " PARAM POSTURE'");
          if (!Posture(tok[2], rule.posture)) return false;
          i = 3;
        }
        for (; i < tok.size(); i += 2) {
          if (i + 1 >= tok.size()) return Fail("'" + std::string(tok[i]) + "' needs a posture");
          // "from" belongs to releases and latches, "leaves" to holds. The wrong word for the kind
          // of rule is an error and is not skipped.
          const bool from = tok[i] == "from" && rule.kind != AnimationTable::Rule::Kind::Hold;
          const bool leaves = tok[i] == "leaves" && rule.kind == AnimationTable::Rule::Kind::Hold;
          if (!from && !leaves) return Fail("unexpected '" + std::string(tok[i]) + "'");
          if (!Posture(tok[i + 1], from ? rule.from : rule.leaves)) return false;
        }
        rig.rules.push_back(rule);
      } else {
        return Fail("a rig has move, turn, climb, crouch, ladderTop, ladderEntry, release, latch and hold; not '" +
                    std::string(k) + "'");
      }
    }
    return true;
  }

  // Opens a new pose and points each listed name at it, so several postures and gestures can share
  // one pose. When a name appears in two headers of the same rig, the later header wins.
  bool PoseHeader(const std::vector<std::string_view>& tok) {
    RigKind r;
    if (tok.size() < 3 || !RigFromName(tok[1], r)) return Fail("expected 'pose RIG POSTURE|GESTURE|*...'");
    poseRig_ = r;
    t_->poses.emplace_back();
    const int index = int(t_->poses.size() - 1);
    for (size_t i = 2; i < tok.size(); ++i) {
      if (tok[i] == "*") {
        // Postures without a pose of their own on this rig will take this one.
        t_->rigs[size_t(r)].fallbackPose = index;
      } else if (int p = t_->FindPosture(tok[i]); p >= 0) {
        t_->postures[size_t(p)].pose[size_t(r)] = index;
      } else if (int g = FindGesture(tok[i]); g >= 0) {
        t_->gestures[size_t(g)].pose[size_t(r)] = index;
      } else {
        return Fail("unknown posture or gesture '" + std::string(tok[i]) + "'");
      }
    }
    block_ = Block::Pose;
    return true;
  }

  // Reads three numbers from word at onwards and checks the length before each, so a short line
  // fails without reading past its end.
  bool Vec(const std::vector<std::string_view>& tok, size_t at, glm::vec3& v) {
    for (int a = 0; a < 3; ++a)
      if (at + size_t(a) >= tok.size() || !Number(tok[at + size_t(a)], v[a])) return Fail("expected three numbers");
    return true;
  }

  bool PoseLine(const std::vector<std::string_view>& tok) {
    // The header has just added this pose and the lines below it add no others, so back() is the
    // pose being described and the reference stays valid.
    AnimationTable::Pose& pose = t_->poses.back();
    const std::string_view k = tok[0];
    // The motion must still be None when it is set, so a second walk, ladder, gait or arms line in
    // the same pose is an error.
    auto motion = [&](Motion m) {
      if (pose.motion != Motion::None) return Fail("a pose starts from one motion");
      pose.motion = m;
      return true;
    };
    if (k == "walk") {
      if (tok.size() != 2 || !Number(tok[1], pose.drop)) return Fail("expected 'walk DROP' (metres)");
      return motion(Motion::Walk);
    }
    if (k == "ladder" || k == "gait") {
      if (tok.size() != 1) return Fail("'" + std::string(k) + "' takes nothing");
      return motion(k == "ladder" ? Motion::Ladder : Motion::Gait);
    }
    if (k == "arms") {
      if (tok.size() > 2) return Fail("expected 'arms [CLIMB_POSTURE]'");
      if (tok.size() == 2 && !Posture(tok[1], pose.climbPosture)) return false;
      return motion(Motion::Arms);
    }
    if (k == "with") {
      if (tok.size() != 2) return Fail("expected 'with GESTURE'");
      int g = FindGesture(tok[1]);
      if (g < 0) return Fail("unknown gesture '" + std::string(tok[1]) + "'");
      pose.gestures.push_back(g);
      return true;
    }
    AnimationTable::Offset o;
    // For "root" the slot keeps its default of -1, which marks the offset as one of the figure's
    // root and not of a bone.
    if (k != "root") {
      o.slot = BoneSlot(poseRig_, k);
      if (o.slot < 0) return Fail("no bone '" + std::string(k) + "' on this rig (see Rig.h)");
    }
    if (!Vec(tok, 1, o.value)) return false;
    // Words 1 to 3 were the offset, so waves begin at word 4. In "BONE 0 0 0 sin 5 0 0 1.5 0.2"
    // the amplitude is at words 5 to 7, the frequency at 8 and the phase at 9.
    for (size_t i = 4; i < tok.size();) {
      AnimationTable::Wave w;
      if (tok[i] == "sin") w.kind = AnimationTable::Wave::Kind::Sin;
      else if (tok[i] == "cos") w.kind = AnimationTable::Wave::Kind::Cos;
      else if (tok[i] == "sin+") w.kind = AnimationTable::Wave::Kind::SinPositive;
      else return Fail("expected a wave (sin, cos, sin+), not '" + std::string(tok[i]) + "'");
      if (!Vec(tok, i + 1, w.amplitude)) return false;
      if (i + 4 >= tok.size() || !Number(tok[i + 4], w.freq)) return Fail("a wave needs its frequency (Hz)");
      i += 5;
      // The phase is optional: a number here is taken as the phase, while a word is left for the
      // next round, which expects another wave.
      if (i < tok.size() && Number(tok[i], w.phase)) ++i;
      o.waves.push_back(w);
    }
    pose.offsets.push_back(std::move(o));
    return true;
  }

  // Both are references to the caller's strings, so a Parser must not outlive the call that made
  // it.
  const std::string& file_;
  std::string& error_;
  int line_ = 0;
  AnimationTable* t_ = nullptr;
  Block block_ = Block::None;
  std::vector<RigKind> rigList_;
  RigKind poseRig_ = RigKind::Humanoid;
};

// Builds the table used when there is nothing better: one posture with no poses of its own, so
// each rig falls back to its base motion.
std::shared_ptr<const AnimationTable> MakeEmpty() {
  auto t = std::make_shared<AnimationTable>();
  t->postures.push_back({"Idle", 0.3f, 0.0f, {-1, -1, -1}});
  const Motion base[kRigKinds] = {Motion::Walk, Motion::Gait, Motion::Arms};
  for (int r = 0; r < kRigKinds; ++r) {
    AnimationTable::Pose p;
    p.motion = base[r];
    t->poses.push_back(p);
    // One pose is added per rig in order, so the pose index equals the rig index.
    t->rigs[size_t(r)].fallbackPose = r;
  }
  t->source = "(none)";
  return t;
}

// The shared slot behind Install, SetSource and Current. tried means the choice of table is
// settled, also when the source failed to load.
struct Installed {
  std::mutex mutex;
  std::string source;
  bool tried = false;
  std::shared_ptr<const AnimationTable> table;
};
Installed& I() {
  static Installed i;
  return i;
}

}  // namespace

std::shared_ptr<const AnimationTable> AnimationTable::Parse(std::string_view text, const std::string& file,
                                                            std::string& error) {
  auto t = std::make_shared<AnimationTable>();
  t->source = file;
  Parser p(file, error);
  if (!p.Run(text, *t)) return nullptr;
  // Done after the whole file is read, because a '*' pose may appear anywhere in it.
  for (int r = 0; r < kRigKinds; ++r)
    if (t->rigs[size_t(r)].fallbackPose < 0) {
      // A rig with no fallback of its own stands on its base motion.
      AnimationTable::Pose base;
      base.motion = r == int(RigKind::Quadruped) ? Motion::Gait : r == int(RigKind::Arms) ? Motion::Arms : Motion::Walk;
      t->poses.push_back(base);
      t->rigs[size_t(r)].fallbackPose = int(t->poses.size() - 1);
    }
  return t;
}

std::shared_ptr<const AnimationTable> AnimationTable::Load(const std::string& path, std::string& error) {
  auto text = File::ReadData(path);
  if (!text) {
    error = path + ": cannot be read";
    return nullptr;
  }
  return Parse(*text, path, error);
}

// A null table, such as the result of a failed Parse, installs the empty one. Setting tried keeps
// Current from reading the source over it.
void AnimationTable::Install(std::shared_ptr<const AnimationTable> table) {
  Installed& i = I();
  std::lock_guard lock(i.mutex);
  i.table = table ? std::move(table) : MakeEmpty();
  i.tried = true;
}

// Drops the current table, an installed one included, and reads nothing yet. Animators that
// already hold the old table keep it alive through their own pointer.
void AnimationTable::SetSource(std::string relativePath) {
  Installed& i = I();
  std::lock_guard lock(i.mutex);
  i.source = std::move(relativePath);
  i.tried = false;
  i.table.reset();
}

const std::shared_ptr<const AnimationTable>& AnimationTable::Current() {
  Installed& i = I();
  std::lock_guard lock(i.mutex);
  if (!i.tried) {
    // Set before loading, so a broken file is read and logged once and not again for each new
    // animator.
    i.tried = true;
    if (!i.source.empty()) {
      std::string error;
      // The file is read under the lock, so a second thread asking meanwhile waits and gets the
      // same table.
      i.table = Load(File::Join(Paths::DataPath(), i.source), error);
      if (!i.table) LogError("animation table: " + error);
    }
    if (!i.table) i.table = MakeEmpty();
  }
  return i.table;
}

}  // namespace hw
