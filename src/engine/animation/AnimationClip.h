#pragma once
// Authored clip animations: keyframed tracks on objects below the animated one. Clip files
// live in data/clips/ (one clip per file, named after the clip; data/clips/README.md has the
// format). A track animates the local position, rotation (Euler degrees), scale or active flag
// of its object (all three axes, or one: "rotation.x"), or a float property handed to the
// object's IAnimatable components.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace hw {

enum class ClipWrap : uint8_t {
  Once,          // plays to the end and stops there
  Loop,          // repeats until stopped
  PingPong,      // forth and back until stopped
  ClampForever,  // plays to the end, holds it, and reports playing until stopped
};

enum class ClipProperty : uint8_t { Position, Rotation, Scale, Active, Float };

enum class KeyEase : uint8_t {
  Linear,  // straight to the next key
  Smooth,  // eased in and out towards the next key
  Step,    // holds until the next key
};

struct ClipKey {
  float time = 0.0f;
  glm::vec3 value{0.0f};  // one component for active and float tracks
  KeyEase ease = KeyEase::Linear;
};

struct ClipTrack {
  std::string path;  // below the animated object, "A/B"; empty: the object itself
  ClipProperty property = ClipProperty::Position;
  int8_t component = -1;  // 0..2 for "position.x" and the like: only that axis is animated
  std::string floatName;  // for float tracks
  uint32_t floatId = 0;
  std::vector<ClipKey> keys;  // non-decreasing times, at least one

  glm::vec3 Sample(float time) const;
};

struct AnimationClip {
  std::string name;
  float length = 0.0f;
  ClipWrap wrap = ClipWrap::Once;
  bool unscaledTime = false;  // advances on real time, also while the game is paused
  std::vector<ClipTrack> tracks;

  // The time inside the clip after playing for `elapsed` seconds.
  float LocalTime(double elapsed) const;
  bool Ends() const { return wrap == ClipWrap::Once; }

  // Parses clip text; on failure returns null and sets error to "file:line: message".
  static std::shared_ptr<AnimationClip> Parse(std::string_view text, const std::string& clipName,
                                              const std::string& fileName, std::string& error);
  // Reads data/clips/<entry>.clip once and shares it; the clip's name is the entry's last
  // segment ("doors/LiftOpen" is the clip "LiftOpen"). Null (with error) when missing or wrong.
  static std::shared_ptr<const AnimationClip> Load(std::string_view entry, std::string* error = nullptr);
  // Entries are folder/file names of letters, digits, '_' and '-', so that no name leaves
  // the clips folder.
  static bool ValidEntry(std::string_view entry);
  static std::string ClipNameOf(std::string_view entry);
  static void ClearCache();
};

}  // namespace hw
