#pragma once
// A world with the physics module, stepped one physics step per frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"

namespace hwtest {

constexpr float kStep = 0.02f;

// Writes every trigger and collision callback of its object as "Enter:other" and so on.
struct EventLog : hw::Component {
  std::vector<std::string>* out = nullptr;
  std::vector<hw::Collision> collisions;
  explicit EventLog(std::vector<std::string>* o = nullptr) : out(o) {}
  void Note(const char* what, hw::Collider* other) {
    if (out) out->push_back(gameObject->name + "." + what + ":" + other->gameObject->name);
  }
  void OnTriggerEnter(hw::Collider* c) override { Note("Enter", c); }
  void OnTriggerStay(hw::Collider* c) override { Note("Stay", c); }
  void OnTriggerExit(hw::Collider* c) override { Note("Exit", c); }
  void OnCollisionEnter(const hw::Collision& c) override {
    collisions.push_back(c);
    Note("Hit", c.collider);
  }
};

// Moves its object's mover every physics step, the way a player controller does.
struct Driver : hw::Component {
  glm::vec3 velocity{0.0f};
  float fallSpeed = 10.0f;  // constant downward speed, so the mover keeps finding the ground
  bool gravity = true;
  void OnFixedUpdate() override {
    glm::vec3 v = velocity;
    if (gravity) v.y -= fallSpeed;
    GetComponent<hw::CharacterMover>()->Move(v * hw::Time::deltaTime);
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::Physics::ResetSettings();
    hw::Time::fixedDeltaTime = kStep;
    world.CreateScene("Test");
    physics = world.AddModule<hw::PhysicsWorld>();
  }
  void TearDown() override { hw::Physics::ResetSettings(); }

  hw::GameObject* Box(const std::string& name, glm::vec3 pos, glm::vec3 size, bool trigger = false, int layer = 0) {
    hw::GameObject* g = hw::GameObject::Create(name);
    g->layer = layer;
    g->transform->SetPosition(pos);
    auto* b = g->AddComponent<hw::BoxCollider>();
    b->size = size;  // set after enabling, as code usually does: picked up at the next sync
    b->isTrigger = trigger;
    return g;
  }
  hw::Rigidbody* Dynamic(hw::GameObject* g, float mass = 1.0f) {
    auto* rb = g->AddComponent<hw::Rigidbody>();
    rb->SetMass(mass);
    return rb;
  }
  // A mover whose feet stand at `feet`.
  hw::CharacterMover* Mover(const std::string& name, glm::vec3 feet, float height = 2.0f, float radius = 0.4f) {
    hw::GameObject* g = hw::GameObject::Create(name);
    g->transform->SetPosition(feet + glm::vec3(0, height * 0.5f, 0));
    auto* m = g->AddComponent<hw::CharacterMover>();
    m->height = height;
    m->radius = radius;
    return m;
  }
  glm::vec3 Feet(const hw::CharacterMover* m) const {
    return m->transform->Position() - glm::vec3(0, m->height * 0.5f, 0);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Step(kStep);
  }
  // Walks the mover at `velocity` (plus a steady fall) for n physics steps.
  Driver* Walk(hw::CharacterMover* m, glm::vec3 velocity, int n, bool gravity = true) {
    Driver* d = m->GetComponent<Driver>();
    if (!d) d = m->gameObject->AddComponent<Driver>();
    d->velocity = velocity;
    d->gravity = gravity;
    Steps(n);
    d->velocity = glm::vec3(0.0f);
    return d;
  }

  hw::World world;
  hw::PhysicsWorld* physics = nullptr;
};

}  // namespace hwtest
