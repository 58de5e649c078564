/*
 * Checks that tag names are interned into ids that compare by content, and that an object's tag
 * keeps its id matched to its text. Assigning or clearing the tag is enough for CompareTag to
 * follow, whether it is given an id or a name.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/Tag.h"
#include "engine/scene/World.h"

namespace {

TEST(Tags, ANameIsInternedOnceAndDistinctNamesGetDistinctIds) {
  EXPECT_EQ(hw::InternTag(""), hw::kUntagged);
  const hw::TagId lamp = hw::InternTag("TagTest.Lamp");
  EXPECT_NE(lamp, hw::kUntagged);
  EXPECT_EQ(hw::InternTag(std::string("TagTest.") + "Lamp"), lamp) << "by name, not by address";
  std::set<hw::TagId> ids{lamp};
  // insert().second is true only for an id not yet in the set, so a change of case or a trailing
  // space makes a different tag.
  for (const char* n : {"TagTest.lamp", "TagTest.Lamp ", "TagTest.Door"}) EXPECT_TRUE(ids.insert(hw::InternTag(n)).second) << n;
}

TEST(Tags, AnObjectsTagKeepsItsIdInStepWithItsName) {
  hw::World world;
  world.CreateScene("Test");
  hw::GameObject* g = hw::GameObject::Create("Thing");
  const hw::TagId door = hw::InternTag("TagTest.Door");
  const hw::TagId ladder = hw::InternTag("TagTest.Ladder");
  EXPECT_TRUE(g->CompareTag(hw::kUntagged));
  g->tag = "TagTest.Door";
  EXPECT_TRUE(g->CompareTag(door));
  EXPECT_FALSE(g->CompareTag(ladder));
  EXPECT_TRUE(g->CompareTag("TagTest.Door"));
  EXPECT_EQ(g->tag, "TagTest.Door");
  g->tag = std::string("TagTest.Ladder");  // re-tagged: the id follows
  EXPECT_TRUE(g->CompareTag(ladder));
  EXPECT_FALSE(g->CompareTag(door));
  g->tag.clear();
  EXPECT_TRUE(g->CompareTag(hw::kUntagged));
  EXPECT_TRUE(g->tag.empty());
}

}  // namespace
