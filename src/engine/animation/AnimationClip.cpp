/*
 * Turns the text of a clip file into keyframe tracks and samples them over time. Load checks the
 * entry name, answers from a cache shared by the whole process, and on a miss reads the file and
 * hands its text to Parse. Parse goes line by line: settings apply to the clip, a track line opens
 * a track, and number lines add keys to the latest one. For playback, LocalTime maps elapsed
 * seconds into the clip's length, and ClipTrack::Sample blends the keys around a time. Sample
 * relies on the key order that Parse enforces.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "engine/animation/DataText.h"
#include "engine/animation/IAnimatable.h"
#include "engine/storage/File.h"
#include "engine/storage/Paths.h"

namespace hw {

namespace {

// The quoted flag outlives the quotes themselves, so Parse can demand a quoted track path and
// Number can refuse "1.5" written as a string.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into words and "quoted strings"; a // outside quotes ends the line.
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& err) {
  out.clear();
  size_t i = 0;
  while (i < line.size()) {
    char ch = line[i];
    if (ch == ' ' || ch == '\t' || ch == '\r') {
      ++i;
      continue;
    }
    if (ch == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
    Token t;
    if (ch == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          char e = line[i++];
          t.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          t.text += c;
        }
      }
      if (!closed) {
        err = "unterminated string";
        return false;
      }
    } else {
      // A quote inside a word is an ordinary character, and a single slash stays in the word; only
      // blanks or a double slash end it.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
             !(line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/'))
        t.text += line[i++];
    }
    out.push_back(std::move(t));
  }
  return true;
}

bool Number(const Token& t, float& out) {
  if (t.quoted || t.text.empty()) return false;
  char* end = nullptr;
  double d = std::strtod(t.text.c_str(), &end);
  // The whole token has to be consumed, so "1.5s" is no number, and neither are "inf" and "nan".
  if (end != t.text.c_str() + t.text.size() || !std::isfinite(d)) return false;
  out = float(d);
  return true;
}

// Number of values a key of this track carries. A single-axis track such as position.y takes one
// value, a full position, rotation or scale three.
int Arity(const ClipTrack& t) {
  return t.property == ClipProperty::Active || t.property == ClipProperty::Float || t.component >= 0 ? 1 : 3;
}

float Eased(KeyEase e, float u) {
  switch (e) {
    case KeyEase::Step: return 0.0f;
    case KeyEase::Smooth: return u * u * (3.0f - 2.0f * u);
    case KeyEase::Linear: break;
  }
  return u;
}

// Built on first use. There is no lock, so calls that reach the cache must not overlap across
// threads.
std::map<std::string, std::shared_ptr<const AnimationClip>>& Cache() {
  static std::map<std::string, std::shared_ptr<const AnimationClip>> cache;
  return cache;
}

}  // namespace

// Holds the first value before the first key and the last value after the last one; a track
// without keys gives zero. One-value tracks carry their result in x, whichever axis the component
// names.
glm::vec3 ClipTrack::Sample(float time) const {
  if (keys.empty()) return glm::vec3(0.0f);
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // The two returns above leave a time strictly inside the key range, so the first later key
  // exists and has a predecessor. With keys at 0, 1, 1 and 2, time 1 starts from the second key at
  // 1, which makes equal times an instant jump.
  auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const ClipKey& k) { return t < k.time; });
  const ClipKey& b = *it;
  const ClipKey& a = *(it - 1);
  const float span = b.time - a.time;
  const float u = span > 0.0f ? (time - a.time) / span : 1.0f;
  // The ease belongs to the earlier key and shapes the span that leaves it.
  return glm::mix(a.value, b.value, Eased(a.ease, u));
}

// Negative elapsed time counts as 0 in every mode. With length 2, Loop maps 2 back to 0 and 5 to
// 1.
float AnimationClip::LocalTime(double elapsed) const {
  if (length <= 0.0f) return 0.0f;
  const double L = length;
  switch (wrap) {
    case ClipWrap::Loop: return float(std::fmod(std::max(0.0, elapsed), L));
    case ClipWrap::PingPong: {
      // One period runs there and back: with length 2, elapsed 3 is past the turn and gives 4 - 3
      // = 1.
      double t = std::fmod(std::max(0.0, elapsed), 2.0 * L);
      return float(t <= L ? t : 2.0 * L - t);
    }
    case ClipWrap::Once:
    case ClipWrap::ClampForever: break;
  }
  return float(std::clamp(elapsed, 0.0, L));
}

std::shared_ptr<AnimationClip> AnimationClip::Parse(std::string_view text, const std::string& clipName,
                                                    const std::string& fileName, std::string& error) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = clipName;
  bool lengthGiven = false;
  std::vector<Token> tok;
  int lineNo = 0;
  // Reads lineNo at the time of the call, so the checks after the loop report the last line read.
  auto fail = [&](const std::string& msg) {
    error = fileName + ":" + std::to_string(lineNo) + ": " + msg;
    return nullptr;
  };
  data_text::Lines lines(text);
  std::string_view line;
  while (lines.Next(line)) {
    lineNo = lines.Number();
    std::string err;
    if (!Tokenize(line, tok, err)) return fail(err);
    if (tok.empty()) continue;
    const std::string& word = tok[0].text;
    // A line is a key exactly when its first token is an unquoted number.
    float first;
    if (!tok[0].quoted && Number(tok[0], first)) {
      // A key of the latest track: time, values, optional ease.
      if (clip->tracks.empty()) return fail("a key before any track");
      ClipTrack& tr = clip->tracks.back();
      const int n = Arity(tr);
      // The ease is optional: a three-value key has 4 or 5 tokens, a one-value key 2 or 3.
      if (int(tok.size()) < 1 + n || int(tok.size()) > 2 + n)
        return fail("a " + std::string(n == 1 ? "one-value" : "three-value") + " key needs: time " +
                    (n == 1 ? "value" : "x y z") + " [linear|smooth|step]");
      ClipKey key;
      key.time = first;
      if (key.time < 0.0f) return fail("key time below 0");
      // Equal times pass, since they express a jump; Sample's binary search needs the rest in
      // order.
      if (!tr.keys.empty() && key.time < tr.keys.back().time) return fail("key times must not go back");
      for (int i = 0; i < n; ++i)
        if (!Number(tok[size_t(1 + i)], key.value[i])) return fail("'" + tok[size_t(1 + i)].text + "' is not a number");
      // Set before the optional ease is read, so an active key that names none still steps.
      if (tr.property == ClipProperty::Active) key.ease = KeyEase::Step;
      if (int(tok.size()) == 2 + n) {
        const std::string& e = tok.back().text;
        if (e == "linear") key.ease = KeyEase::Linear;
        else if (e == "smooth") key.ease = KeyEase::Smooth;
        else if (e == "step") key.ease = KeyEase::Step;
        else return fail("unknown ease '" + e + "' (linear, smooth, step)");
        if (tr.property == ClipProperty::Active && key.ease != KeyEase::Step) return fail("active keys only step");
      }
      tr.keys.push_back(key);
      continue;
    }
    if (tok[0].quoted) return fail("unexpected string \"" + word + "\"");
    if (word == "length") {
      float v;
      if (tok.size() != 2 || !Number(tok[1], v) || v < 0.0f) return fail("length needs one number of seconds, 0 or more");
      clip->length = v;
      lengthGiven = true;
    } else if (word == "wrap") {
      const std::string w = tok.size() == 2 ? tok[1].text : "";
      if (w == "once") clip->wrap = ClipWrap::Once;
      else if (w == "loop") clip->wrap = ClipWrap::Loop;
      else if (w == "pingpong") clip->wrap = ClipWrap::PingPong;
      else if (w == "clamp") clip->wrap = ClipWrap::ClampForever;
      else return fail("wrap is one of: once, loop, pingpong, clamp");
    } else if (word == "time") {
      const std::string w = tok.size() == 2 ? tok[1].text : "";
      if (w == "scaled") clip->unscaledTime = false;
      else if (w == "unscaled") clip->unscaledTime = true;
      else return fail("time is scaled or unscaled");
    } else if (word == "track") {
      if (tok.size() < 3 || !tok[1].quoted) return fail("track needs: track \"path\" property");
      // Together with the check after the loop, this guarantees that every track of a returned
      // clip has a key.
      if (!clip->tracks.empty() && clip->tracks.back().keys.empty()) return fail("the previous track has no keys");
      ClipTrack tr;
      tr.path = tok[1].text;
      if (tr.path == ".") tr.path.clear();
      std::string p = tok[2].text;
      size_t want = 3;
      // The exact sizes make the cuts below exact: "position.y" has 10 characters, gives component
      // 1 and shrinks to "position"; "scale.z" has 7, gives 2 and shrinks to "scale".
      if (p.size() == 10 && (p.ends_with(".x") || p.ends_with(".y") || p.ends_with(".z")) &&
          (p.starts_with("position") || p.starts_with("rotation"))) {
        tr.component = int8_t(p.back() - 'x');
        p.resize(8);
      } else if (p.size() == 7 && p.starts_with("scale.") && (p.back() >= 'x' && p.back() <= 'z')) {
        tr.component = int8_t(p.back() - 'x');
        p.resize(5);
      }
      if (p == "position") tr.property = ClipProperty::Position;
      else if (p == "rotation") tr.property = ClipProperty::Rotation;
      else if (p == "scale") tr.property = ClipProperty::Scale;
      else if (p == "active") tr.property = ClipProperty::Active;
      else if (p == "float") {
        if (tok.size() < 4 || tok[3].quoted) return fail("a float track needs a property name: track \"path\" float alpha");
        tr.property = ClipProperty::Float;
        tr.floatName = tok[3].text;
        tr.floatId = AnimatedPropertyId(tr.floatName);
        want = 4;
      } else {
        return fail("unknown property '" + p + "' (position, rotation, scale, each also .x .y .z, active, float <name>)");
      }
      // The token count is already at least want here, so on a mismatch tok[want] exists and is
      // the first surplus token.
      if (tok.size() != want) return fail("unexpected '" + tok[want].text + "' after the track's property");
      clip->tracks.push_back(std::move(tr));
    } else {
      return fail("unknown line '" + word + "' (length, wrap, time, track, or a key)");
    }
  }
  if (clip->tracks.empty()) return fail("no tracks");
  if (clip->tracks.back().keys.empty()) return fail("the last track has no keys");
  // Without a length line the latest key decides: tracks ending at 1.5 and 2 give 2. A given
  // length stands even if shorter, and LocalTime then never reaches the keys beyond it.
  if (!lengthGiven)
    for (const ClipTrack& tr : clip->tracks) clip->length = std::max(clip->length, tr.keys.back().time);
  return clip;
}

// Accepts names like "ui/fade-in" and refuses empty segments, as in "/a", "a//b" or "a/". Dots are
// refused too, so an entry cannot climb out of the clips folder with "..".
bool AnimationClip::ValidEntry(std::string_view entry) {
  if (entry.empty() || entry.size() > 200) return false;
  bool segmentEmpty = true;
  for (char c : entry) {
    if (c == '/') {
      if (segmentEmpty) return false;
      segmentEmpty = true;
      continue;
    }
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
    segmentEmpty = false;
  }
  return !segmentEmpty;
}

std::string AnimationClip::ClipNameOf(std::string_view entry) {
  size_t slash = entry.rfind('/');
  return std::string(slash == std::string_view::npos ? entry : entry.substr(slash + 1));
}

// Callers share one const clip per path. The error text is written only on failure, and failures
// are not cached, so a later call tries the file again.
std::shared_ptr<const AnimationClip> AnimationClip::Load(std::string_view entry, std::string* error) {
  std::string localErr;
  std::string& err = error ? *error : localErr;
  if (!ValidEntry(entry)) {
    err = "bad clip name '" + std::string(entry) + "'";
    return nullptr;
  }
  const std::string path = File::Join(Paths::DataPath(), "clips/" + std::string(entry) + ".clip");
  auto& cache = Cache();
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  auto text = File::ReadData(path);
  if (!text) {
    err = "no clip file " + path;
    return nullptr;
  }
  auto clip = Parse(*text, ClipNameOf(entry), path, err);
  if (!clip) return nullptr;
  cache[path] = clip;
  return clip;
}

// Drops only the cache's own references: clips still held elsewhere live on, while the next Load
// reads the file anew.
void AnimationClip::ClearCache() { Cache().clear(); }

}  // namespace hw
