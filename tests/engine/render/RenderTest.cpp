// Offscreen frames through EGL: what is drawn, where, and what switching things off does.
#include <gtest/gtest.h>


#include <cstdio>
#include <filesystem>

#include "RenderTestUtil.h"
#include "engine/render/Draw2D.h"
#include "engine/render/Picture.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/SceneManager.h"
#include "engine/system/DebugDraw.h"
#include "support/LogCapture.h"

namespace {

using hw::LightType;
using hw::test::RenderFixture;

class Render : public RenderFixture {};

TEST_F(Render, LitBoxAppearsWhereTheCameraProjectsIt) {
  hw::RenderSettings::ambientColor = {0.05f, 0.05f, 0.05f};
  hw::Camera* cam = MakeCamera({0, 1, -6}, {8, 0, 0});
  hw::MeshRenderer* box = MakeBox({1.5f, 0.5f, 0}, {0.9f, 0.6f, 0.3f, 1});
  MakeLight(LightType::Point, {0, 3, -3}, 2.0f, 15.0f);
  Frame();

  // The frame has 320 x 240 = 76800 pixels, so 500 is a low bar that rules out a blank frame
  // without fixing the box's size.
  EXPECT_GT(CountNotBackground(), 500) << "blank frame";
  glm::vec3 centre = cam->WorldToScreenPoint(box->transform->Position());
  EXPECT_GT(centre.x, kW / 2.0f) << "a box at +X is on the right";
  glm::vec3 c = At(centre);
  EXPECT_GT(c.r, 0.2f);
  // The light and the ambient are left without a tint here, so red over blue can be put down to
  // the box's colour of 0.9 against 0.3.
  EXPECT_GT(c.r, c.b) << "its own orange colour";
  // Just outside its projected corners there is only background.
  hw::Bounds b = box->WorldBounds();
  // Starts beyond any screen coordinate expected here, so the first corner replaces both.
  float minX = 1e9f, maxX = -1e9f;
  // The three low bits of `i` pick max or min for x, y and z: i = 5, binary 101, is max.x, min.y,
  // max.z. All eight are needed because under perspective any of them can be the outermost on
  // screen.
  for (int i = 0; i < 8; ++i) {
    glm::vec3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
    glm::vec3 s = cam->WorldToScreenPoint(corner);
    minX = std::min(minX, s.x);
    maxX = std::max(maxX, s.x);
  }
  // Three pixels of margin absorb rounding at the silhouette. Comparing with exact black works
  // because MakeCamera clears to black.
  EXPECT_EQ(At(minX - 3, centre.y), glm::vec3(0)) << "left of the box";
  EXPECT_EQ(At(maxX + 3, centre.y), glm::vec3(0)) << "right of the box";
  EXPECT_NE(At(minX + 3, centre.y), glm::vec3(0)) << "inside its left edge";
  EXPECT_NE(At(maxX - 3, centre.y), glm::vec3(0)) << "inside its right edge";
}

TEST_F(Render, SwitchingThingsOffHidesOrDarkensThem) {
  hw::RenderSettings::ambientColor = {0.02f, 0.02f, 0.02f};
  hw::Camera* cam = MakeCamera();
  hw::MeshRenderer* box = MakeBox({0, 0, 0});
  hw::Light* lamp = MakeLight(LightType::Point, {0, 0, -2.5f}, 1.5f, 8.0f);
  // The centre of the box's front face at z = -0.5, which looks towards both the camera and the
  // lamp.
  glm::vec3 p = cam->WorldToScreenPoint({0, 0, -0.5f});
  Frame();
  // The reference for the rest of the test: `dark` is judged against it, and the last check must
  // come back to it.
  float lit = Brightness(p);
  ASSERT_GT(lit, 0.3f);

  lamp->SetEnabled(false);
  Frame();
  float dark = Brightness(p);
  EXPECT_LT(dark, lit * 0.3f) << "light off";
  EXPECT_GT(dark, 0.0f) << "the ambient light still shows it";

  lamp->SetEnabled(true);
  lamp->gameObject->SetActive(false);
  Frame();
  // Hiding the object must have the same effect as disabling the component. The value is compared
  // with `dark`, not with zero, because the ambient light remains.
  EXPECT_NEAR(Brightness(p), dark, 0.02f) << "light's object hidden";
  lamp->gameObject->SetActive(true);

  box->SetEnabled(false);
  Frame();
  // Zero means the whole frame has one colour, the top-left pixel's, so not a trace of the box is
  // left.
  EXPECT_EQ(CountNotBackground(), 0) << "renderer off";
  box->SetEnabled(true);

  // The renderer itself is on again by now, so the material's switch alone has to hide the box.
  box->material->SetEnabled(false);
  Frame();
  EXPECT_EQ(CountNotBackground(), 0) << "material off";
  box->material->SetEnabled(true);

  // With no camera nothing is drawn, and the picture from earlier frames must not linger. The
  // count shows that the frame is uniform, not which colour it has.
  cam->SetEnabled(false);
  Frame();
  EXPECT_EQ(CountNotBackground(), 0) << "no camera on";
  cam->SetEnabled(true);
  Frame();
  // Had any of the switches left something behind, the brightness would not return to the first
  // frame's value.
  EXPECT_NEAR(Brightness(p), lit, 0.02f) << "all back on";
}

TEST_F(Render, SunSpotAndAmbientLightTheScene) {
  hw::Camera* cam = MakeCamera({0, 0, -5});
  // A wall 0.2 thick has its front at z = -0.1, which is the depth the probes below use.
  MakeBox({0, 0, 0}, {1, 1, 1, 1}, {3, 3, 0.2f});
  glm::vec3 p = cam->WorldToScreenPoint({0, 0, -0.1f});
  hw::RenderSettings::ambientColor = {0, 0, 0};
  Frame();
  EXPECT_EQ(At(p), glm::vec3(0)) << "no light at all";

  hw::RenderSettings::ambientColor = {0.0f, 0.5f, 0.0f};
  Frame();
  // A white wall shows the ambient colour unchanged, so green must read 0.5 and red stay near 0.
  EXPECT_NEAR(At(p).g, 0.5f, 0.03f) << "ambient colour";
  EXPECT_LT(At(p).r, 0.02f);
  hw::RenderSettings::ambientColor = {0, 0, 0};

  hw::Light* sun = MakeLight(LightType::Directional, {0, 10, 0});
  sun->transform->SetEulerAngles({0, 0, 0});  // shining along +Z, onto the wall's front
  sun->color = {1, 0, 0, 1};
  Frame();
  EXPECT_GT(At(p).r, 0.9f) << "sun facing the wall";
  // Half a turn about y makes it shine along -Z, onto the face the camera cannot see.
  sun->transform->SetEulerAngles({0, 180, 0});  // from behind
  Frame();
  EXPECT_LT(At(p).r, 0.02f) << "sun behind the wall";
  // Leaves the spot as the sole light for the checks that follow; the ambient light is already
  // black.
  sun->SetEnabled(false);

  // A narrow spot aimed at the centre lights the centre, not the edge.
  hw::Light* spot = MakeLight(LightType::Spot, {0, 0, -3}, 3.0f, 10.0f);
  spot->spotAngle = 20.0f;
  Frame();
  // This point is 1.84 units off the spot's axis on a wall 2.9 units away, about 32 degrees. It is
  // therefore outside the cone whether the angle of 20 is measured across the whole cone or from
  // its axis.
  glm::vec3 edge = cam->WorldToScreenPoint({1.3f, 1.3f, -0.1f});
  EXPECT_GT(Brightness(p), 0.3f) << "inside the cone";
  EXPECT_LT(Brightness(edge), 0.02f) << "outside the cone";
  // Same position and strength, turned round: the wall is still in range, so the direction alone
  // must darken it.
  spot->transform->SetEulerAngles({0, 180, 0});
  Frame();
  EXPECT_LT(Brightness(p), 0.02f) << "a spot aimed away";
}

// The time of day tints the three-colour ambient: faces up take the sky colour, faces to the
// side the equator's, faces down the ground's; the intensity scales all three.
TEST_F(Render, TrilightAmbientFollowsWhichWayASurfaceFaces) {
  hw::RenderSettings::ambientMode = hw::AmbientMode::Trilight;
  hw::RenderSettings::ambientSkyColor = {0.6f, 0, 0};
  hw::RenderSettings::ambientEquatorColor = {0, 0.6f, 0};
  hw::RenderSettings::ambientGroundColor = {0, 0, 0.6f};
  hw::Camera* cam = MakeCamera({0, 0, -5});
  // Two units on a side and centred on the origin, so a camera 5 units out along an axis has one
  // face filling the middle of its view.
  MakeBox({0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2});
  struct View {
    glm::vec3 pos, euler, colour;
  };
  // One pure channel for each ambient colour, so a mix-up between the three shows as the wrong
  // channel and not as a wrong shade.
  const View views[] = {
      {{0, 0, -5}, {0, 0, 0}, {0, 0.6f, 0}},    // the front face: equator
      {{0, 5, 0}, {90, 0, 0}, {0.6f, 0, 0}},    // the top, from above: sky
      {{0, -5, 0}, {-90, 0, 0}, {0, 0, 0.6f}},  // the bottom, from below: ground
  };
  for (const View& v : views) {
    cam->transform->SetPosition(v.pos);
    cam->transform->SetEulerAngles(v.euler);
    Frame();
    glm::vec3 c = At(kW / 2.0f, kH / 2.0f);
    // The pitch in the message tells the views apart: 0 is the front, 90 the top, -90 the bottom.
    EXPECT_NEAR(c.r, v.colour.r, 0.03f) << v.euler.x;
    EXPECT_NEAR(c.g, v.colour.g, 0.03f) << v.euler.x;
    EXPECT_NEAR(c.b, v.colour.b, 0.03f) << v.euler.x;
  }
  hw::RenderSettings::ambientIntensity = 0.5f;
  Frame();
  // The camera is still where the loop's last view put it, under the box, so the ground's blue is
  // what shows: 0.6 x 0.5 = 0.3.
  EXPECT_NEAR(At(kW / 2.0f, kH / 2.0f).b, 0.3f, 0.03f);
  hw::RenderSettings::ambientMode = hw::AmbientMode::Flat;
  hw::RenderSettings::ambientColor = {0.4f, 0.4f, 0.4f};
  Frame();
  // The intensity of 0.5 still applies after the switch of mode: 0.4 x 0.5 = 0.2, and the three
  // direction colours no longer matter.
  EXPECT_NEAR(At(kW / 2.0f, kH / 2.0f).b, 0.2f, 0.03f) << "flat: one colour, the same intensity";
}

TEST_F(Render, FogBlendsFarThingsIntoTheFogColour) {
  hw::RenderSettings::ambientColor = {1, 1, 1};
  hw::Camera* cam = MakeCamera({0, 0, 0});
  // Both boxes are black, so without fog they would stay black under the white ambient light, and
  // the blue they show measures the fog alone.
  auto* nearBox = MakeBox({-1, 0, 4}, {0, 0, 0, 1});
  // Set to the other side in x, so the near box does not cover the far one's probe, and made
  // larger to stay easy to hit at 40 units.
  auto* farBox = MakeBox({1, 0, 40}, {0, 0, 0, 1}, {8, 8, 1});
  hw::RenderSettings::fogEnabled = true;
  hw::RenderSettings::fogMode = hw::FogMode::Linear;
  hw::RenderSettings::fogColor = {0, 0, 1};
  hw::RenderSettings::fogStart = 5.0f;
  hw::RenderSettings::fogEnd = 30.0f;
  Frame();
  // The near face is 3.5 units away, before the fog starts at 5, so no blue is added. The far face
  // at 39.5 is past the end at 30 and is all fog.
  EXPECT_LT(At(cam->WorldToScreenPoint(nearBox->transform->Position() - glm::vec3(0, 0, 0.5f))).b, 0.05f);
  EXPECT_GT(At(cam->WorldToScreenPoint(farBox->transform->Position() - glm::vec3(0, 0, 0.5f))).b, 0.95f);
}

TEST_F(Render, StaticRenderersBatchIntoFewDrawsAndStillSwitchOff) {
  hw::RenderSettings::ambientColor = {1, 1, 1};
  hw::Camera* cam = MakeCamera({0, 8, -16}, {25, 0, 0});
  // One material object shared by all the boxes, so nothing in their look keeps them from being
  // drawn together.
  auto shared = hw::Material::Create({0.8f, 0.8f, 0.8f, 1});
  std::vector<hw::MeshRenderer*> boxes;
  for (int x = 0; x < 10; ++x)
    for (int z = 0; z < 10; ++z) {
      auto* g = hw::GameObject::Create("Static");
      g->transform->SetPosition({float(x - 5) * 1.5f, 0, float(z) * 1.5f});
      auto* r = g->AddComponent<hw::MeshRenderer>();
      r->SetPrimitive(hw::PrimitiveShape::Box, {1, 1, 1});
      r->material = shared;
      r->isStatic = true;
      // Filled column by column, so the box at (x, z) has index x * 10 + z; the indices used below
      // rely on this.
      boxes.push_back(r);
    }
  Frame();
  const int unbatchedDraws = renderer->Stats().drawCalls;
  const int unbatchedTriangles = renderer->Stats().triangles;
  // A copy, because the next Frame overwrites `pixels`.
  const std::vector<uint8_t> before = pixels;
  // Not batched yet, they are merged every frame with the other renderers of their look.
  EXPECT_LE(unbatchedDraws, 2);

  // From here on the static boxes are drawn from prepared batches; the triangle count must match
  // the earlier frame, so none is lost or drawn twice.
  renderer->RebuildStaticBatches();
  Frame();
  EXPECT_LE(renderer->Stats().drawCalls, 2);
  EXPECT_EQ(renderer->Stats().triangles, unbatchedTriangles);
  int changed = 0;
  for (size_t i = 0; i < pixels.size(); ++i) changed += pixels[i] != before[i];
  // `changed` counts bytes, not pixels: 320 x 240 x 4 = 307200 bytes, of which fewer than 1536,
  // half a percent, may differ. That leaves room for rounding along edges.
  EXPECT_LT(changed, int(pixels.size() / 200)) << "batching must not change the picture";

  // 59 is x = 5, z = 9, which puts the box at (0, 0, 13.5), in the middle of the view.
  hw::MeshRenderer* victim = boxes[59];  // the back row: nothing behind it
  // Half a unit above its position is the centre of its top face, which the camera looks down on.
  glm::vec3 p = cam->WorldToScreenPoint(victim->transform->Position() + glm::vec3(0, 0.5f, 0));
  ASSERT_NE(At(p), glm::vec3(0));
  victim->SetEnabled(false);  // distance culling switches batched renderers off
  Frame();
  EXPECT_EQ(At(p), glm::vec3(0)) << "a switched-off batched box is gone";
  // A box has six faces of two triangles each, so exactly one box is missing.
  EXPECT_EQ(renderer->Stats().triangles, unbatchedTriangles - 12);
  EXPECT_LE(renderer->Stats().drawCalls, 2) << "still one multi-draw";

  victim->SetEnabled(true);
  victim->SetColor({1, 0, 0, 1});  // its own material now: it leaves the batch
  Frame();
  EXPECT_GT(At(p).r, 0.9f);
  EXPECT_LT(At(p).g, 0.1f);
  // The total is back to the full count: the recoloured box is drawn on its own, and its old copy
  // in the batch must not be drawn as well.
  EXPECT_EQ(renderer->Stats().triangles, unbatchedTriangles);

  hw::GameObject::Destroy(boxes[0]->gameObject);
  Frame();  // it goes at the end of this frame
  Frame();
  EXPECT_EQ(renderer->Stats().triangles, unbatchedTriangles - 12) << "a destroyed batched box is gone";
}

// The sun's shadow map is kept from frame to frame; it must still follow a caster that moves,
// a batched one switched off, and the sun turning.
TEST_F(Render, AKeptShadowMapFollowsMovingCastersAndTheSun) {
  // Enough that shaded ground is dim but not black. The checks want below 0.4 in shadow and above
  // 0.7 in the sun, so a half-lit value between them satisfies neither.
  hw::RenderSettings::ambientColor = {0.2f, 0.2f, 0.2f};
  hw::Camera* cam = MakeCamera({0, 8, -10});
  cam->transform->LookAt({0, 0, 0});
  auto shared = hw::Material::Create({1, 1, 1, 1});
  auto makeStatic = [&](glm::vec3 pos, glm::vec3 size) {
    auto* g = hw::GameObject::Create("Static");
    g->transform->SetPosition(pos);
    auto* r = g->AddComponent<hw::MeshRenderer>();
    r->SetPrimitive(hw::PrimitiveShape::Box, size);
    r->material = shared;
    r->isStatic = true;
    return r;
  };
  makeStatic({-3, 0, 0}, {6, 0.2f, 8});  // the ground, its top at 0.1
  makeStatic({3, 0, 0}, {6, 0.2f, 8});
  // Its underside is at y = 1, clear of the ground, so its shadow falls on the slabs below. Being
  // static, it goes into the batch.
  hw::MeshRenderer* pillar = makeStatic({0, 1.5f, 2.5f}, {1, 1, 1});
  // Not marked static, unlike the pillar, so the two take the two different routes into the shadow
  // map.
  hw::MeshRenderer* mover = MakeBox({-2, 1.5f, 0});
  hw::Light* sun = MakeLight(LightType::Directional, {0, 10, 0});
  sun->transform->SetEulerAngles({90, 0, 0});  // straight down
  sun->shadows = true;
  // Must follow the placing of the static boxes, as the batches are built from those that exist at
  // this point.
  renderer->RebuildStaticBatches();
  // Reads the pixels of the latest Frame, so a new Frame has to come between a change and its
  // check.
  auto ground = [&](float x, float z) { return Brightness(cam->WorldToScreenPoint({x, 0.1f, z})); };
  struct Expect {
    const char* what;
    float x, z;
    bool shaded;
  };
  auto check = [&](std::initializer_list<Expect> cases) {
    for (const Expect& e : cases) {
      if (e.shaded)
        EXPECT_LT(ground(e.x, e.z), 0.4f) << e.what;
      else
        EXPECT_GT(ground(e.x, e.z), 0.7f) << e.what;
    }
  };
  Frame();
  Frame();  // the second frame draws from the kept map
  check({{"under the moving box", -2, 0, true}, {"open ground", 2, 0, false}, {"under the pillar", 0, 2.5f, true}});

  // Nothing tells the renderer about the move; it has to notice that the kept map is out of date.
  // Both the old and the new place are checked, so a leftover shadow fails as well as a missing
  // one.
  mover->transform->SetPosition({2, 1.5f, 0});
  Frame();
  check({{"where the box was", -2, 0, false}, {"where it went", 2, 0, true}, {"the pillar's shadow stays", 0, 2.5f, true}});

  // Switched off without rebuilding the batches, so the caster must drop out of the batch's shadow
  // by itself.
  pillar->SetEnabled(false);
  Frame();
  check({{"a switched-off pillar casts none", 0, 2.5f, false}, {"the box's stays", 2, 0, true}});

  sun->transform->SetEulerAngles({45, 180, 0});  // slanting towards the camera: the shadow falls before the box
  Frame();
  // At 45 degrees a shadow shifts by its caster's height above the ground. The box spans y 1 to 2
  // over ground at 0.1, so its shadow runs from z = 0.5 - 0.9 = -0.4 to z = -0.5 - 1.9 = -2.4: 0.3
  // is sunlit and -1.4 lies in the middle of the shadow.
  check({{"under the box, now in the sun", 2, 0.3f, false}, {"before the box", 2, -1.4f, true}});
}

TEST_F(Render, CamerasDrawByDepthIntoTheirRects) {
  hw::RenderSettings::ambientColor = {1, 1, 1};
  hw::Camera* main = MakeCamera({0, 0, -5});
  // Each camera clears to its own colour, so a background pixel tells which of them drew it last.
  main->backgroundColor = {0, 0, 1, 1};
  MakeBox({0, 0, 0}, {1, 0, 0, 1});
  auto* g = hw::GameObject::Create("SecondCamera");
  g->transform->SetPosition({0, 0, -5});
  auto* second = g->AddComponent<hw::Camera>();
  second->backgroundColor = {0, 1, 0, 1};
  second->rect = {0, 0, 0.25f, 0.25f};  // a top-left inset
  second->depth = 1;
  Frame();
  EXPECT_EQ(At(kW - 2, kH - 2), glm::vec3(0, 0, 1)) << "main camera's background";
  EXPECT_EQ(At(2, 2), glm::vec3(0, 1, 0)) << "inset camera drawn over it";
  // A quarter of 320 x 240 is an inset of 80 x 60, whose centre is pixel (40, 30). The box shows
  // there because the second camera stands where the main one does.
  EXPECT_EQ(At(kW * 0.125f, kH * 0.125f), glm::vec3(1, 0, 0)) << "the box in the inset's centre";
  second->depth = -1;  // now drawn first, then covered
  Frame();
  // The main camera now comes second and covers the full window, so its blue background replaces
  // the inset.
  EXPECT_EQ(At(2, 2), glm::vec3(0, 0, 1));
}

TEST_F(Render, CameraCanDrawIntoATextureShownThroughDraw2D) {
  hw::RenderSettings::ambientColor = {1, 1, 1};
  hw::Camera* main = MakeCamera({0, 0, -5});
  // With the box hidden from the main camera, yellow in the window can come only from the texture.
  main->cullingMask = 0;  // sees nothing but its background
  // Spans y 0 to 1.6, wholly above the camera's axis, so a picture turned upside down would swap
  // the two probes below.
  MakeBox({0, 0.8f, 0}, {1, 1, 0, 1}, {2, 1.6f, 1});
  auto* g = hw::GameObject::Create("Peephole");
  g->transform->SetPosition({0, 0, -5});
  auto* tc = g->AddComponent<hw::Camera>();
  tc->targetTexture = std::make_shared<hw::RenderTexture>(64, 64);
  tc->backgroundColor = {0, 0, 0, 1};
  Frame();  // the texture exists after its first frame
  ASSERT_NE(tc->targetTexture->textureId, 0u);
  EXPECT_EQ(hw::Draw2D::TextureSize(tc->targetTexture->textureId), glm::ivec2(64, 64));
  // Queued now and drawn by the next Frame. It stretches the 64 x 64 texture over 160 x 160
  // pixels, so the texture's middle row lands at y = 80, between the probes at 60 and 130.
  hw::Draw2D::Rect(tc->targetTexture->textureId, {0, 0}, {160, 160}, {1, 1, 1, 1});
  Frame();
  // The box sits above the texture camera's centre, so it shows in the upper half, upright.
  EXPECT_EQ(At(80, 60), glm::vec3(1, 1, 0)) << "upper half shows the box";
  EXPECT_EQ(At(80, 130), glm::vec3(0, 0, 0)) << "lower half is the texture's background";
  EXPECT_EQ(At(250, 100), glm::vec3(main->backgroundColor)) << "outside the quad";
}

TEST_F(Render, Draw2DQuadsAreDrawnOverTheSceneInScreenPixels) {
  MakeCamera();
  // One row of two RGBA texels, red on the left and green on the right.
  uint8_t px[2 * 1 * 4] = {255, 0, 0, 255, 0, 255, 0, 255};
  uint32_t tex = hw::Draw2D::CreateTexture(2, 1, px);
  hw::Draw2D::SetTextureFilter(tex, true);
  // Texture id 0 stands for no picture, leaving the plain tint.
  hw::Draw2D::Rect(0, {10, 20}, {30, 40}, {1, 1, 1, 1});
  hw::Draw2D::Rect(tex, {100, 100}, {140, 110}, {1, 1, 1, 1});
  glm::ivec4 clip(0, 0, 50, 50);
  // The scissor ends at 50, so of a quad from 40 to 80 only the corner from 40 to 50 remains; the
  // probes at 45 and 55 lie on either side of the cut.
  hw::Draw2D::Rect(0, {40, 40}, {80, 80}, {0, 0, 1, 1}, {0, 0}, {1, 1}, &clip);
  Frame();
  EXPECT_EQ(At(20, 30), glm::vec3(1)) << "white quad, top-left origin";
  EXPECT_EQ(At(9, 30), glm::vec3(0));
  // Each texel covers 20 pixels and they meet at x = 120. The probes at 105 and 135 stay 15 pixels
  // clear of that seam.
  EXPECT_EQ(At(105, 105), glm::vec3(1, 0, 0)) << "left texel";
  EXPECT_EQ(At(135, 105), glm::vec3(0, 1, 0)) << "right texel";
  EXPECT_EQ(At(45, 45), glm::vec3(0, 0, 1)) << "inside the scissor";
  EXPECT_EQ(At(55, 55), glm::vec3(0)) << "clipped by the scissor";
  Frame();
  EXPECT_EQ(At(20, 30), glm::vec3(0)) << "the list is per frame";
  // Destroyed after the last frame that could draw with it.
  hw::Draw2D::DestroyTexture(tex);
}

TEST_F(Render, TexturedMaterialsShowTheirPictureUpright) {
  hw::RenderSettings::ambientColor = {1, 1, 1};
  // A picture whose top half is red and bottom half green.
  std::string png = (std::filesystem::temp_directory_path() / "hw_render_tex.png").string();
  hw::Picture pic;
  pic.width = pic.height = 4;
  pic.rgba.resize(4 * 4 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = &pic.rgba[size_t(y * 4 + x) * 4];
      // Row 0 is the top of the picture, so rows 0 and 1 are red, 2 and 3 green; a flipped load
      // would swap them on the wall.
      p[0] = y < 2 ? 255 : 0;
      p[1] = y < 2 ? 0 : 255;
      p[2] = 0;
      p[3] = 255;
    }
  ASSERT_TRUE(hw::SavePng(png, pic));
  hw::Camera* cam = MakeCamera({0, 0, -4});
  hw::MeshRenderer* wall = MakeBox({0, 0, 0}, {1, 1, 1, 1}, {2, 2, 0.1f});
  wall->material->texture = png;
  Frame();
  // The wall's front reaches from y = -1 to 1 at z = -0.05, so 0.7 above and below the middle is
  // well inside each half.
  glm::vec3 top = At(cam->WorldToScreenPoint({0, 0.7f, -0.05f}));
  glm::vec3 bottom = At(cam->WorldToScreenPoint({0, -0.7f, -0.05f}));
  EXPECT_GT(top.r, 0.9f);
  EXPECT_LT(top.g, 0.1f);
  EXPECT_GT(bottom.g, 0.9f);
  EXPECT_LT(bottom.r, 0.1f);
  wall->material->texture = "no/such/texture.png";  // a missing picture leaves the plain colour
  // Muted for the one frame that looks for the missing picture, then restored for the tests that
  // follow.
  hw::SetLogToStderr(false);
  Frame();
  hw::SetLogToStderr(true);
  EXPECT_EQ(At(cam->WorldToScreenPoint({0, 0.7f, -0.05f})), glm::vec3(1));
  std::remove(png.c_str());
}

TEST_F(Render, ScreenshotWritesTheLastFrameAsPng) {
  hw::RenderSettings::ambientColor = {1, 1, 1};
  MakeCamera();
  MakeBox({0, 0, 0}, {0, 1, 0, 1});
  Frame();
  std::string path = (std::filesystem::temp_directory_path() / "hw_render_shot.png").string();
  // Clears a file left by an earlier run, so the load below can succeed only on the picture
  // written here.
  std::remove(path.c_str());
  ASSERT_TRUE(renderer->SaveScreenshot(path));
  hw::Picture img;
  ASSERT_TRUE(hw::LoadPicture(path, img));
  EXPECT_EQ(img.width, kW);
  EXPECT_EQ(img.height, kH);
  // Row 120, column 160: (120 x 320 + 160) x 4 = 154240 is the byte offset of the middle pixel,
  // with red at [0] and green at [1].
  const uint8_t* mid = &img.rgba[(size_t(kH / 2) * kW + kW / 2) * 4];
  EXPECT_EQ(mid[1], 255);
  EXPECT_EQ(mid[0], 0);
  EXPECT_EQ(img.rgba[1], 0) << "top-left corner is background";
  std::remove(path.c_str());
}

TEST_F(Render, OverlayShowsWhenDebugDrawIsOn) {
  MakeCamera()->backgroundColor = {0.5f, 0.5f, 0.5f, 1};
  Frame();
  // The scene is empty, so this is the baseline that the overlay's pixels are measured against.
  const int plain = CountNotBackground();
  hw::DebugDraw::enabled = true;
  hw::DebugDraw::Line({-1, 0, 0}, {1, 0, 0}, {1, 1, 0, 1});
  hw::DebugDraw::Texts().push_back("Neighbour: Pursuit");
  Frame();
  // The switch is static and outlives the test, so it goes back off before any check is made.
  hw::DebugDraw::enabled = false;
  EXPECT_GT(CountNotBackground(), plain + 1000) << "panel, graph and text";
  // The line runs along the row boundary at the centre; either row may take it.
  bool onLine = At(kW / 2.0f, kH / 2.0f) == glm::vec3(1, 1, 0) || At(kW / 2.0f, kH / 2.0f - 1) == glm::vec3(1, 1, 0);
  EXPECT_TRUE(onLine) << "the debug line through the centre";
  EXPECT_TRUE(hw::DebugDraw::Lines().empty()) << "lines are spent each frame";
  EXPECT_TRUE(hw::DebugDraw::Texts().empty());
}

// Without a GL context everything still runs: nothing drawn, one log line, no crash.
TEST(RenderHeadless, RunsWithoutDrawingAndSaysSoOnce) {
  // Declared outside the block, so it is still listening while the world and its renderer are torn
  // down.
  hw::test::LogCapture log;
  {
    // Declared before `world` and so destroyed after it, because the renderer is handed a pointer
    // to this window.
    hw::Window never;  // not opened: as when no GL can be made
    hw::World world;
    world.CreateScene("Headless");
    auto* r = world.AddModule<hw::Renderer>(&never);
    EXPECT_FALSE(r->Available());
    auto* g = hw::GameObject::Create("Cam");
    g->AddComponent<hw::Camera>();
    hw::GameObject::Create("Box")->AddComponent<hw::MeshRenderer>()->isStatic = true;
    hw::Draw2D::Rect(0, {0, 0}, {10, 10}, {1, 1, 1, 1});
    EXPECT_EQ(hw::Draw2D::PendingTriangles(), 2u);
    for (int i = 0; i < 3; ++i) world.Step(1.0 / 60.0);
    // The queue must be emptied by stepping even when nothing can be drawn, or it would grow with
    // each frame. One quad is the two triangles counted above.
    EXPECT_EQ(hw::Draw2D::PendingTriangles(), 0u);
    r->RebuildStaticBatches();
    std::vector<uint8_t> px;
    int w, h;
    EXPECT_FALSE(r->ReadPixels(px, w, h));
    // Three steps, a rebuild and a failed read have gone by, yet the renderer has spoken once.
    EXPECT_EQ(log.CountHolding("Renderer"), 1u);
    // Placed after the count, so whatever this call may log does not enter it.
    EXPECT_FALSE(r->SaveScreenshot("/nonexistent/shot.png"));
  }
}

}  // namespace

namespace {

// The posts share colour and static flag but not shape, two boxes and a cylinder, to show that a
// batch can mix meshes. "Fence" has no position, so its children's positions are also their world
// positions.
const char* kScene = R"(scene "Yard"
object "Main Camera" {
  tag "MainCamera"
  position 0 1 -8
  component Camera {
    fieldOfView 50
    farClip 80
    backgroundColor #000000
  }
}
object "Sun" {
  rotation 45 0 0
  component Light {
    type Directional
    intensity 0.8
    color #ffeedd
  }
}
object "Fence" {
  object "Post1" {
    position -2 0.5 0
    component MeshRenderer {
      shape Box
      size 0.3 1 0.3
      color #806040
      static true
    }
  }
  object "Post2" {
    position 0 0.5 0
    component MeshRenderer {
      shape Box
      size 0.3 1 0.3
      color #806040
      static true
    }
  }
  object "Post3" {
    position 2 0.5 0
    component MeshRenderer {
      shape Cylinder
      size 0.3 1 0.3
      color #806040
      static true
    }
  }
  object "Lamp" {
    position 0 2 -1
    component MeshRenderer {
      shape Sphere
      size 0.3 0.3 0.3
      emission 1 1 0.6
    }
  }
}
object "Sparks" {
  position 0 1 0
  component ParticleSystem {
    preset Sparks
    emissionRate 5
  }
}
)";

class RenderScene : public RenderFixture {};

TEST_F(RenderScene, AuthoredRenderersLightsAndCamerasComeFromTheSceneFile) {
  std::string err;
  hw::SetLogToStderr(false);
  // Parsed from text, so no scene file is needed; `err` carries the parser's complaint into the
  // assertion below.
  hw::Scene* scene = hw::SceneManager::LoadFromText(kScene, "Yard", "yard.scene", &err);
  hw::SetLogToStderr(true);
  ASSERT_NE(scene, nullptr) << err;
  hw::Camera* cam = hw::Camera::Main();
  ASSERT_NE(cam, nullptr);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 50.0f);
  auto* post = hw::GameObject::Find("Post3")->GetComponent<hw::MeshRenderer>();
  EXPECT_EQ(post->shape, hw::PrimitiveShape::Cylinder);
  EXPECT_TRUE(post->isStatic);
  // #806040 has red 0x80 = 128, and 128 / 255 = 0.502: the hex value is stored as a plain
  // fraction, with no colour space conversion.
  EXPECT_NEAR(post->material->color.r, 0x80 / 255.0f, 1e-5f);
  auto* lamp = hw::GameObject::Find("Lamp")->GetComponent<hw::MeshRenderer>();
  EXPECT_EQ(lamp->material->emission, glm::vec3(1, 1, 0.6f));
  auto* sparks = hw::GameObject::Find("Sparks")->GetComponent<hw::ParticleSystem>();
  // The rate comes from the scene and the blend from the preset, so a preset must fill in values
  // without overriding authored ones.
  EXPECT_FLOAT_EQ(sparks->emissionRate, 5.0f) << "authored over the preset";
  EXPECT_EQ(sparks->blend, hw::ParticleBlend::Additive) << "from the preset";
  Frame();
  // The three posts look alike, so the loaded scene drew them as one batch.
  EXPECT_EQ(renderer->Stats().staticBatches, 1);
  // The cylinder is 0.3 across and stands at x = 2, so z = -0.15 is the side nearest the camera.
  glm::vec3 p = cam->WorldToScreenPoint({2, 0.5f, -0.15f});
  EXPECT_GT(At(p).r, 0.2f) << "a post lit by the sun";
  glm::vec3 l = cam->WorldToScreenPoint(lamp->transform->Position());
  EXPECT_GT(At(l).g, 0.95f) << "emission glows without any light on it";
  EXPECT_EQ(At(2, 2), glm::vec3(0));
}

}  // namespace
