#include "game/story/SaveFormat.h"

#include <unordered_map>
#include <vector>

#include "engine/formats/nrbf/List.h"

using hw::nrbf::ClassDecl;
using hw::nrbf::Graph;
using hw::nrbf::MemberDecl;
using hw::nrbf::Object;
using hw::nrbf::PrimitiveType;
using hw::nrbf::Value;

namespace SaveFormat {
namespace {

// Class indices in the schema.
enum : uint32_t { kSaveData, kQuest, kItem, kItemType, kQuestList, kItemList };

constexpr const char* kListNames[] = {"activeQuests", "completedQuests", "objectsInInventory", "bullets",
                                      "batteries",    "objectsOutInventory", "nonInvObjs"};
constexpr int kQuestLists = 2;
constexpr int kLists = 7;
constexpr const char* kPlayerFloats[] = {"playerPosition_X", "playerPosition_Y", "playerPosition_Z", "playerRotation_X",
                                         "playerRotation_Y", "playerRotation_Z", "playerRotation_W"};
constexpr const char* kItemFloats[] = {"ChargeLevel", "px", "py", "pz", "rx", "ry", "rz", "rw"};

hw::nrbf::Schema MakeSchema() {
  const std::string lib = kLibrary;
  std::vector<ClassDecl> classes(6);

  ClassDecl& save = classes[kSaveData];
  save.name = "SaveData";
  save.library = lib;
  for (int i = 0; i < kLists; ++i)
    save.members.push_back(
        MemberDecl::SysCls(kListNames[i], hw::nrbf::ListClassName(i < kQuestLists ? "QuestSaveData" : "InventoryItemToSave", lib)));
  for (const char* f : kPlayerFloats) save.members.push_back(MemberDecl::Prim(f, PrimitiveType::Single));
  save.members.push_back(MemberDecl::Str("playerParentTransformName"));
  save.members.push_back(MemberDecl::Prim("hours", PrimitiveType::Int32));
  save.members.push_back(MemberDecl::Prim("mins", PrimitiveType::Int32));

  ClassDecl& quest = classes[kQuest];
  quest.name = "QuestSaveData";
  quest.library = lib;
  quest.members = {MemberDecl::Str("questName")};

  ClassDecl& item = classes[kItem];
  item.name = "InventoryItemToSave";
  item.library = lib;
  item.members = {MemberDecl::Str("name"), MemberDecl::Str("ID"), MemberDecl::Cls("type", "InventoryObjType", lib),
                  MemberDecl::Prim("charged", PrimitiveType::Boolean), MemberDecl::Str("usedInObjID")};
  for (const char* f : kItemFloats) item.members.push_back(MemberDecl::Prim(f, PrimitiveType::Single));
  item.members.push_back(MemberDecl::Str("parentTransformName"));

  ClassDecl& type = classes[kItemType];
  type.name = "InventoryObjType";
  type.library = lib;
  type.valueType = true;
  type.members = {MemberDecl::Prim("value__", PrimitiveType::Int32)};

  classes[kQuestList] = hw::nrbf::ListClassDecl("QuestSaveData", lib);
  classes[kItemList] = hw::nrbf::ListClassDecl("InventoryItemToSave", lib);

  hw::nrbf::Limits limits;
  limits.maxBytes = 16u << 20;
  limits.maxDepth = 4;
  return hw::nrbf::Schema(std::move(classes), "SaveData", lib, limits);
}

// ---- record -> graph ----

class Builder {
 public:
  explicit Builder(Graph& g) : g_(g) {}

  Value Str(const std::optional<std::string>& s) {
    if (!s) return Value::Null();
    auto [it, added] = strings_.try_emplace(*s, 0);
    if (added) it->second = g_.AddString(*s);
    return Value::Obj(it->second);
  }

  template <class T, class F> Value ListOf(const hw::nrbf::List<T>& list, uint32_t listCls, uint32_t elemCls, F entry) {
    uint32_t array;
    if (list.Capacity() == 0) {
      // Every list that never held anything shares the one empty array of its element type.
      uint32_t& shared = elemCls == kQuest ? emptyQuests_ : emptyItems_;
      if (shared == kNone) shared = g_.AddArray(elemCls, 0, {});
      array = shared;
    } else {
      std::vector<std::pair<int32_t, Value>> slots;
      slots.reserve(list.size());
      for (size_t i = 0; i < list.size(); ++i) slots.push_back({int32_t(i), Value::Obj(entry(list[i]))});
      array = g_.AddArray(elemCls, list.Capacity(), std::move(slots));
    }
    return Value::Obj(g_.AddInstance(listCls, {Value::Obj(array), Value::Int32(list.Count()), Value::Int32(list.Version())}));
  }

  uint32_t Quest(const QuestSaveData& q) { return g_.AddInstance(kQuest, {Str(q.questName)}); }

  uint32_t Item(const InventoryItemToSave& it) {
    const uint32_t type = g_.AddInstance(kItemType, {Value::Int32(int32_t(it.type))});
    return g_.AddInstance(kItem, {Str(it.name), Str(it.ID), Value::Obj(type), Value::Bool(it.charged), Str(it.usedInObjID),
                                  Value::Single(it.ChargeLevel), Value::Single(it.px), Value::Single(it.py),
                                  Value::Single(it.pz), Value::Single(it.rx), Value::Single(it.ry), Value::Single(it.rz),
                                  Value::Single(it.rw), Str(it.parentTransformName)});
  }

 private:
  static constexpr uint32_t kNone = ~0u;
  Graph& g_;
  std::unordered_map<std::string, uint32_t> strings_;
  uint32_t emptyQuests_ = kNone;
  uint32_t emptyItems_ = kNone;
};

// ---- graph -> record ----

// References let a small file name one big item many times over; copying it out each time
// must not turn a few megabytes into gigabytes. The game keeps a few hundred entries.
constexpr size_t kMaxEntries = 1u << 16;
constexpr size_t kMaxText = 32u << 20;

class Extractor {
 public:
  Extractor(const Graph& g, std::string& err) : g_(g), err_(err) {}

  bool Str(const Value& v, std::optional<std::string>& out) {
    if (v.IsNull()) {
      out.reset();
      return true;
    }
    const std::string& text = g_.objects[v.object].text;  // the reader checked it is a string
    if (text.size() > kMaxText - text_) return Fail("the record", "holds more text than a save can");
    text_ += text.size();
    out = text;
    return true;
  }

  template <class T, class F> bool ListOf(const Value& v, hw::nrbf::List<T>& out, const char* name, F entry) {
    if (v.IsNull()) {  // a list that was never made reads as an empty one
      out = {};
      return true;
    }
    const Object& list = g_.objects[v.object];
    const Value& items = list.members[0];
    const int32_t size = list.members[1].AsInt32();
    const int32_t version = list.members[2].AsInt32();
    if (items.IsNull()) return Fail(name, "has no array");
    const Object& array = g_.objects[items.object];
    if (size < 0 || size > array.length) return Fail(name, "size out of range");
    // The first _size slots hold the entries, the rest are empty.
    if (array.items.size() != size_t(size)) return Fail(name, "slots do not match its size");
    if (size_t(size) > kMaxEntries - entries_) return Fail(name, "has more entries than a save can");
    entries_ += size_t(size);
    std::vector<T> entries;
    entries.reserve(size_t(size));
    for (int32_t i = 0; i < size; ++i) {
      const auto& [slot, value] = array.items[size_t(i)];
      if (slot != i || value.IsNull()) return Fail(name, "has an empty entry");
      T e;
      if (!entry(g_.objects[value.object], e)) return false;
      entries.push_back(std::move(e));
    }
    out.Restore(std::move(entries), array.length, version);
    return true;
  }

  bool Quest(const Object& o, QuestSaveData& q) { return Str(o.members[0], q.questName); }

  bool Item(const Object& o, InventoryItemToSave& it) {
    const auto& m = o.members;
    if (m[2].IsNull()) return Fail("an item", "has no type");
    it.type = InventoryObjType(g_.objects[m[2].object].members[0].AsInt32());
    it.charged = m[3].AsBool();
    float* floats[] = {&it.ChargeLevel, &it.px, &it.py, &it.pz, &it.rx, &it.ry, &it.rz, &it.rw};
    for (int i = 0; i < 8; ++i) *floats[i] = m[size_t(5 + i)].AsSingle();
    return Str(m[0], it.name) && Str(m[1], it.ID) && Str(m[4], it.usedInObjID) && Str(m[13], it.parentTransformName);
  }

  bool Fail(const char* what, const char* why) {
    err_ = std::string(what) + " " + why;
    return false;
  }

 private:
  const Graph& g_;
  std::string& err_;
  size_t entries_ = 0;
  size_t text_ = 0;
};

}  // namespace

const hw::nrbf::Schema& GetSchema() {
  static const hw::nrbf::Schema schema = MakeSchema();
  return schema;
}

std::string Serialize(const SaveData& d) {
  Graph g;
  g.objects.reserve(64 + 4 * (d.objectsInInventory.size() + d.bullets.size() + d.batteries.size() +
                              d.objectsOutInventory.size() + d.nonInvObjs.size()));
  Builder b(g);
  auto quest = [&](const QuestSaveData& q) { return b.Quest(q); };
  auto item = [&](const InventoryItemToSave& it) { return b.Item(it); };
  // The root goes first so that it is object 0; its members are filled in below.
  g.root = g.AddInstance(kSaveData, {});
  std::vector<Value> m;
  m.reserve(17);
  m.push_back(b.ListOf(d.activeQuests, kQuestList, kQuest, quest));
  m.push_back(b.ListOf(d.completedQuests, kQuestList, kQuest, quest));
  m.push_back(b.ListOf(d.objectsInInventory, kItemList, kItem, item));
  m.push_back(b.ListOf(d.bullets, kItemList, kItem, item));
  m.push_back(b.ListOf(d.batteries, kItemList, kItem, item));
  m.push_back(b.ListOf(d.objectsOutInventory, kItemList, kItem, item));
  m.push_back(b.ListOf(d.nonInvObjs, kItemList, kItem, item));
  for (float f : {d.playerPosition_X, d.playerPosition_Y, d.playerPosition_Z, d.playerRotation_X, d.playerRotation_Y,
                  d.playerRotation_Z, d.playerRotation_W})
    m.push_back(Value::Single(f));
  m.push_back(b.Str(d.playerParentTransformName));
  m.push_back(Value::Int32(d.hours));
  m.push_back(Value::Int32(d.mins));
  g.objects[g.root].members = std::move(m);

  // A record the reader would refuse is not written at all, so a save never replaces a
  // good file with one that cannot be loaded.
  if (d.objectsInInventory.size() + d.bullets.size() + d.batteries.size() + d.objectsOutInventory.size() +
          d.nonInvObjs.size() + d.activeQuests.size() + d.completedQuests.size() >
      kMaxEntries)
    return {};
  std::string out, err;
  if (!hw::nrbf::Write(g, GetSchema(), out, err)) return {};
  return out;
}

bool Deserialize(std::string_view bytes, SaveData& out, std::string& error) {
  Graph g;
  if (!hw::nrbf::Read(bytes, GetSchema(), g, error)) return false;
  const auto& m = g.objects[g.root].members;
  Extractor x(g, error);
  auto quest = [&](const Object& o, QuestSaveData& q) { return x.Quest(o, q); };
  auto item = [&](const Object& o, InventoryItemToSave& it) { return x.Item(o, it); };
  SaveData d;
  hw::nrbf::List<QuestSaveData>* quests[] = {&d.activeQuests, &d.completedQuests};
  hw::nrbf::List<InventoryItemToSave>* items[] = {&d.objectsInInventory, &d.bullets, &d.batteries, &d.objectsOutInventory,
                                                  &d.nonInvObjs};
  for (int i = 0; i < kQuestLists; ++i)
    if (!x.ListOf(m[size_t(i)], *quests[i], kListNames[i], quest)) return false;
  for (int i = kQuestLists; i < kLists; ++i)
    if (!x.ListOf(m[size_t(i)], *items[i - kQuestLists], kListNames[i], item)) return false;
  float* floats[] = {&d.playerPosition_X, &d.playerPosition_Y, &d.playerPosition_Z, &d.playerRotation_X,
                     &d.playerRotation_Y, &d.playerRotation_Z, &d.playerRotation_W};
  for (int i = 0; i < 7; ++i) *floats[i] = m[size_t(7 + i)].AsSingle();
  if (!x.Str(m[14], d.playerParentTransformName)) return false;
  d.hours = m[15].AsInt32();
  d.mins = m[16].AsInt32();
  out = std::move(d);
  return true;
}

}  // namespace SaveFormat
