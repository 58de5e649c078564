// The character mover's sweeps: out of overlaps, up, along, down; steps and slopes.
#include <algorithm>
#include <cmath>

#include "engine/physics/CharacterMover.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/tasks/Time.h"

namespace hw {

using namespace physics_detail;

namespace {

// What a character's capsule is blocked by: solid colliders on layers its own layer touches,
// never itself or anything it carries.
struct MoverFilter {
  const Body* self;
  uint32_t layers;
  const Transform* root;
  bool Accept(const btCollisionObject* o) const {
    const Body* b = BodyOf(o);
    if (!b || b == self || b->trigger) return false;
    if (!((layers >> uint32_t(b->owner->layer & 31)) & 1u)) return false;
    if (b->mover == self->mover) return false;
    return !b->owner->transform->IsChildOf(root);
  }
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  MoverFilter filter;
  btVector3 dir;
  btVector3 normal{0, 0, 0};
  btVector3 point{0, 0, 0};
  SweepCallback(const MoverFilter& f, const btVector3& d) : filter(f), dir(d) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return filter.Accept(static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    btVector3 n = normalInWorld ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A surface we are moving away from (or along) does not stop the move.
    if (n.dot(dir) > btScalar(-1e-4)) return m_closestHitFraction;
    if (r.m_hitFraction < m_closestHitFraction) {
      m_closestHitFraction = r.m_hitFraction;
      normal = n;
      point = r.m_hitPointLocal;  // world space for convex sweeps
    }
    return m_closestHitFraction;
  }
};

struct MoverRay : btCollisionWorld::RayResultCallback {
  MoverFilter filter;
  btVector3 normal{0, 0, 0};
  explicit MoverRay(const MoverFilter& f) : filter(f) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return filter.Accept(static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorld ? r.m_hitNormalLocal : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  MoverFilter filter;
  const btCollisionObject* self;
  btScalar deepest = 0;
  btVector3 push{0, 0, 0};
  PenetrationCallback(const MoverFilter& f, const btCollisionObject* s) : filter(f), self(s) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return filter.Accept(static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    btScalar d = cp.getDistance();
    if (d < deepest) {
      // The normal on B points towards A; push the capsule out along it.
      bool selfIsA = w0->getCollisionObject() == self;
      if (!selfIsA && w1->getCollisionObject() != self) return 0;
      const btCollisionObject* other = selfIsA ? w1->getCollisionObject() : w0->getCollisionObject();
      if (!filter.Accept(other)) return 0;
      deepest = d;
      push = (selfIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB) * -d;
    }
    return 0;
  }
};

struct MoverContext {
  PhysicsWorld::Impl& im;
  Body& body;
  btConvexShape* shape;
  MoverFilter filter;
  float skin;
  float cosLimit;
};

struct SweepHit {
  bool hit = false;
  btVector3 normal{0, 0, 0};
  btVector3 point{0, 0, 0};
};

// Moves the capsule centre `p` up to `dist` along unit `dir`, stopping `skin` short of
// whatever is in the way. Returns the distance travelled.
float SweepMove(MoverContext& m, btVector3& p, const btVector3& dir, float dist, SweepHit* out) {
  if (out) *out = SweepHit{};
  if (!(dist > 1e-6f)) return 0.0f;
  btVector3 to = p + dir * (dist + m.skin);
  SweepCallback cb(m.filter, dir);
  btTransform a(btQuaternion::getIdentity(), p), b(btQuaternion::getIdentity(), to);
  m.im.world.convexSweepTest(m.shape, a, b, cb, 0);
  float travel = dist;
  if (cb.hasHit()) {
    travel = std::clamp(float(cb.m_closestHitFraction) * (dist + m.skin) - m.skin, 0.0f, dist);
    if (out) {
      out->hit = true;
      out->normal = cb.normal.fuzzyZero() ? -dir : cb.normal.normalized();
      out->point = cb.point;
    }
  }
  p += dir * travel;
  return travel;
}

void SlideMove(MoverContext& m, btVector3& p, btVector3 motion, uint32_t& flags) {
  const btVector3 original = motion;
  for (int iter = 0; iter < 4; ++iter) {
    float len = float(motion.length());
    if (len < 1e-6f) break;
    btVector3 dir = motion / len;
    SweepHit hit;
    float travel = SweepMove(m, p, dir, len, &hit);
    if (!hit.hit) break;
    btVector3 n = hit.normal;
    if (n.y() < -0.7f) flags |= CollidedAbove;
    if (n.y() < m.cosLimit) {
      flags |= CollidedSides;
      // Too steep to walk: a wall. Slide along it without climbing.
      if (n.y() > 0) {
        n.setY(0);
        if (n.length2() < 1e-8f) break;
        n.normalize();
      }
    }
    btVector3 rest = motion - dir * travel;
    rest -= n * rest.dot(n);
    if (rest.dot(original) <= 0) break;  // no bouncing back into corners
    motion = rest;
  }
}

// The capsule meets the edge of a step with a slanted contact normal; what counts for standing
// is the surface just past that edge, found with a short ray.
bool WalkableUnder(MoverContext& m, const SweepHit& hit, const btVector3& capsuleCentre) {
  if (hit.normal.y() >= m.cosLimit - 1e-4f) return true;
  if (hit.normal.y() <= 0) return false;
  btVector3 out = hit.point - capsuleCentre;
  out.setY(0);
  if (out.length2() > 1e-10f) out.normalize();
  btVector3 from = hit.point + out * 0.01f + btVector3(0, 0.05f, 0), to = from - btVector3(0, 0.1f, 0);
  MoverRay ray(m.filter);
  m.im.world.rayTest(from, to, ray);
  return ray.hasHit() && ray.normal.normalized().y() >= m.cosLimit - 1e-4f;
}

}  // namespace

uint32_t PhysicsWorld::MoveCharacter(CharacterMover* mover, const glm::vec3& motion) {
  Impl& im = *impl_;
  Sync(false);  // moving platforms and teleports first
  Body* b = mover->body_;
  if (!b) return CollidedNone;
  btRigidBody* o = b->object.get();
  // The capsule's size may have changed (crouching).
  auto* cap = static_cast<btCapsuleShape*>(b->shape.get());
  float r = std::max(mover->radius, 0.01f);
  float line = std::max(0.0f, mover->height - 2.0f * r);
  if (std::fabs(float(cap->getRadius()) - r) > 1e-5f || std::fabs(float(cap->getHalfHeight()) * 2.0f - line) > 1e-5f) {
    im.world.removeRigidBody(o);
    b->shape = std::make_unique<btCapsuleShape>(r, line);
    o->setCollisionShape(b->shape.get());
    im.world.addRigidBody(o);
  }
  MoverContext m{im, *b, static_cast<btConvexShape*>(b->shape.get()),
                 MoverFilter{b, Physics::LayerCollisionMask(mover->gameObject->layer), mover->transform},
                 std::max(mover->skinWidth, 1e-4f), std::cos(glm::radians(std::clamp(mover->slopeLimit, 0.0f, 90.0f)))};

  const btVector3 start = ToBt(mover->WorldCenter());
  btVector3 p = start;

  // Out of anything we were pushed into.
  for (int iter = 0; iter < 4; ++iter) {
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), p));
    PenetrationCallback pc(m.filter, o);
    im.world.contactTest(o, pc);
    if (pc.deepest > btScalar(-1e-4) || pc.push.length2() < btScalar(1e-12)) break;
    p += pc.push * 1.01f + pc.push.normalized() * btScalar(1e-4);
  }

  const btVector3 up(0, 1, 0);
  btVector3 side(motion.x, 0, motion.z);
  float rise = std::max(motion.y, 0.0f), fall = std::max(-motion.y, 0.0f);
  float step = (mover->grounded_ && side.length2() > 1e-12f) ? std::max(mover->stepOffset, 0.0f) : 0.0f;

  auto attempt = [&](float stepUp, btVector3& pos, btVector3& groundPoint) {
    uint32_t flags = CollidedNone;
    pos = p;
    // Up by the jump and the step together; a ceiling cuts the step first.
    float climbed = SweepMove(m, pos, up, rise + stepUp, nullptr);
    if (rise > 0 && climbed < rise - 1e-5f) flags |= CollidedAbove;
    float stepUsed = std::clamp(climbed - rise, 0.0f, stepUp);
    SlideMove(m, pos, side, flags);
    SweepHit down;
    float want = fall + stepUsed;
    float went = SweepMove(m, pos, -up, want, &down);
    groundPoint = pos;
    if (down.hit) {
      if (WalkableUnder(m, down, pos)) {
        flags |= CollidedBelow;
        groundPoint = down.point;
      } else {
        // Too steep to stand on: slide down along it.
        flags |= CollidedSides;
        btVector3 rest(0, -(want - went), 0);
        rest -= down.normal * rest.dot(down.normal);
        SlideMove(m, pos, rest, flags);
      }
    }
    return flags;
  };

  btVector3 end, ground;
  uint32_t flags = attempt(step, end, ground);
  const float bottom = float(start.y()) - (line * 0.5f + r);
  bool badStep = !(flags & CollidedBelow) ? end.y() > start.y() + 1e-3f : ground.y() > bottom + step + 1e-3f;
  if (step > 0 && badStep) {
    // The step up led onto something we cannot stand on, or onto something higher than a
    // step: move as if there were no step.
    btVector3 end2, ground2;
    uint32_t flags2 = attempt(0.0f, end2, ground2);
    end = end2;
    flags = flags2;
  }

  // Commit.
  btTransform pose(btQuaternion::getIdentity(), end);
  o->setWorldTransform(pose);
  b->motion.target = pose;
  im.world.updateSingleAabb(o);
  Transform* t = mover->transform;
  glm::vec3 offset = t->TransformPoint(mover->center) - t->Position();
  t->SetPosition(ToGlm(end) - offset);
  b->syncedVersion = t->Version();
  float dt = Time::deltaTime;
  mover->velocity_ = dt > 0.0f ? ToGlm(end - start) / dt : glm::vec3(0.0f);
  mover->grounded_ = (flags & CollidedBelow) != 0;
  mover->flags_ = flags;
  return flags;
}

}  // namespace hw
