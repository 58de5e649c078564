#include "game/inventory/EditorInventoryItem.h"

#include <string>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/system/Guid.h"
#include "game/inventory/Weapon.h"

namespace {
// The record's fields are authored on the script by their own names, as if they were its own.
template <class F> void ItemField(hw::ComponentType& t, const char* name, F InventoryItem::*m, bool authored = true) {
  hw::FieldInfo f;
  f.name = name;
  f.authored = authored;
  f.bind = [m](hw::Component* c, const hw::SceneValue& v, hw::BindContext& ctx, std::string& err) {
    return hw::FieldCodec<F>::Bind(static_cast<EditorInventoryItem*>(c)->inventoryItem.*m, v, ctx, err);
  };
  f.read = [m](const hw::Component* c) {
    return hw::FieldCodec<F>::Read(static_cast<const EditorInventoryItem*>(c)->inventoryItem.*m);
  };
  t.fields.push_back(std::move(f));
}

void Describe(hw::TypeBuilder<EditorInventoryItem>& b, hw::ComponentType& t) {
  ItemField(t, "name", &InventoryItem::name);
  ItemField(t, "ID", &InventoryItem::ID);
  ItemField(t, "type", &InventoryItem::type);
  ItemField(t, "stackLimit", &InventoryItem::stackLimit);
  ItemField(t, "collectable", &InventoryItem::collectable);
  ItemField(t, "usable", &InventoryItem::usable);
  ItemField(t, "inventoryObject", &InventoryItem::inventoryObject);
  ItemField(t, "rechargeable", &InventoryItem::rechargeable);
  ItemField(t, "charged", &InventoryItem::charged);
  ItemField(t, "usedInObjID", &InventoryItem::usedInObjID);
  ItemField(t, "twoHandsObj", &InventoryItem::twoHandsObj);
  ItemField(t, "localPositionInHands", &InventoryItem::localPositionInHands);
  ItemField(t, "localAnglesInHands", &InventoryItem::localAnglesInHands);
  // The charge goes through its setter, so "charged" follows it.
  hw::FieldInfo charge;
  charge.name = "chargeLevel";
  charge.bind = [](hw::Component* c, const hw::SceneValue& v, hw::BindContext& ctx, std::string& err) {
    float level = 0.0f;
    if (!hw::FieldCodec<float>::Bind(level, v, ctx, err)) return false;
    static_cast<EditorInventoryItem*>(c)->inventoryItem.ChargeLevel(level);
    return true;
  };
  charge.read = [](const hw::Component* c) {
    return hw::FieldCodec<float>::Read(static_cast<const EditorInventoryItem*>(c)->inventoryItem.ChargeLevel());
  };
  t.fields.push_back(std::move(charge));
  b.Field("massCoef", &EditorInventoryItem::massCoef);
}

[[maybe_unused]] const bool registered = [] {
  hw::ComponentType& t = hw::Registry::Get().Add("EditorInventoryItem", typeid(EditorInventoryItem),
                                                  [] { return std::unique_ptr<hw::Component>(new EditorInventoryItem()); });
  hw::TypeBuilder<EditorInventoryItem> b(t);
  Describe(b, t);
  return true;
}();

// The object's name without "(Clone)" and without any white space.
std::string CleanName(std::string s) {
  for (size_t at; (at = s.find("(Clone)")) != std::string::npos;) s.erase(at, 7);
  std::string out;
  for (char ch : s)
    if (!std::isspace(static_cast<unsigned char>(ch))) out += ch;
  return out;
}
}  // namespace

void EditorInventoryItem::OnCreate() { ValidateItem(); }

void EditorInventoryItem::ValidateItem() {
  InventoryItem& item = inventoryItem;
  item.itemTransform = transform;
  item.rigidBody = GetComponent<hw::Rigidbody>();
  if (item.type == InventoryObjType::Weapon) {
    Weapon* w = GetComponent<Weapon>();
    if (!w) w = gameObject->AddComponent<Weapon>();
    item.weapon = w;
  }
  if (item.name.empty()) {
    item.name = CleanName(gameObject->name);
    gameObject->name = item.name;
  }
  // Authored items carry their ID in the scene; one made here is new every run.
  if (item.ID.empty()) {
    item.ID = hw::NewGuid();
    item.uID = item.ID;
  } else if (item.uID.empty()) {
    item.uID = item.ID;
  }
}
