/*
 * Builds simple characters out of primitive shapes, as a tree of named transforms under the
 * figure's own transform. A figure takes its look from code or, when first built, from a named
 * preset, and its kind then picks one of three builders. A builder works outwards from the root
 * bone, placing parts in their parent's space and giving them a mesh and a colour. Parts are
 * looked up by name before they are created, so building again updates the same objects.
 * Dimensions are written for a reference body and scaled by a single factor.
 */
#include "engine/animation/Figures.h"

#include <map>
#include <memory>

#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"

namespace hw {

HW_ENUM_NAMES(RigKind, {{"Humanoid", 0}, {"Quadruped", 1}, {"Arms", 2}});

HW_COMPONENT(Figure) {
  t.Field("kind", &Figure::kind)
      .Field("preset", &Figure::preset)
      .Field("height", &Figure::height)
      .Field("castShadows", &Figure::castShadows);
}

namespace {

// One primitive of a part. The size and offset are already scaled, and the offset is measured from
// the origin of the bone that carries it.
struct Piece {
  PrimitiveShape shape;
  glm::vec3 size;
  glm::vec3 offset{0.0f};
};

// Merged part meshes are shared between figures of the same proportions.
std::shared_ptr<Mesh> PartMesh(std::initializer_list<Piece> pieces) {
  // The cache holds shared pointers, so a mesh stays alive after the last figure using it is gone.
  // Each new set of proportions adds an entry.
  static std::map<std::vector<float>, std::shared_ptr<Mesh>> cache;
  std::vector<float> key;
  for (const Piece& p : pieces) {
    // The key is seven floats per piece: shape, three sizes and three offsets, so a two-piece part
    // has fourteen. Colour is not in it because it belongs to the renderer, which lets differently
    // coloured figures share a mesh.
    key.push_back(float(int(p.shape)));
    for (int i = 0; i < 3; ++i) key.push_back(p.size[i]);
    for (int i = 0; i < 3; ++i) key.push_back(p.offset[i]);
  }
  auto& slot = cache[key];
  if (!slot) {
    std::vector<Mesh> meshes;
    meshes.reserve(pieces.size());
    std::vector<std::pair<const Mesh*, glm::mat4>> parts;
    // The meshes are all made before any address is taken below, since a growing vector could move
    // them.
    for (const Piece& p : pieces) meshes.push_back(Mesh::MakePrimitive(p.shape, p.size));
    size_t i = 0;
    for (const Piece& p : pieces) {
      glm::mat4 m(1.0f);
      // glm matrices are column-major, so the fourth column is the translation.
      m[3] = glm::vec4(p.offset, 1.0f);
      parts.emplace_back(&meshes[i++], m);
    }
    slot = Mesh::Merge(parts);
  }
  return slot;
}

// The child of parent with this name, made when missing (and shown again if it was hidden).
Transform* Part(Transform* parent, std::string_view name) {
  Transform* t = parent->Find(name);
  if (!t) t = GameObject::Create(std::string(name), parent)->transform;
  if (!t->gameObject->ActiveSelf()) t->gameObject->SetActive(true);
  return t;
}

// Hides the part instead of destroying it, so Part can find it and show it again when a later look
// needs it. A part that was not built is simply ignored.
void Hide(Transform* parent, std::string_view name) {
  // A look may leave an optional object's name empty, and there is then nothing to look for.
  if (name.empty()) return;
  if (Transform* t = parent->Find(name)) t->gameObject->SetActive(false);
}

MeshRenderer* Renderer(Transform* t) {
  auto* r = t->gameObject->GetComponent<MeshRenderer>();
  if (!r) r = t->gameObject->AddComponent<MeshRenderer>();
  return r;
}

// Reuses the renderer if the part has one, so building again swaps the mesh and colour in place.
void Skin(Transform* t, std::initializer_list<Piece> pieces, const glm::vec4& color) {
  MeshRenderer* r = Renderer(t);
  r->SetMesh(PartMesh(pieces));
  r->SetColor(color);
}

// A bone at its rest pose.
Transform* BonePart(Transform* parent, std::string_view name, const glm::vec3& pos, const glm::vec3& euler = {}) {
  Transform* t = Part(parent, name);
  // Position, rotation and scale are all written, so building again also returns a posed bone to
  // rest.
  t->SetLocalPosition(pos);
  t->SetLocalRotation(math::Euler(euler));
  t->SetLocalScale(glm::vec3(1.0f));
  return t;
}

// A fixed detail that is not posed as a bone. Unlike BonePart, it leaves the scale as it finds it.
Transform* Deco(Transform* parent, std::string_view name, const glm::vec3& pos) {
  Transform* t = Part(parent, name);
  t->SetLocalPosition(pos);
  t->SetLocalRotation(glm::quat(1, 0, 0, 0));
  return t;
}

// `previous` is the look being replaced: its optional parts are hidden unless the new look
// has them too. Other children of the bones (a script's collider, a held item) are left alone.
void BuildHumanoidParts(Transform* root, const HumanoidLook& L, const HumanoidLook* previous) {
  // Measurements are for a body 1.8 tall: a height of 0.9 gives k = 0.5 and puts the hips at 0.46.
  // Build thickens the trunk and limbs without making the limbs longer, and belly adds to the
  // front of the spine part.
  const float k = L.height / 1.8f;
  const float w = L.build;
  const float b = L.belly;
  auto K = [k](float x, float y, float z) { return glm::vec3(x, y, z) * k; };
  const glm::vec4 forearm = L.longSleeves ? L.shirt : L.skin;

  // Positions are relative to the parent bone and add up along the chain. At k = 1 the head bone
  // sits at 0.92 + 0.08 + 0.22 + 0.26 + 0.08 = 1.56 above the root.
  Transform* hips = BonePart(root, "Hips", K(0, 0.92f, 0));
  Skin(hips, {{PrimitiveShape::Box, K(0.32f * w, 0.18f, 0.2f * w)}}, L.trousers);
  Transform* spine = BonePart(hips, "Spine", K(0, 0.08f, 0));
  // The belly is a second piece in the spine's mesh. With build 1 and belly 0.5 the sphere is 0.38
  // wide and 0.29 deep, and is moved 0.05 forward.
  if (b > 0.0f)
    Skin(spine,
         {{PrimitiveShape::Box, K(0.31f * w, 0.24f, 0.19f * w), K(0, 0.1f, 0)},
          {PrimitiveShape::Sphere, K(0.33f * w + 0.1f * b, 0.3f, 0.2f * w + 0.18f * b), K(0, 0.1f, 0.02f + 0.06f * b)}},
         L.shirt);
  else
    Skin(spine, {{PrimitiveShape::Box, K(0.31f * w, 0.24f, 0.19f * w), K(0, 0.1f, 0)}}, L.shirt);
  Transform* chest = BonePart(spine, "Chest", K(0, 0.22f, 0));
  Skin(chest, {{PrimitiveShape::Box, K(0.38f * w, 0.26f, 0.21f * w), K(0, 0.12f, 0)}}, L.shirt);
  Transform* neck = BonePart(chest, "Neck", K(0, 0.26f, 0));
  Skin(neck, {{PrimitiveShape::Cylinder, K(0.1f * w, 0.1f, 0.1f * w), K(0, 0.04f, 0)}}, L.skin);
  Transform* head = BonePart(neck, "Head", K(0, 0.08f, 0));
  Skin(head, {{PrimitiveShape::Sphere, K(0.21f, 0.25f, 0.23f), K(0, 0.12f, 0.01f)}}, L.skin);

  // Hair and mask objects are named by the look, so the old names are needed to find them. This
  // has to happen before the new parts are made: if a name is unchanged, Deco shows the object
  // again, whereas hiding it afterwards would lose it.
  if (previous)
    for (const std::string* part : {&previous->hairObjectName, &previous->maskObjectName})
      Hide(head, *part);
  // The hat's name is fixed, so it can be hidden without knowing the previous look.
  Hide(head, "Hat");

  Skin(Deco(head, "Nose", K(0, 0.1f, 0.12f)), {{PrimitiveShape::Box, K(0.04f, 0.06f, 0.05f)}},
       L.skin * glm::vec4(0.92f, 0.85f, 0.85f, 1.0f));
  Skin(Deco(head, "LeftEye", K(-0.05f, 0.15f, 0.105f)), {{PrimitiveShape::Sphere, K(0.035f, 0.035f, 0.035f)}}, L.eyes);
  Skin(Deco(head, "RightEye", K(0.05f, 0.15f, 0.105f)), {{PrimitiveShape::Sphere, K(0.035f, 0.035f, 0.035f)}}, L.eyes);
  if (L.moustache)
    Skin(Deco(head, "Moustache", K(0, 0.065f, 0.115f)), {{PrimitiveShape::Box, K(0.09f, 0.025f, 0.03f)}}, L.hairColor);
  else
    Hide(head, "Moustache");

  // Hair needs both a style and an object name. The object stays at the head's origin and the
  // pieces carry the offsets.
  if (L.hair != HumanoidLook::HairStyle::None && !L.hairObjectName.empty()) {
    Transform* hair = Deco(head, L.hairObjectName, glm::vec3(0.0f));
    switch (L.hair) {
      case HumanoidLook::HairStyle::Balding:
        Skin(hair, {{PrimitiveShape::Cylinder, K(0.225f, 0.08f, 0.245f), K(0, 0.12f, -0.01f)}}, L.hairColor);
        break;
      case HumanoidLook::HairStyle::Long:
        Skin(hair,
             {{PrimitiveShape::Sphere, K(0.225f, 0.16f, 0.245f), K(0, 0.2f, -0.005f)},
              {PrimitiveShape::Box, K(0.22f, 0.24f, 0.07f), K(0, 0.07f, -0.09f)}},
             L.hairColor);
        break;
      // In practice this is Short, since None was ruled out above.
      default:
        Skin(hair, {{PrimitiveShape::Sphere, K(0.225f, 0.16f, 0.245f), K(0, 0.2f, -0.005f)}}, L.hairColor);
        break;
    }
  }
  if (L.hat) {
    Skin(Deco(head, "Hat", glm::vec3(0.0f)),
         {{PrimitiveShape::Cylinder, K(0.34f, 0.02f, 0.36f), K(0, 0.23f, 0)},
          {PrimitiveShape::Cylinder, K(0.22f, 0.12f, 0.24f), K(0, 0.29f, 0)}},
         L.hatColor);
  }
  if (!L.maskObjectName.empty()) {
    Transform* mask = Deco(head, L.maskObjectName, glm::vec3(0.0f));
    Skin(mask, {{PrimitiveShape::Sphere, K(0.2f, 0.24f, 0.08f), K(0, 0.12f, 0.1f)}}, L.maskColor);
    Skin(Deco(mask, "MaskNose", K(0, 0.1f, 0.15f)), {{PrimitiveShape::Sphere, K(0.05f, 0.05f, 0.05f)}},
         glm::vec4(0.85f, 0.08f, 0.08f, 1.0f));
    // The mask is built even when the look starts without it, so the object exists to be switched
    // on later. This has to come last because Part activates what it returns. The mask's nose is a
    // child and follows it.
    mask->gameObject->SetActive(L.mask);
  }

  // Side -1 is the left and +1 the right, so left parts lie at negative x.
  for (int side = -1; side <= 1; side += 2) {
    const bool left = side < 0;
    const float s = float(side);
    // The shoulder follows the chest: 0.19 * w is half the chest's 0.38 * w width, and 0.02 sets
    // the arm just outside it.
    Transform* upper = BonePart(chest, left ? "LeftUpperArm" : "RightUpperArm", K(s * (0.19f * w + 0.02f), 0.22f, 0));
    // A limb's bone sits at its joint and the mesh hangs below it, so turning the bone swings the
    // limb from its upper end. The next joint is 0.28 down and the mesh is centred at half that,
    // 0.14.
    Skin(upper, {{PrimitiveShape::Capsule, K(0.095f * w, 0.29f, 0.095f * w), K(0, -0.14f, 0)}}, L.shirt);
    Transform* lower = BonePart(upper, left ? "LeftLowerArm" : "RightLowerArm", K(0, -0.28f, 0));
    Skin(lower, {{PrimitiveShape::Capsule, K(0.085f * w, 0.27f, 0.085f * w), K(0, -0.13f, 0)}}, forearm);
    Transform* hand = BonePart(lower, left ? "LeftHand" : "RightHand", K(0, -0.26f, 0));
    Skin(hand, {{PrimitiveShape::Box, K(0.06f * w, 0.14f, 0.09f), K(0, -0.07f, 0)}}, L.skin);

    Transform* thigh = BonePart(hips, left ? "LeftUpperLeg" : "RightUpperLeg", K(s * 0.09f * w, -0.05f, 0));
    Skin(thigh, {{PrimitiveShape::Capsule, K(0.14f * w, 0.44f, 0.14f * w), K(0, -0.2f, 0)}}, L.trousers);
    Transform* shin = BonePart(thigh, left ? "LeftLowerLeg" : "RightLowerLeg", K(0, -0.41f, 0));
    Skin(shin, {{PrimitiveShape::Capsule, K(0.115f * w, 0.42f, 0.115f * w), K(0, -0.2f, 0)}}, L.trousers);
    // At k = 1 the ankle ends up at 0.92 - 0.05 - 0.41 - 0.41 = 0.05 above the root. Changing one
    // leg length without the hip height would lift the feet or sink them.
    Transform* foot = BonePart(shin, left ? "LeftFoot" : "RightFoot", K(0, -0.41f, 0));
    Skin(foot, {{PrimitiveShape::Box, K(0.1f * w, 0.07f, 0.25f), K(0, -0.015f, 0.06f)}}, L.shoes);
  }
}

// Uses the same arm bone names as the full body, so a lookup such as "LeftHand" works on both
// kinds. There are no optional parts here, hence no previous look to clear away.
void BuildArmsParts(Transform* root, const HumanoidLook& L) {
  const float k = L.height / 1.8f;
  const float w = L.build;
  auto K = [k](float x, float y, float z) { return glm::vec3(x, y, z) * k; };
  const glm::vec4 forearm = L.longSleeves ? L.shirt : L.skin;
  // Below and a little behind the eye, so the forearms and hands show at the bottom of the view.
  Transform* armsRoot = BonePart(root, "ArmsRoot", K(0, -0.3f, -0.05f));
  for (int side = -1; side <= 1; side += 2) {
    const bool left = side < 0;
    const float s = float(side);
    // The rest pose is already bent. A turn of -55 degrees swings the arm towards +z, the way the
    // figure faces, and the elbow's further -30 brings the forearm to -85, nearly level.
    Transform* upper =
        BonePart(armsRoot, left ? "LeftUpperArm" : "RightUpperArm", K(s * 0.2f, 0.0f, 0.0f), {-55.0f, 0, 0});
    Skin(upper, {{PrimitiveShape::Capsule, K(0.09f * w, 0.29f, 0.09f * w), K(0, -0.14f, 0)}}, L.shirt);
    Transform* lower = BonePart(upper, left ? "LeftLowerArm" : "RightLowerArm", K(0, -0.28f, 0), {-30.0f, 0, 0});
    Skin(lower, {{PrimitiveShape::Capsule, K(0.08f * w, 0.27f, 0.08f * w), K(0, -0.13f, 0)}}, forearm);
    Transform* hand = BonePart(lower, left ? "LeftHand" : "RightHand", K(0, -0.26f, 0));
    Skin(hand, {{PrimitiveShape::Box, K(0.06f * w, 0.14f, 0.09f), K(0, -0.07f, 0)}}, L.skin);
  }
}

void BuildQuadrupedParts(Transform* root, const QuadrupedLook& L) {
  // Measurements are for a shoulder height of 0.55, so 1.1 doubles everything. Length is a
  // separate ratio that stretches the body along z: at 1.5 the trunk is 1.08 long before scaling.
  // The neck, tail and leg positions use it too, so they stay at the trunk's ends.
  const float h = L.shoulderHeight / 0.55f;
  const float l = L.length;
  auto K = [h](float x, float y, float z) { return glm::vec3(x, y, z) * h; };

  Transform* body = BonePart(root, "Body", K(0, 0.5f, 0));
  Skin(body, {{PrimitiveShape::Box, K(0.26f, 0.26f, 0.72f * l)}}, L.fur);
  Transform* neck = BonePart(body, "Neck", K(0, 0.06f, 0.3f * l));
  Skin(neck, {{PrimitiveShape::Box, K(0.14f, 0.24f, 0.14f), K(0, 0.1f, 0.03f)}}, L.fur);
  Skin(Deco(neck, "Collar", K(0, 0.05f, 0.03f)), {{PrimitiveShape::Cylinder, K(0.16f, 0.035f, 0.16f)}}, L.collar);
  Transform* head = BonePart(neck, "Head", K(0, 0.2f, 0.05f));
  Skin(head, {{PrimitiveShape::Box, K(0.19f, 0.17f, 0.2f), K(0, 0.03f, 0.04f)}}, L.fur);
  Skin(Deco(head, "Snout", K(0, 0.0f, 0.19f)), {{PrimitiveShape::Box, K(0.1f, 0.08f, 0.13f)}}, L.furLight);
  Skin(Deco(head, "Nose", K(0, 0.03f, 0.26f)), {{PrimitiveShape::Box, K(0.05f, 0.035f, 0.03f)}}, L.nose);
  Skin(Deco(head, "LeftEar", K(-0.07f, 0.14f, -0.01f)), {{PrimitiveShape::Box, K(0.05f, 0.09f, 0.03f)}}, L.fur);
  Skin(Deco(head, "RightEar", K(0.07f, 0.14f, -0.01f)), {{PrimitiveShape::Box, K(0.05f, 0.09f, 0.03f)}}, L.fur);
  Skin(Deco(head, "LeftEye", K(-0.055f, 0.07f, 0.14f)), {{PrimitiveShape::Sphere, K(0.03f, 0.03f, 0.03f)}}, L.eyes);
  Skin(Deco(head, "RightEye", K(0.055f, 0.07f, 0.14f)), {{PrimitiveShape::Sphere, K(0.03f, 0.03f, 0.03f)}}, L.eyes);
  // The jaw is a bone so that it can be turned. Its mesh lies forward of the origin, which puts
  // the hinge at the back.
  Transform* jaw = BonePart(head, "Jaw", K(0, -0.05f, 0.12f));
  Skin(jaw, {{PrimitiveShape::Box, K(0.08f, 0.03f, 0.14f), K(0, 0, 0.06f)}}, L.furLight);
  // The tail points backwards, raised a little.
  Transform* tail = BonePart(body, "Tail", K(0, 0.08f, -0.36f * l), {30.0f, 0, 0});
  // The mesh is 0.3 long and centred 0.15 behind the bone, so the tail turns about its base.
  Skin(tail, {{PrimitiveShape::Box, K(0.05f, 0.05f, 0.3f), K(0, 0, -0.15f)}}, L.fur);

  for (int front = 0; front < 2; ++front)
    for (int side = -1; side <= 1; side += 2) {
      // Gives bone names such as "FrontLeftUpperLeg" and "HindRightPaw".
      const std::string prefix = std::string(front ? "Front" : "Hind") + (side < 0 ? "Left" : "Right");
      const float z = (front ? 0.27f : -0.28f) * l;
      Transform* upper = BonePart(body, prefix + "UpperLeg", K(side * 0.09f, -0.08f, z));
      Skin(upper, {{PrimitiveShape::Box, K(0.075f, 0.22f, 0.085f), K(0, -0.1f, 0)}}, L.fur);
      Transform* lower = BonePart(upper, prefix + "LowerLeg", K(0, -0.2f, 0));
      Skin(lower, {{PrimitiveShape::Box, K(0.06f, 0.2f, 0.065f), K(0, -0.1f, 0)}}, L.fur);
      Transform* paw = BonePart(lower, prefix + "Paw", K(0, -0.19f, 0));
      Skin(paw, {{PrimitiveShape::Box, K(0.07f, 0.04f, 0.1f), K(0, 0, 0.025f)}}, L.furLight);
    }
}

}  // namespace

// ---- Figure ---------------------------------------------------------------------------------

Figure::Figure(RigKind k, const HumanoidLook& look) : kind(k), human_(look), lookFromCode_(true) {}
Figure::Figure(const QuadrupedLook& look) : kind(RigKind::Quadruped), quad_(look), lookFromCode_(true) {}

// Repeated calls do nothing once the figure is built, so both the component's own start-up and the
// functions that create figures can call it.
void Figure::EnsureBuilt() {
  if (built_) return;
  // A look handed over in code wins outright: the preset name and the height field are then not
  // consulted.
  if (!lookFromCode_) {
    if (kind == RigKind::Quadruped) {
      quad_ = QuadrupedLook::Preset(preset);
      // Zero or less keeps the preset's own height. A positive value rescales the whole figure,
      // since the builders derive their scale from it.
      if (height > 0.0f) quad_.shoulderHeight = height;
    } else {
      human_ = HumanoidLook::Preset(preset);
      if (height > 0.0f) human_.height = height;
    }
  }
  Build(nullptr);
}

void Figure::Build(const HumanoidLook* previous) {
  built_ = true;
  switch (kind) {
    case RigKind::Humanoid: BuildHumanoidParts(transform, human_, previous); break;
    case RigKind::Arms: BuildArmsParts(transform, human_); break;
    case RigKind::Quadruped: BuildQuadrupedParts(transform, quad_); break;
  }
  // Done after building because the renderers have to exist. It runs on each build, so parts added
  // by a new look are covered too. It reaches renderers below this object whether or not the
  // builder made them.
  if (!castShadows) {
    std::vector<MeshRenderer*> parts;
    gameObject->GetComponentsInChildren(parts, true);
    for (MeshRenderer* r : parts) r->castShadows = false;
  }
}

void Figure::SetLook(const HumanoidLook& look) {
  // A humanoid look serves both the full body and the arms; on a four-legged figure the call is
  // ignored.
  if (kind == RigKind::Quadruped) return;
  // This has to be a copy, because the next line overwrites the look whose part names Build needs
  // for hiding.
  const HumanoidLook previous = human_;
  human_ = look;
  lookFromCode_ = true;
  // On a figure not yet built this builds it at once, with nothing to hide, and a later
  // EnsureBuilt then leaves it alone.
  Build(built_ ? &previous : nullptr);
}

void Figure::SetLook(const QuadrupedLook& look) {
  if (kind != RigKind::Quadruped) return;
  quad_ = look;
  lookFromCode_ = true;
  // A four-legged look has no optional parts, so there is nothing from the old one to hide.
  Build(nullptr);
}

// Searches the whole tree below the figure by name, so the names written in the builders are what
// callers depend on. Parts can be found only once the figure is built.
Transform* Figure::Bone(std::string_view boneName) const { return transform->FindDeep(boneName); }

namespace Figures {

Figure* BuildHumanoid(Transform* parent, const HumanoidLook& look) {
  // The object is named after the look, so "Guard" gives "GuardModel". Passing the look to the
  // constructor marks it as coming from code, which keeps EnsureBuilt from loading a preset over
  // it.
  Figure* f = GameObject::Create(look.name + "Model", parent)->AddComponent<Figure>(RigKind::Humanoid, look);
  f->EnsureBuilt();  // also under an inactive parent, where OnCreate waits
  return f;
}

Figure* BuildQuadruped(Transform* parent, const QuadrupedLook& look) {
  Figure* f = GameObject::Create(look.name + "Model", parent)->AddComponent<Figure>(look);
  f->EnsureBuilt();
  return f;
}

Figure* BuildArms(Transform* parent, const HumanoidLook& look) {
  Figure* f = GameObject::Create("FirstPersonArms", parent)->AddComponent<Figure>(RigKind::Arms, look);
  f->EnsureBuilt();
  return f;
}

}  // namespace Figures

}  // namespace hw
