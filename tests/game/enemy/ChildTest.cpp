// A rescued child: switched on it follows its target; switched off it stands, at rest and
// unpushable, however it was walking.
#include "EnemyFixture.h"

#include "engine/navigation/FollowController.h"
#include "engine/physics/Rigidbody.h"
#include "game/car/Child_AI_Controller.h"

namespace hwtest {
namespace {

class ChildTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    Floor();
    Bake();
    target = hw::GameObject::Create("Player")->transform;
    target->SetPosition({0, 0, 8});
  }
  // Built as children.scene builds one; `canMove` as authored.
  Child_AI_Controller* Child(bool canMove) {
    hw::GameObject* g = hw::GameObject::Create("Child");
    g->transform->SetPosition({0, 0, -8});
    auto* rb = g->AddComponent<hw::Rigidbody>();
    rb->isKinematic = true;
    rb->useGravity = false;
    auto* a = g->AddComponent<hw::NavMeshAgent>();
    a->radius = 0.25f;
    a->stoppingDistance = 1.2f;
    a->updatePosition = false;
    a->updateRotation = false;
    g->AddComponent<hw::LocomotionDriver>()->figureScale = 0.7f;
    g->AddComponent<hw::FollowController>();
    g->AddComponent<hw::Animator>();
    auto* c = g->AddComponent<Child_AI_Controller>();
    c->target = target;
    c->agentSpeed = 1.0f;
    c->canMove = canMove;
    return c;
  }
  static void ExpectOff(Child_AI_Controller* c) {
    hw::FollowController* f = c->followController;
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(c->CanMove());
    EXPECT_FALSE(f->Enabled());
    EXPECT_EQ(f->target, nullptr);
    EXPECT_FALSE(f->Agent()->Enabled());
    EXPECT_EQ(f->Agent()->speed, 0.0f);
    EXPECT_FALSE(f->Driver()->Enabled());
    EXPECT_TRUE(c->GetComponent<hw::Rigidbody>()->IsKinematic());
    // (The animator's floats at rest are checked on the real figure: children_follow.hws.)
  }
  hw::Transform* target = nullptr;
};

TEST_F(ChildTest, AuthoredStillItIsOffInEveryPartAndStaysPut) {
  Child_AI_Controller* c = Child(false);
  Frames(1);
  ExpectOff(c);
  Seconds(2);
  EXPECT_LT(glm::distance(c->transform->Position(), glm::vec3(0, 0, -8)), 1e-4f);
}

TEST_F(ChildTest, SwitchedOnItFollowsItsTargetAtItsSpeedAndSwitchedOffItStopsAtOnce) {
  Child_AI_Controller* c = Child(false);
  Frames(1);
  c->CanMove(true);
  hw::FollowController* f = c->followController;
  EXPECT_TRUE(f->Enabled());
  EXPECT_TRUE(f->Agent()->Enabled());
  EXPECT_TRUE(f->Driver()->Enabled());
  EXPECT_FALSE(c->GetComponent<hw::Rigidbody>()->IsKinematic());
  Frames(1);
  EXPECT_EQ(f->target, target) << "the child's own target, given on its first frame allowed to move";
  EXPECT_EQ(f->Agent()->speed, 1.0f);
  Seconds(3);
  EXPECT_GT(f->Driver()->ForwardAmount(), 0.3f) << "walking";
  c->CanMove(false);
  ExpectOff(c);
  const glm::vec3 stood = c->transform->Position();
  EXPECT_GT(stood.z, -6.0f) << "it had walked some way";
  Seconds(2);
  EXPECT_LT(glm::distance(c->transform->Position(), stood), 1e-4f);
  // On again, it goes on to its target and waits at its stopping distance.
  c->CanMove(true);
  Seconds(15);
  const float d = glm::distance(c->transform->Position(), target->Position());
  EXPECT_LE(d, 1.2f + 0.3f);
  EXPECT_GE(d, 0.9f);
}

}  // namespace
}  // namespace hwtest
