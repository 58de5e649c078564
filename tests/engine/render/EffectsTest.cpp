// Particles and the mesh explosion run on scaled frame time with their own seeds; no GL needed.
#include <gtest/gtest.h>

#include "engine/render/MeshExplosion.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"

namespace {

using hw::GameObject;
using hw::ParticleSystem;

// Steps particle systems and mesh explosions through simulated time and checks their counts,
// positions and lifetimes. Activating an object is the moment its particle system takes in its
// preset and seed and starts to play, so tests of those fields build the object inactive, set them
// and then activate it. The other tests change a live system, mostly by stopping it, setting
// fields and calling Play. Time advances through Run, in world steps of a 60th of a second, or
// through Simulate, which moves a single system without the world.
class Effects : public ::testing::Test {
 protected:
  void SetUp() override {
    hw::Time::Reset();
    world.CreateScene("Effects");
  }
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest whole step, since plain truncation could lose one when the
    // float product falls just short. Run(0.4f) makes 24 steps.
    for (int i = 0; i < int(seconds * 60.0f + 0.5f); ++i) world.Step(1.0 / 60.0);
  }
  ParticleSystem* MakeSystem(hw::ParticlePreset preset = hw::ParticlePreset::None, bool active = true) {
    auto* g = GameObject::Create("Fx");
    // The object must be inactive before the component is added, or the system would start before
    // the caller has set its fields.
    if (!active) g->SetActive(false);
    auto* ps = g->AddComponent<ParticleSystem>();
    if (preset != hw::ParticlePreset::None) ps->ApplyPreset(preset);
    return ps;
  }
  hw::World world;
};

TEST_F(Effects, ANonLoopingBurstPlaysUntilItsLastParticleDies) {
  ParticleSystem* ps = MakeSystem();
  ps->loop = false;
  ps->duration = 0.2f;
  ps->emissionRate = 0.0f;
  ps->burstCount = 30;
  ps->lifetime = {0.5f, 1.0f};
  // Clears whatever the system emitted on creation, so the 30 particles counted below come from
  // this burst alone.
  ps->Stop(true);
  ps->Play();
  EXPECT_TRUE(ps->IsPlaying());
  EXPECT_EQ(ps->ParticleCount(), 30);
  // At 0.4 s the 0.2 s duration is over, but the shortest life is 0.5 s, so emission has ended
  // while the whole burst is still alive.
  Run(0.4f);
  EXPECT_FALSE(ps->IsEmitting());
  EXPECT_TRUE(ps->IsPlaying()) << "particles still alive";
  // This brings the total to 1.1 s, past the longest life of 1 s.
  Run(0.7f);
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_FALSE(ps->IsPlaying());
  ps->Play();  // "played unless already playing" can start it again
  EXPECT_TRUE(ps->IsPlaying());
}

TEST_F(Effects, EmissionFollowsTheRateAndStopsAtTheCap) {
  ParticleSystem* ps = MakeSystem();
  ps->Stop(true);
  ps->emissionRate = 30.0f;
  ps->lifetime = {10.0f, 10.0f};
  ps->maxParticles = 1000;
  ps->Play();
  Run(1.0f);
  // Particles live 10 s, so none die during the test and the count is simply rate times time. The
  // tolerance of one allows for a particle due right at the end.
  EXPECT_NEAR(ps->ParticleCount(), 30, 1);
  // Another second at this rate would make about 60, so the count can stop at 40 only because of
  // the cap.
  ps->maxParticles = 40;
  Run(1.0f);
  EXPECT_EQ(ps->ParticleCount(), 40);
  // timeScale is static and outlives this test's world, which is why SetUp resets Time before the
  // next test.
  hw::Time::timeScale = 0.0f;  // the pause menu freezes effects too
  int frozen = ps->ParticleCount();
  glm::vec3 where = ps->Particles()[0].position;
  Run(0.5f);
  EXPECT_EQ(ps->ParticleCount(), frozen);
  EXPECT_EQ(ps->Particles()[0].position, where);
}

TEST_F(Effects, ParticlesAgeMoveAndFade) {
  ParticleSystem* ps = MakeSystem();
  ps->Stop(true);
  // Particles leave along the object's +Z, which this pitch turns to +Y. With no cone, radius or
  // gravity, the path is a straight line from the origin.
  ps->transform->SetEulerAngles({-90, 0, 0});  // pointing up
  ps->coneAngle = 0.0f;
  ps->radius = 0.0f;
  ps->speed = {2.0f, 2.0f};
  ps->lifetime = {1.0f, 1.0f};
  ps->startColor = {1, 1, 1, 1};
  ps->endColor = {1, 1, 1, 0};
  ps->emissionRate = 0.0f;
  ps->burstCount = 1;
  ps->gravity = 0.0f;
  ps->Play();
  // Half of the 1 s life passes: 2 m/s gives a height of 1 m, and alpha is halfway from 1 to 0.
  ps->Simulate(0.5f);
  ASSERT_EQ(ps->ParticleCount(), 1);
  const auto& p = ps->Particles()[0];
  EXPECT_NEAR(p.position.y, 1.0f, 1e-3f);
  EXPECT_NEAR(p.color.a, 0.5f, 1e-3f);
}

TEST_F(Effects, SameSeedSameParticles) {
  auto run = [&](uint32_t seed) {
    ParticleSystem* ps = MakeSystem(hw::ParticlePreset::None, false);
    ps->preset = hw::ParticlePreset::Sparks;
    ps->seed = seed;  // read on creation, like every authored field
    ps->gameObject->SetActive(true);
    for (int i = 0; i < 20; ++i) ps->Simulate(1.0f / 60.0f);
    // Positions are copied out because the system is destroyed before the runs are compared.
    std::vector<glm::vec3> out;
    for (auto& p : ps->Particles()) out.push_back(p.position);
    GameObject::Destroy(ps->gameObject);
    return out;
  };
  auto a = run(5), b = run(5), c = run(6);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST_F(Effects, ActivatingTheObjectPlaysItAndHidingItClears) {
  ParticleSystem* smoke = MakeSystem(hw::ParticlePreset::None, false);
  smoke->ApplyPreset(hw::ParticlePreset::Smoke);
  EXPECT_FALSE(smoke->IsPlaying());
  smoke->gameObject->SetActive(true);
  EXPECT_TRUE(smoke->IsPlaying());
  Run(0.5f);
  EXPECT_GT(smoke->ParticleCount(), 0);
  // No step follows, so the particles have to be cleared during the deactivation itself.
  smoke->gameObject->SetActive(false);
  EXPECT_FALSE(smoke->IsPlaying());
  EXPECT_EQ(smoke->ParticleCount(), 0);
}

TEST_F(Effects, AnAuthoredPresetKeepsTheFieldsTunedAwayFromDefaults) {
  auto* g = GameObject::Create("Smoke");
  g->SetActive(false);  // created later, as a scene file's object would be bound first
  auto* ps = g->AddComponent<ParticleSystem>();
  ps->preset = hw::ParticlePreset::Explosion;
  ps->burstCount = 7;
  // The preset is applied here. burstCount no longer has its default value and is kept, while loop
  // and blend were left alone and take the preset's values. The burst also goes off during this
  // call, so 7 particles exist before any step.
  g->SetActive(true);
  EXPECT_EQ(ps->burstCount, 7) << "authored";
  EXPECT_FALSE(ps->loop) << "from the preset";
  EXPECT_EQ(ps->blend, hw::ParticleBlend::Additive) << "from the preset";
  EXPECT_EQ(ps->ParticleCount(), 7);
}

TEST_F(Effects, MeshExplosionThrowsPiecesApartAndTheyFadeAway) {
  auto* boiler = GameObject::Create("Boiler");
  boiler->transform->SetPosition({0, 1, 0});
  auto* body = boiler->AddComponent<hw::MeshRenderer>();
  body->SetPrimitive(hw::PrimitiveShape::Cylinder, {1, 2, 1});
  // Taken before the explosion, as the figure the pieces' triangles must add up to.
  const size_t triangles = body->GetMesh()->TriangleCount();
  auto* fx = boiler->AddComponent<hw::MeshExplosion>();
  fx->piecesPerMesh = 8;
  fx->fadeTime = 2.0f;
  fx->Explode();
  EXPECT_TRUE(fx->Exploded());
  ASSERT_GT(fx->PieceCount(), 1);
  EXPECT_LE(fx->PieceCount(), 8);
  EXPECT_FALSE(body->Enabled()) << "the whole mesh is replaced by its pieces";
  size_t pieceTriangles = 0;
  std::vector<glm::vec3> start;
  for (int i = 0; i < fx->PieceCount(); ++i) {
    auto* r = fx->Piece(i)->GetComponent<hw::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    pieceTriangles += r->GetMesh()->TriangleCount();
    start.push_back(fx->Piece(i)->transform->Position());
  }
  EXPECT_EQ(pieceTriangles, triangles) << "every triangle goes into exactly one piece";

  Run(0.3f);
  glm::vec3 centre(0, 1, 0);
  for (int i = 0; i < fx->PieceCount(); ++i) {
    glm::vec3 now = fx->Piece(i)->transform->Position();
    // The boiler stands on the vertical axis through the origin, so the length of (x, z) is the
    // distance outwards. Height is left out because the pieces also rise and fall.
    EXPECT_GT(glm::length(glm::vec2(now.x, now.z)), glm::length(glm::vec2(start[size_t(i)].x, start[size_t(i)].z)))
        << "piece " << i << " flies outwards";
  }
  // 1.8 s in total, still within the 2 s fade, so the pieces exist to be checked. The boiler is 2
  // m high and centred at y = 1, which puts its floor at y = 0.
  Run(1.5f);
  for (int i = 0; i < fx->PieceCount(); ++i)
    EXPECT_GE(fx->Piece(i)->transform->Position().y, -0.01f) << "pieces land on the floor the boiler stood on";
  // 2.2 s in total, past the fade time.
  Run(0.4f);
  EXPECT_FALSE(fx->Running());
  fx->Explode();  // once only
  EXPECT_EQ(fx->PieceCount(), 0);
  // Destroyed objects go at the end of a frame, so one more step is needed before the children are
  // counted.
  world.Step(1.0 / 60.0);
  EXPECT_EQ(boiler->transform->ChildCount(), 0) << "the pieces are destroyed";
}

TEST_F(Effects, MeshExplosionMakesOnePiecePerRendererOfAGroup) {
  auto* root = GameObject::Create("Lattice");
  std::vector<hw::MeshRenderer*> parts;
  for (int i = 0; i < 3; ++i) {
    auto* g = GameObject::Create("Bar", root->transform);
    g->transform->SetLocalPosition({float(i), 0.5f, 0});
    auto* r = g->AddComponent<hw::MeshRenderer>();
    r->SetPrimitive(hw::PrimitiveShape::Box, {0.1f, 1, 0.1f});
    parts.push_back(r);
  }
  parts[2]->SetEnabled(false);  // hidden parts stay out of it
  auto* fx = root->AddComponent<hw::MeshExplosion>();
  fx->Explode();
  // Three bars less the disabled one. The root has no renderer of its own and adds no piece.
  EXPECT_EQ(fx->PieceCount(), 2);
  auto pieceMaterial = fx->Piece(0)->GetComponent<hw::MeshRenderer>()->material;
  EXPECT_EQ(pieceMaterial->color, parts[0]->material->color) << "pieces look like their part";
  // Read before any step, so the first piece is still exactly where its bar was.
  glm::vec3 p0 = fx->Piece(0)->transform->Position();
  EXPECT_NEAR(p0.x, 0.0f, 1e-4f);
  EXPECT_NEAR(p0.y, 0.5f, 1e-4f);
  root->SetActive(false);  // the owner hiding its object ends the effect
  EXPECT_FALSE(fx->Running());
}

// The exploded object destroyed, its scene unloaded, or a piece taken away by other code while
// the pieces fly: nothing is left behind and nothing freed is touched (the sanitizer build).
TEST_F(Effects, MeshExplosionSurvivesItsObjectPiecesAndSceneGoing) {
  auto make = [](const char* name) {
    auto* g = GameObject::Create(name);
    g->AddComponent<hw::MeshRenderer>()->SetPrimitive(hw::PrimitiveShape::Box, {1, 1, 1});
    auto* fx = g->AddComponent<hw::MeshExplosion>();
    fx->Explode();
    return fx;
  };
  hw::MeshExplosion* a = make("A");
  hw::MeshExplosion* b = make("B");
  ASSERT_GT(b->PieceCount(), 1);
  const int pieces = b->PieceCount();
  Run(0.1f);
  GameObject::Destroy(a->gameObject);
  // The explosion holds on to its pieces, so it has to notice one being destroyed from outside and
  // drop it from its count while the rest fly on.
  GameObject::Destroy(b->Piece(0));
  Run(0.2f);
  EXPECT_EQ(b->PieceCount(), pieces - 1) << "the destroyed piece is let go";
  EXPECT_TRUE(b->Running());
  // b is still running here, so the scene goes with pieces in flight, and the step after it would
  // reach any that were kept.
  world.UnloadScene(*world.ActiveScene());
  world.Step(1.0 / 60.0);
}

}  // namespace
