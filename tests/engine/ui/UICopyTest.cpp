// Copies of an authored UI element: rectangle, pictures, texts and buttons down the tree, the
// template's active flags, nothing else, and button events that start unbound.
#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UICopy.h"

namespace {

// Defined in this test alone, so it stands for any script the copying code has no knowledge of;
// the copy must come out without it.
struct Marker : hw::Component {};

TEST(UICopy, CopiesTheElementTreeAndLeavesOtherScriptsAndBindingsBehind) {
  hw::World world;
  hw::GameObject* parent = hw::GameObject::Create("List");
  hw::GameObject* slot = hw::GameObject::Create("Slot", parent->transform);
  auto* rt = slot->AddComponent<hw::RectTransform>();
  rt->anchorMin = {0, 1};
  rt->sizeDelta = {0, 80};
  slot->AddComponent<hw::Image>()->color = {0.1f, 0.2f, 0.3f, 1.0f};
  slot->AddComponent<Marker>();
  hw::GameObject* label = hw::GameObject::Create("Label", slot->transform);
  auto* text = label->AddComponent<hw::Text>();
  text->text = "Hola";
  text->fontSize = 31;
  hw::GameObject* hidden = hw::GameObject::Create("Hidden", slot->transform);
  hidden->SetActive(false);
  hw::GameObject* btnObj = hw::GameObject::Create("Btn", slot->transform);
  auto* button = btnObj->AddComponent<hw::Button>();
  int clicks = 0;
  // The handler counts clicks on the template's button. A binding carried over into the copy would
  // raise this count when the copy's button is raised at the end.
  hw::Connection keep = button->onClick.Connect([&] { ++clicks; });
  // Set last, with the label's own flag still on. The copy's root must then be inactive while its
  // label keeps ActiveSelf true, which tells a copied own flag from a state taken from the parent.
  slot->SetActive(false);

  hw::GameObject* copy = hw::CopyUIElement(*slot, parent->transform);
  ASSERT_NE(copy, slot);
  EXPECT_EQ(copy->name, "Slot");
  EXPECT_EQ(copy->transform->Parent(), parent->transform);
  // The template is already a child of this parent, so the copy has to be added after it, as the
  // last child.
  EXPECT_EQ(parent->transform->Children().back(), copy->transform);
  EXPECT_FALSE(copy->ActiveSelf()) << "as the template";
  EXPECT_EQ(copy->GetComponent<hw::RectTransform>()->sizeDelta, glm::vec2(0, 80));
  EXPECT_EQ(copy->GetComponent<hw::Image>()->color, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_EQ(copy->GetComponent<Marker>(), nullptr) << "scripts are the caller's to add";
  // Stops the test here on a wrong count, since the children are indexed below in creation order:
  // 0 is Label, 1 is Hidden, 2 is Btn.
  ASSERT_EQ(copy->transform->Children().size(), 3u);
  hw::Text* copiedText = copy->transform->Children()[0]->gameObject->GetComponent<hw::Text>();
  ASSERT_NE(copiedText, nullptr);
  EXPECT_EQ(copiedText->text, "Hola");
  EXPECT_FLOAT_EQ(copiedText->fontSize, 31);
  EXPECT_TRUE(copy->transform->Children()[0]->gameObject->ActiveSelf());
  EXPECT_FALSE(copy->transform->Children()[1]->gameObject->ActiveSelf());
  // Changing the copy leaves the template alone; the copy's button starts unbound.
  copiedText->text = "Adiós";
  EXPECT_EQ(text->text, "Hola");
  // With the copy's root active, a count of zero cannot be put down to the inactive flag it took
  // from the template.
  copy->SetActive(true);
  hw::Button* copiedButton = copy->transform->Children()[2]->gameObject->GetComponent<hw::Button>();
  ASSERT_NE(copiedButton, nullptr);
  copiedButton->onClick.Raise();
  EXPECT_EQ(clicks, 0);
}

}  // namespace
