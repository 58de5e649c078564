// One physics step, in its order: sync, simulate, write back, collect the touching pairs,
// compare them with the last step's, deliver the events.
#include <algorithm>

#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace hw {

using namespace physics_detail;

namespace {
// Solid contacts closer than this count as touching (Bullet keeps points a little apart).
constexpr btScalar kTouchDistance = 0.01f;
}  // namespace

void PhysicsWorld::FixedStep(float dt) {
  Impl& im = *impl_;
  Sync(true);
  im.Simulate(dt);
  ++steps_;
  im.WriteBack();
  im.CollectContacts();
  im.DiffPairs();
  im.DeliverTriggers();
  im.DeliverCollisions();
}

void PhysicsWorld::Impl::Simulate(float dt) {
  for (Body* b : movingBodies)
    if (b->kind == Kind::Dynamic) {
      b->lastStepVelocity = b->eventVelocity;
      b->eventVelocity = ToGlm(b->object->getLinearVelocity());
    }
  world.stepSimulation(dt, 0, dt);
}

// Dynamic bodies hand their pose to their transforms; kinematic ones note their velocity for
// the collisions they cause.
void PhysicsWorld::Impl::WriteBack() {
  for (Body* b : movingBodies) {
    if (b->kind == Kind::Kinematic) {
      b->eventVelocity = b->mover ? b->mover->Velocity() : ToGlm(b->object->getLinearVelocity());
      continue;
    }
    if (b->kind != Kind::Dynamic || !b->object->isActive()) continue;
    const btTransform& x = b->object->getWorldTransform();
    Transform* t = b->owner->transform;
    t->SetPositionAndRotation(ToGlm(x.getOrigin()), glm::normalize(ToGlm(x.getRotation())));
    b->syncedVersion = t->Version();
  }
}

// The pairs touching now, sorted by key: triggers once each, solid pairs by their deepest point.
void PhysicsWorld::Impl::CollectContacts() {
  nextTriggers.clear();
  nextTouches.clear();
  std::swap(lastEngaged, engaged);
  engaged.clear();
  const auto& swept = world.SweptContacts();
  for (int i = 0; i < swept.size(); ++i) NoteEngaged(swept[i]);
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int pts = m->getNumContacts();
    if (pts == 0) continue;
    NoteEngaged(m);
    const Body* a = BodyOf(m->getBody0());
    const Body* b = BodyOf(m->getBody1());
    if (!a || !b) continue;
    bool trig = a->trigger || b->trigger;
    if (!trig && a->kind != Kind::Dynamic && b->kind != Kind::Dynamic) continue;
    for (int k = 0; k < pts; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      btScalar d = p.getDistance();
      if (trig ? d >= 0 : d >= kTouchDistance) continue;
      Collider* ca = a->ColliderAt(p.m_index0);
      Collider* cb = b->ColliderAt(p.m_index1);
      if (!ca->IsRegistered() || !cb->IsRegistered()) continue;
      bool swap = ca->serial_ > cb->serial_;
      Collider* lo = swap ? cb : ca;
      Collider* hi = swap ? ca : cb;
      uint64_t key = PairKey(lo->serial_, hi->serial_);
      if (trig) {
        nextTriggers.push_back({key, lo, hi, false});
      } else {
        btVector3 normal = swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
        nextTouches.push_back({key, lo, hi, (p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f, normal, -d});
      }
    }
  }
  auto byKey = [](const auto& x, const auto& y) { return x.key < y.key; };
  std::sort(nextTriggers.begin(), nextTriggers.end(), byKey);
  nextTriggers.erase(std::unique(nextTriggers.begin(), nextTriggers.end(),
                                 [](const auto& x, const auto& y) { return x.key == y.key; }),
                     nextTriggers.end());
  // Keep the deepest point of each touching pair.
  // (std::sort, not stable_sort: that one allocates a buffer every step. Equal points
  // order the same way every run either way.)
  std::sort(nextTouches.begin(), nextTouches.end(), [](const Touch& x, const Touch& y) {
    return x.key != y.key ? x.key < y.key : x.depth > y.depth;
  });
  nextTouches.erase(std::unique(nextTouches.begin(), nextTouches.end(),
                                [](const auto& x, const auto& y) { return x.key == y.key; }),
                    nextTouches.end());
  std::sort(engaged.begin(), engaged.end());
  engaged.erase(std::unique(engaged.begin(), engaged.end()), engaged.end());
}

// A solid pair with a dynamic side whose contact points the solver worked on this step.
void PhysicsWorld::Impl::NoteEngaged(const btPersistentManifold* m) {
  if (m->getNumContacts() == 0) return;
  const Body* a = BodyOf(m->getBody0());
  const Body* b = BodyOf(m->getBody1());
  if (!a || !b || a->trigger || b->trigger) return;
  if (a->kind != Kind::Dynamic && b->kind != Kind::Dynamic) return;
  engaged.emplace_back(std::min(a->serial, b->serial), std::max(a->serial, b->serial));
}

// Compared with the last step: exits, enters, stays; new touches are collisions.
void PhysicsWorld::Impl::DiffPairs() {
  triggerEvents.clear();
  size_t i = 0, j = 0;
  while (i < triggers.size() || j < nextTriggers.size()) {
    if (j == nextTriggers.size() || (i < triggers.size() && triggers[i].key < nextTriggers[j].key)) {
      if (triggers[i].entered) triggerEvents.push_back({Ev::Exit, triggers[i].a, triggers[i].b});
      ++i;
    } else if (i == triggers.size() || nextTriggers[j].key < triggers[i].key) {
      triggerEvents.push_back({Ev::Enter, nextTriggers[j].a, nextTriggers[j].b});
      ++j;
    } else {
      nextTriggers[j].entered = triggers[i].entered;
      triggerEvents.push_back({triggers[i].entered ? Ev::Stay : Ev::Enter, nextTriggers[j].a, nextTriggers[j].b});
      ++i;
      ++j;
    }
  }
  // Exits, then enters, then stays, each kept in pair order (into a kept buffer: a stable
  // partition would allocate every step).
  orderedEvents.clear();
  for (Ev kind : {Ev::Exit, Ev::Enter, Ev::Stay})
    for (const TriggerEvent& e : triggerEvents)
      if (e.kind == kind) orderedEvents.push_back(e);
  std::swap(triggerEvents, orderedEvents);
  collisionEvents.clear();
  for (size_t a = 0, b = 0; b < nextTouches.size(); ++b) {
    while (a < touches.size() && touches[a].key < nextTouches[b].key) ++a;
    if (a == touches.size() || touches[a].key != nextTouches[b].key) collisionEvents.push_back(nextTouches[b]);
  }
  std::swap(triggers, nextTriggers);
  std::swap(touches, nextTouches);
}

// A handler may disable colliders; their exits go out at once, and what was still queued for
// them here is dropped.
void PhysicsWorld::Impl::DeliverTriggers() {
  for (size_t e = 0; e < triggerEvents.size(); ++e) {
    TriggerEvent ev = triggerEvents[e];
    if (!ev.a || !ev.b) continue;
    if (ev.kind != Ev::Exit) {
      if (!ev.a->IsRegistered() || !ev.b->IsRegistered()) continue;
      if (ev.kind == Ev::Enter) {
        uint64_t key = PairKey(ev.a->serial_, ev.b->serial_);
        auto it = std::lower_bound(triggers.begin(), triggers.end(), key,
                                   [](const TriggerPair& p, uint64_t k) { return p.key < k; });
        if (it == triggers.end() || it->key != key) continue;
        it->entered = true;
      }
    }
    Collider* a = ev.a;
    Collider* b = ev.b;
    switch (ev.kind) {
      case Ev::Exit:
        ForScripts(a->gameObject, [b](Component* s) { s->OnTriggerExit(b); });
        ForScripts(b->gameObject, [a](Component* s) { s->OnTriggerExit(a); });
        break;
      case Ev::Enter:
        ForScripts(a->gameObject, [b](Component* s) { s->OnTriggerEnter(b); });
        if (b->IsRegistered()) ForScripts(b->gameObject, [a](Component* s) { s->OnTriggerEnter(a); });
        break;
      case Ev::Stay:
        // Stay comes every step for every overlap: only scripts that take it are called.
        ForScripts(a->gameObject, [b](Component* s) {
          if (s->Overrides(FrameHook::TriggerStay)) s->OnTriggerStay(b);
        });
        if (b->IsRegistered())
          ForScripts(b->gameObject, [a](Component* s) {
            if (s->Overrides(FrameHook::TriggerStay)) s->OnTriggerStay(a);
          });
        break;
    }
  }
}

void PhysicsWorld::Impl::DeliverCollisions() {
  for (size_t e = 0; e < collisionEvents.size(); ++e) {
    const Impl::Touch t = collisionEvents[e];
    if (!t.a || !t.b || !t.a->IsRegistered() || !t.b->IsRegistered()) continue;
    Body* ba = t.a->body_;
    Body* bb = t.b->body_;
    // Engaged the step before, the impact began then: the speeds from before that step.
    bool early = false;
    if (ba && bb) {
      const std::pair<uint64_t, uint64_t> key(std::min(ba->serial, bb->serial), std::max(ba->serial, bb->serial));
      early = std::binary_search(lastEngaged.begin(), lastEngaged.end(), key);
    }
    auto before = [early](const Body* x) {
      if (!x) return glm::vec3(0.0f);
      return early && x->kind == Kind::Dynamic ? x->lastStepVelocity : x->eventVelocity;
    };
    glm::vec3 va = before(ba);
    glm::vec3 vb = before(bb);
    Collision ca;  // what a receives
    ca.relativeVelocity = vb - va;
    ca.point = ToGlm(t.point);
    ca.normal = ToGlm(t.normal);
    ca.collider = t.b;
    ca.gameObject = t.b->gameObject;
    ca.rigidbody = bb ? bb->rigidbody : nullptr;
    Collision cb = ca;  // what b receives
    cb.relativeVelocity = va - vb;
    cb.normal = -ca.normal;
    cb.collider = t.a;
    cb.gameObject = t.a->gameObject;
    cb.rigidbody = ba ? ba->rigidbody : nullptr;
    ForScripts(t.a->gameObject, [&ca](Component* s) { s->OnCollisionEnter(ca); });
    if (t.b->IsRegistered()) ForScripts(t.b->gameObject, [&cb](Component* s) { s->OnCollisionEnter(cb); });
  }
}

}  // namespace hw
