// Scene files: binding authored fields by name, references by path, and errors that
// name the file, the line, the object and the field.
#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/World.h"
#include "engine/system/Log.h"

namespace {

// Loads scene text from memory and checks what it becomes: bound field values in the first test,
// error messages in the second, disabled and inactive states in the third. Sample carries fields
// of many kinds for the text to set, and Target is there to be referred to. Each test goes through
// the fixture's Load, which gives an empty string on success and the error text otherwise, then
// looks the objects up while the fixture's World is alive.
enum class Mood { Calm = 0, Angry = 4 };
// Angry is second in the list but has the value 4, so a binding that stored the list position
// would give 1 and fail the mood check.
HW_ENUM_NAMES(Mood, {{"Calm", 0}, {"Angry", 4}});

struct Target : hw::Component {
  int hits = 0;
};

struct Sample : hw::Component {
  float speed = 1;
  int count = 0;
  bool flag = false;
  std::string label;
  glm::vec3 offset{0};
  glm::vec4 tint{1};
  glm::quat turn{1, 0, 0, 0};
  Mood mood = Mood::Calm;
  std::vector<float> steps;
  std::vector<hw::Transform*> points;
  hw::GameObject* buddy = nullptr;
  Target* target = nullptr;
  hw::Curve curve;
  hw::Gradient gradient;
  // Tells three outcomes apart: -1 if OnCreate never ran, 1 if it ran before the fields were
  // bound, and 2.5 when kGood's speed was already in place.
  float seenSpeedOnCreate = -1;
  hw::Transform* selfChild = nullptr;
  void OnCreate() override { seenSpeedOnCreate = speed; }
};

HW_COMPONENT(Target) { t.Field("hits", &Target::hits); }
HW_COMPONENT(Sample) {
  t.Field("speed", &Sample::speed)
      .Field("count", &Sample::count)
      .Field("flag", &Sample::flag)
      .Field("label", &Sample::label)
      .Field("offset", &Sample::offset)
      .Field("tint", &Sample::tint)
      .Field("turn", &Sample::turn)
      .Field("mood", &Sample::mood)
      .Field("steps", &Sample::steps)
      .Field("points", &Sample::points)
      .Field("buddy", &Sample::buddy)
      .Field("target", &Sample::target)
      .Field("curve", &Sample::curve)
      .Field("gradient", &Sample::gradient)
      .Field("selfChild", &Sample::selfChild)
      .Expose("seenSpeedOnCreate", &Sample::seenSpeedOnCreate);
}

// The values differ from Sample's defaults, so a field left unbound shows up. selfChild names
// Inner, which is written after the component, so that reference can only be resolved once the
// child has been read.
const char* kGood = R"(// a comment
scene "Good"
object "Points" {
  object "A" { position 1 0 0 }
  object "B" { position 2 0 0 }
}
object "Enemy" {
  tag "Enemy"
  layer 9
  component Target { hits 3 }
}
object "Thing" {
  position 0 1.5 -2
  rotation 0 90 0
  component Sample {
    speed 2.5
    count 7
    flag true
    label "Hola, ¿qué tal?"
    offset 1 2 3
    tint #ff000080
    turn 0 90 0
    mood Angry
    steps [0.5, 1, 2]
    points [@"Points/A", @Points/B]
    buddy @"Enemy"
    target @"Enemy":Target
    curve [0 1, 10 0]
    gradient [0 #ff0000, 1 #00ff00]
    selfChild @./Inner
  }
  object "Inner" { active false }
}
)";

class SceneFileTest : public ::testing::Test {
 protected:
  hw::World world;
  // Logging to stderr is off during the load because many cases expect a failure, and it is back
  // on before returning, whichever way the load went.
  std::string Load(const char* text) {
    std::string err;
    hw::SetLogToStderr(false);
    hw::Scene* s = hw::SceneManager::LoadFromText(text, "S", "test.scene", &err);
    hw::SetLogToStderr(true);
    return s ? std::string() : err;
  }
};

TEST_F(SceneFileTest, BindsEveryKindOfField) {
  ASSERT_EQ(Load(kGood), "");
  auto* thing = hw::GameObject::Find("Thing");
  ASSERT_NE(thing, nullptr);
  auto* s = thing->GetComponent<Sample>();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->speed, 2.5f);
  EXPECT_FLOAT_EQ(s->seenSpeedOnCreate, 2.5f);  // fields are bound before creation
  EXPECT_EQ(s->count, 7);
  EXPECT_TRUE(s->flag);
  EXPECT_EQ(s->label, "Hola, ¿qué tal?");
  EXPECT_EQ(s->offset, glm::vec3(1, 2, 3));
  // Alpha comes from the last byte of #ff000080: 0x80 is 128, so 128/255, about 0.502.
  EXPECT_NEAR(s->tint.a, 128 / 255.0f, 1e-6);
  // A turn of 90 degrees about Y carries +Z onto +X, so x is close to 1.
  EXPECT_NEAR((s->turn * glm::vec3(0, 0, 1)).x, 1.0f, 1e-5);
  EXPECT_EQ(s->mood, Mood::Angry);
  EXPECT_EQ(s->steps, (std::vector<float>{0.5f, 1, 2}));
  ASSERT_EQ(s->points.size(), 2u);
  // This point was written without quotes, as @Points/B.
  EXPECT_EQ(s->points[1]->Position(), glm::vec3(2, 0, 0));
  EXPECT_EQ(s->buddy, hw::GameObject::Find("Enemy"));
  ASSERT_NE(s->target, nullptr);
  EXPECT_EQ(s->target->hits, 3);
  // Time 5 is halfway between the keys 0 1 and 10 0, hence 0.5.
  EXPECT_NEAR(s->curve.Evaluate(5), 0.5f, 1e-4);
  EXPECT_NEAR(s->gradient.Evaluate(0.5f).r, 0.5f, 1e-4);
  ASSERT_NE(s->selfChild, nullptr);
  // The path ./Inner starts at the component's own object, and the child is found although it is
  // inactive.
  EXPECT_FALSE(s->selfChild->gameObject->ActiveSelf());
  EXPECT_EQ(hw::GameObject::Find("Enemy")->layer, 9);
  EXPECT_NEAR(thing->transform->Forward().x, 1.0f, 1e-5);
  // Exposed fields read back by name.
  auto* f = s->Type()->FindField("mood");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->read(s).ToString(), "Angry");
}

TEST_F(SceneFileTest, ErrorsNameTheLineObjectAndField) {
  struct Case {
    const char* text;
    const char* expect;
  } cases[] = {
      {"object \"A\" {\n  component Nope { }\n}\n", "test.scene:2: object \"A\": unknown component type 'Nope'"},
      {"object \"A\" {\n  component Sample {\n    sped 2\n  }\n}\n",
       "test.scene:3: object \"A\", component Sample, field 'sped': no such field"},
      {"object \"A\" {\n  component Sample {\n    speed \"fast\"\n  }\n}\n",
       "test.scene:3: object \"A\", component Sample, field 'speed': expected a number"},
      {"object \"A\" {\n  component Sample {\n    offset 1 2\n  }\n}\n",
       "field 'offset': expected 3 numbers, got '1 2'"},
      {"object \"A\" {\n  component Sample {\n\n    buddy @\"Nobody\"\n  }\n}\n",
       "test.scene:4: object \"A\", component Sample, field 'buddy': reference to nothing: @\"Nobody\""},
      {"object \"A\" {\n  component Sample {\n    mood Sleepy\n  }\n}\n",
       "field 'mood': unknown enum value 'Sleepy' (one of: Calm, Angry)"},
      {"object \"A\" {\n  component Sample {\n    target @\"A\"\n  }\n}\n",
       "field 'target': object 'A' has no component of the field's type"},
      {"object \"A\" {\n  layer 40\n}\n", "test.scene:2: object \"A\": layer expects a whole number 0..31"},
      {"object \"A\" {\n  position 1 2 3\n", "test.scene:3: missing '}' for object \"A\""},
      {"object A {\n}\n", "test.scene:1: expected the object's name in quotes"},
      {"object \"A\" {\n  tag \"x\n}\n", "test.scene:2: unterminated string"},
  };
  // A case that loads by mistake returns an empty string, so the search finds nothing and the case
  // is reported.
  for (const auto& c : cases) {
    std::string err = Load(c.text);
    EXPECT_NE(err.find(c.expect), std::string::npos) << "got: " << err << "\nwanted: " << c.expect;
  }
  // A failed load leaves no half-built scene behind.
  EXPECT_EQ(hw::GameObject::FindByPath("A"), nullptr);
}

TEST_F(SceneFileTest, DisabledComponentsAndInactiveRoots) {
  ASSERT_EQ(Load("object \"A\" {\n  active false\n  component Target disabled { }\n}\n"), "");
  auto* a = hw::GameObject::FindByPath("A");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->ActiveSelf());
  // The component has to be found although it is disabled and its object is inactive.
  EXPECT_FALSE(a->GetComponent<Target>()->Enabled());
}

}  // namespace
