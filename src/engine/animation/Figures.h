#pragma once
// Articulated figures built from primitives: a humanoid, a four-legged animal and a pair of
// first-person arms. Every bone is a child scene object
// named as in Rig.h, carrying a MeshRenderer whose mesh hangs from the bone's joint, so turning
// a bone's transform swings that part of the body. Decorations (eyes, hair, mask, hat...) are
// children of the bones with renderers of their own.
//
// In a scene file:
//   object "Model" {
//     component Figure {
//       kind Humanoid        // Humanoid, Quadruped or Arms
//       preset "Tall"        // a named look: a file of the looks folder (FigureLooks.cpp)
//       height 0             // metres; 0 keeps the look's
//       castShadows true     // false: its parts cast none
//     }
//   }
//
// Named looks are the game's: files `<Name>.figure` in a folder it names with
// Figures::SetLooksFolder (the format is in data/figures/README.md), read on first use.
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/animation/Rig.h"
#include "engine/scene/Component.h"

namespace hw {

class Transform;
class GameObject;

// Proportions and colours of a humanoid (and of the first-person arms, which use the skin,
// the shirt and the height).
struct HumanoidLook {
  enum class HairStyle : uint8_t { None, Short, Balding, Long };

  std::string name = "Humanoid";
  float height = 1.8f;  // metres, feet to crown; everything scales with it
  float build = 1.0f;   // width of the body and limbs
  float belly = 0.0f;   // 0..1
  glm::vec4 skin{0.93f, 0.76f, 0.62f, 1.0f};
  glm::vec4 shirt{0.55f, 0.16f, 0.14f, 1.0f};
  glm::vec4 trousers{0.22f, 0.25f, 0.36f, 1.0f};
  glm::vec4 shoes{0.18f, 0.12f, 0.08f, 1.0f};
  glm::vec4 hairColor{0.35f, 0.24f, 0.16f, 1.0f};
  glm::vec4 eyes{0.08f, 0.08f, 0.1f, 1.0f};
  bool longSleeves = true;
  HairStyle hair = HairStyle::Short;
  bool moustache = false;
  bool hat = false;
  glm::vec4 hatColor{0.3f, 0.25f, 0.2f, 1.0f};
  // A mask over the face. It is always built when maskObjectName is set, and shown only
  // when `mask` is true, so a script can switch it by name.
  bool mask = false;
  glm::vec4 maskColor{0.96f, 0.95f, 0.92f, 1.0f};
  // Scene-object names of the hair and mask parts (scripts look them up by name).
  std::string hairObjectName = "Hair";
  std::string maskObjectName;  // empty: no mask part

  // A named look of the looks folder. An empty name gives these defaults; an unknown one
  // gives them under that name, with a warning.
  static HumanoidLook Preset(std::string_view presetName);
  // The humanoid looks of the folder, by name.
  static std::vector<std::string> PresetNames();
};

struct QuadrupedLook {
  std::string name = "Quadruped";
  float shoulderHeight = 0.55f;  // metres; everything scales with it
  float length = 1.0f;           // body length factor
  glm::vec4 fur{0.36f, 0.27f, 0.2f, 1.0f};
  glm::vec4 furLight{0.62f, 0.52f, 0.4f, 1.0f};  // muzzle, paws
  glm::vec4 nose{0.05f, 0.05f, 0.05f, 1.0f};
  glm::vec4 collar{0.7f, 0.1f, 0.1f, 1.0f};
  glm::vec4 eyes{0.06f, 0.05f, 0.04f, 1.0f};

  // A named look of the looks folder, as HumanoidLook::Preset.
  static QuadrupedLook Preset(std::string_view presetName);
};

// The built model: owns nothing but the knowledge of its look; its bones are its children.
class Figure : public Component {
 public:
  Figure() = default;
  Figure(RigKind kind, const HumanoidLook& look);
  explicit Figure(const QuadrupedLook& look);

  // Authored: the kind and a named look; height 0 keeps the preset's.
  RigKind kind = RigKind::Humanoid;
  std::string preset;
  float height = 0.0f;
  // Whether its parts cast shadows. A small figure that never stops moving (a tail that wags)
  // redraws the shadow map round it every frame; without, a blob under it does the grounding.
  bool castShadows = true;

  void OnCreate() override { EnsureBuilt(); }
  // Builds the bones unless they exist (also for a model that starts inactive).
  void EnsureBuilt();
  bool Built() const { return built_; }

  // Restyles the existing bones in place (they are never destroyed, so references to them and
  // to named parts stay valid). Sets the new rest pose: call Animator::SetLook instead when an
  // animator drives this figure, so that it takes the new rest pose too.
  void SetLook(const HumanoidLook& look);
  void SetLook(const QuadrupedLook& look);
  const HumanoidLook& Humanoid() const { return human_; }
  const QuadrupedLook& Quadruped() const { return quad_; }

  Transform* Bone(std::string_view boneName) const;

 private:
  void Build(const HumanoidLook* previous);
  HumanoidLook human_;
  QuadrupedLook quad_;
  bool lookFromCode_ = false;
  bool built_ = false;
};

namespace Figures {
// The folder of the named looks: below the data folder, or absolute. Read on first use; a
// broken file is logged with its line and left out.
void SetLooksFolder(std::string folder);
// Each makes a new object under parent (null: a scene root) holding a Figure and its bones.
Figure* BuildHumanoid(Transform* parent, const HumanoidLook& look);
Figure* BuildQuadruped(Transform* parent, const QuadrupedLook& look);
// The first-person arms, hung below a camera: root "ArmsRoot" with the six arm bones.
Figure* BuildArms(Transform* parent, const HumanoidLook& look);
}  // namespace Figures

}  // namespace hw
