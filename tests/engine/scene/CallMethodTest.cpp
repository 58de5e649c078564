// Scripted play calls registered methods by path, with their arguments spelt as words.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/StateQuery.h"
#include "engine/scene/World.h"

namespace {

// Calls component methods through text paths such as "Quests/Caller.Move": the object, the
// component type, then the registered method. The component notes each call as a string built from
// the converted arguments, so one comparison shows which method ran, in what order and with which
// values. Bad input must give an error text and leave that list empty.
struct Caller : hw::Component {
  std::vector<std::string> calls;
  void Ping() { calls.push_back("Ping"); }
  void Start(const std::string& name, bool fromLoad) { calls.push_back(name + (fromLoad ? "/load" : "/new")); }
  void Finish(std::string_view name) { calls.push_back("finish " + std::string(name)); }
  void Move(int steps, float by) { calls.push_back(std::to_string(steps) + "x" + std::to_string(by)); }
};
HW_COMPONENT(Caller) {
  t.Method("Ping", &Caller::Ping).Method("Start", &Caller::Start).Method("Move", &Caller::Move).Method("Finish", &Caller::Finish);
}

class CallMethodTest : public ::testing::Test {
 protected:
  // The scene comes first, so that the object has one to be created in. Its name, "Quests", is the
  // first part of the paths below.
  void SetUp() override {
    world.CreateScene("Test");
    caller = hw::GameObject::Create("Quests")->AddComponent<Caller>();
  }
  hw::World world;
  Caller* caller = nullptr;
};

TEST_F(CallMethodTest, ArgumentsAreParsedToTheParameterTypes) {
  std::string err;
  ASSERT_TRUE(hw::CallMethod("Quests/Caller.Ping", {}, err)) << err;
  ASSERT_TRUE(hw::CallMethod("Quests/Caller.Start", {"Arrival", "False"}, err)) << err;
  ASSERT_TRUE(hw::CallMethod("Quests/Caller.Move", {"3", "0.5"}, err)) << err;
  ASSERT_TRUE(hw::CallMethod("Quests/Caller.Finish", {"Where Children"}, err)) << err;
  // "False" is accepted with a capital and gives "/new"; std::to_string writes six decimals, so
  // 0.5 reads back as "0.500000".
  EXPECT_EQ(caller->calls, (std::vector<std::string>{"Ping", "Arrival/new", "3x0.500000", "finish Where Children"}));
}

TEST_F(CallMethodTest, BadArgumentsCallNothingAndSayWhy) {
  struct Case {
    const char* path;
    std::vector<std::string> args;
    // Part of the expected error, searched for within the whole message.
    const char* says;
  };
  const Case cases[] = {
      {"Quests/Caller.Start", {"Arrival"}, "takes 2 argument(s), got 1"},
      {"Quests/Caller.Start", {"Arrival", "maybe"}, "'maybe' is not true or false"},
      {"Quests/Caller.Move", {"3.5", "1"}, "'3.5' is not a whole number"},
      {"Quests/Caller.Move", {"3", "far"}, "'far' is not a number"},
      {"Quests/Caller.Ping", {"extra"}, "takes no arguments"},
      {"Quests/Caller.Nothing", {}, "no method 'Nothing'"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_FALSE(hw::CallMethod(c.path, c.args, err)) << c.path;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.path << ": " << err;
  }
  // In the "maybe" row the first argument is good and the second is not, so an empty list shows
  // that conversion finishes before the method is called.
  EXPECT_TRUE(caller->calls.empty());
}

}  // namespace
