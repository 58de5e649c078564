#pragma once
// The neighbour's object as the game scene builds him, before his controller: an animator, an
// agent that only plans (the driver walks him) and the locomotion driver. A test adds what it
// needs (a voice, a tag) and then AI_Enemy_Controller, which takes these on creation.
#include <glm/glm.hpp>

#include "engine/animation/Animator.h"
#include "engine/navigation/LocomotionDriver.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace hw::test {

inline hw::GameObject* NeighbourBody(glm::vec3 at, bool withAgent = true, bool withDriver = true) {
  hw::GameObject* g = hw::GameObject::Create("Neighbour");
  g->transform->SetPosition(at);
  g->AddComponent<hw::Animator>();
  if (withAgent) {
    auto* a = g->AddComponent<hw::NavMeshAgent>();
    a->updatePosition = false;
    a->updateRotation = false;
    a->speed = 1.0f;
    a->angularSpeed = 120.0f;
    a->radius = 0.3f;
    a->height = 1.8f;
  }
  if (withDriver) g->AddComponent<hw::LocomotionDriver>();
  return g;
}

}  // namespace hw::test
