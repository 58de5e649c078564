#pragma once
// The player's object as the game scene builds it, before the controller: on the player's own
// layer, the capsule mover, a voice, an animator, and the camera with its hand places. A test
// adds what it needs and then M_FPSController, which takes these on creation.
#include <glm/glm.hpp>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/CharacterMover.h"
#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace hw::test {

inline hw::GameObject* PlayerBody(glm::vec3 at) {
  hw::GameObject* g = hw::GameObject::Create("Player");
  g->layer = 8;
  g->tag = "Player";
  g->transform->SetPosition(at);
  auto* mover = g->AddComponent<hw::CharacterMover>();
  mover->height = 1.8f;
  mover->radius = 0.35f;
  mover->center = {0, 0.9f, 0};
  g->AddComponent<hw::AudioSource>();
  g->AddComponent<hw::Animator>();
  hw::GameObject* cam = hw::GameObject::Create("Camera", g->transform);
  cam->transform->SetLocalPosition({0, 1.7f, 0});
  cam->AddComponent<hw::Camera>();
  for (const char* n : {"RightHandItemPlace", "LeftHandItemPlace", "TwoHandsItemPlace"})
    hw::GameObject::Create(n, cam->transform)->transform->SetLocalPosition({0.3f, -0.3f, 0.5f});
  return g;
}

}  // namespace hw::test
