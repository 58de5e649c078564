/*
 * Turns a SaveData record into the bytes of a save and back, guided by one schema that GetSchema
 * builds. Serialize runs DirectWriter, which emits the bytes in a single pass;
 * SerializeThroughGraph takes the longer way, with Builder making a Graph for hw::nrbf::Write to
 * encode. For loading, hw::nrbf::Read fills a Graph and Extractor copies it into a new record,
 * which replaces the caller's only on success. Members are found by position, so the schema, both
 * writers and the extractor must keep the same order.
 */
#include "game/story/SaveFormat.h"

#include <array>
#include <cstring>
#include <functional>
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

// An index into this table is also the member's position in the root and the argument of QuestList
// and ItemList. The first kQuestLists names hold quests, the others items: index 4, "batteries",
// becomes entry 4 - 2 = 2 of ItemLists.
constexpr const char* kListNames[] = {"activeQuests", "completedQuests", "objectsInInventory", "bullets",
                                      "batteries",    "objectsOutInventory", "nonInvObjs"};
constexpr int kQuestLists = 2;
constexpr int kLists = 7;
// These follow the seven lists, at positions 7 to 13 of the root. Both writers and Deserialize
// spell out the same order by hand, so a change here has to be made there too.
constexpr const char* kPlayerFloats[] = {"playerPosition_X", "playerPosition_Y", "playerPosition_Z", "playerRotation_X",
                                         "playerRotation_Y", "playerRotation_Z", "playerRotation_W"};
// Positions 5 to 12 of an item, after name, ID, type, charged and usedInObjID. The Item methods of
// Builder, Extractor and DirectWriter depend on this order.
constexpr const char* kItemFloats[] = {"ChargeLevel", "px", "py", "pz", "rx", "ry", "rz", "rw"};

hw::nrbf::Schema MakeSchema() {
  const std::string lib = kLibrary;
  // Sized up front, so the references taken below stay valid while the other classes are filled
  // in. One more class index needs a larger size here and in DirectWriter's metaId_.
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

  // The enum is a class of its own with one integer member; value__ is the field name .NET gives
  // an enum's number. Being a value type, it is written inside the item by DirectWriter, not
  // referred to.
  ClassDecl& type = classes[kItemType];
  type.name = "InventoryObjType";
  type.library = lib;
  type.valueType = true;
  type.members = {MemberDecl::Prim("value__", PrimitiveType::Int32)};

  classes[kQuestList] = hw::nrbf::ListClassDecl("QuestSaveData", lib);
  classes[kItemList] = hw::nrbf::ListClassDecl("InventoryItemToSave", lib);

  hw::nrbf::Limits limits;
  // This is 16,777,216 bytes. SaveController::Load compares the file's size with it before
  // reading, and DirectWriter::Run compares its finished output.
  limits.maxBytes = 16u << 20;
  limits.maxDepth = 4;
  return hw::nrbf::Schema(std::move(classes), "SaveData", lib, limits);
}

// ---- record -> graph ----

class Builder {
 public:
  explicit Builder(Graph& g) : g_(g) {}

  // An absent string becomes a null while an empty one becomes a real string object, which keeps
  // the two apart. Equal texts share one object: the 0 given to try_emplace is a placeholder,
  // replaced by the real index when the text is new.
  Value Str(const std::optional<std::string>& s) {
    if (!s) return Value::Null();
    auto [it, added] = strings_.try_emplace(*s, 0);
    if (added) it->second = g_.AddString(*s);
    return Value::Obj(it->second);
  }

  // Adds the entries, then the array that refers to them, then the list itself with array, count
  // and version. The array is as long as the capacity, but only used slots are listed: 3 entries
  // in a capacity of 4 give slots 0 to 2 and length 4.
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

// Copies a graph already accepted by hw::nrbf::Read into a record. One instance serves a whole
// load, because entries_ and text_ add up across the lists; a refusal leaves its reason in the
// caller's error string.
class Extractor {
 public:
  Extractor(const Graph& g, std::string& err) : g_(g), err_(err) {}

  bool Str(const Value& v, std::optional<std::string>& out) {
    if (v.IsNull()) {
      out.reset();
      return true;
    }
    const std::string& text = g_.objects[v.object].text;  // the reader checked it is a string
    // text_ never exceeds kMaxText, so the subtraction cannot wrap. The length is counted at each
    // reference, not once per string object, since each reference makes its own copy.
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
    // The array may be longer than the list, its spare slots being capacity. For a length of 4,
    // size 3 passes while 5 and -1 are refused.
    if (size < 0 || size > array.length) return Fail(name, "size out of range");
    // The first _size slots hold the entries, the rest are empty.
    if (array.items.size() != size_t(size)) return Fail(name, "slots do not match its size");
    // The budget is shared by all lists of the record: after 65,000 entries a list of 600 is
    // refused, because 536 are left of 65,536. Checking before the reserve keeps a huge size from
    // claiming memory.
    if (size_t(size) > kMaxEntries - entries_) return Fail(name, "has more entries than a save can");
    entries_ += size_t(size);
    std::vector<T> entries;
    entries.reserve(size_t(size));
    for (int32_t i = 0; i < size; ++i) {
      // Slots must run from 0 without a gap. Two items in slots 0 and 2 pass the count check above
      // but stop here, as 2 is not 1.
      const auto& [slot, value] = array.items[size_t(i)];
      if (slot != i || value.IsNull()) return Fail(name, "has an empty entry");
      T e;
      if (!entry(g_.objects[value.object], e)) return false;
      entries.push_back(std::move(e));
    }
    // The array's length is kept as the capacity, next to the stored version, so that saving the
    // record again writes the same length and counter.
    out.Restore(std::move(entries), array.length, version);
    return true;
  }

  bool Quest(const Object& o, QuestSaveData& q) { return Str(o.members[0], q.questName); }

  bool Item(const Object& o, InventoryItemToSave& it) {
    const auto& m = o.members;
    // The type is reached through its object's index, so a null has to be refused before that
    // lookup. The strings may be null, which Str accepts.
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


// ---- record -> bytes, directly ----
//
// The same bytes as the graph and the general writer give, written in one pass over the
// record: the writer's rules (see nrbf/README.md) worked out for this one layout. Objects
// go out breadth first: the root, its 7 lists, their arrays, then the entries in list
// order. Ids come from one counter; a reference takes the next id, or repeats the last one
// when it names the same object twice in a row (equal strings are one object, and so is
// the empty array every never-filled list of an element type shares).

class DirectWriter {
 public:
  DirectWriter(const SaveData& d, std::string& out) : d_(d), out_(out) {}

  // Ids are given out as references are written, so reordering any two writes changes the ids
  // after them. False means a limit was exceeded; out_ may then hold part of a save, which
  // Serialize drops.
  bool Run() {
    const hw::nrbf::Schema& schema = GetSchema();
    const hw::nrbf::Limits& limits = schema.GetLimits();
    maxString_ = limits.maxStringBytes;
    // An upper bound for the string table: 1 for the player's parent name, 1 per quest and 4 per
    // item (name, ID, usedInObjID, parentTransformName). With 2 quests and 3 items that is 1 + 2 +
    // 12 = 15.
    size_t entries = 0, strings = 1;
    for (const auto* q : {&d_.activeQuests, &d_.completedQuests}) entries += q->size(), strings += q->size();
    for (const auto* l : ItemLists()) entries += l->size(), strings += 4 * l->size();
    if (entries > kMaxEntries) return false;
    InitStrings(strings);
    out_.clear();
    out_.reserve(1024 + 48 * strings + 64 * entries);

    // Header, then the root (id 1) after its library (id 2).
    const int32_t root = NextId();
    U8(uint8_t(hw::nrbf::RecordType::SerializedStreamHeader));
    I32(root), I32(-1), I32(1), I32(0);
    lib_ = NextId();
    prev_ = kNothing;
    U8(uint8_t(hw::nrbf::RecordType::BinaryLibrary));
    I32(lib_);
    Lps(kLibrary);
    Meta(kSaveData, root);
    int32_t listIds[kLists];
    // The lists are only referred to here. Their ids, 3 to 9 after the root's 1 and the library's
    // 2, are kept for the instances written further down.
    for (int32_t& id : listIds) id = RefNew();
    for (float f : {d_.playerPosition_X, d_.playerPosition_Y, d_.playerPosition_Z, d_.playerRotation_X, d_.playerRotation_Y,
                    d_.playerRotation_Z, d_.playerRotation_W})
      F32(f);
    if (!Str(d_.playerParentTransformName)) return false;
    I32(d_.hours), I32(d_.mins);

    // The lists, then their arrays in the order first referenced.
    struct ArrayOut {
      int list;
      int32_t id;
      int32_t length;
      uint32_t elem;
    };
    ArrayOut arrays[kLists];
    int narrays = 0;
    for (int i = 0; i < kLists; ++i) {
      const bool quests = i < kQuestLists;
      const int capacity = quests ? QuestList(i).Capacity() : ItemList(i).Capacity();
      const int count = quests ? QuestList(i).Count() : ItemList(i).Count();
      const int32_t version = quests ? QuestList(i).Version() : ItemList(i).Version();
      const uint32_t cls = quests ? kQuestList : kItemList;
      Instance(cls, listIds[i]);
      if (capacity == 0) {
        int32_t& shared = quests ? emptyQuests_ : emptyItems_;
        const int64_t key = quests ? kEmptyQuests : kEmptyItems;
        bool isNew;
        const int32_t id = Ref(key, shared, isNew);
        // List -1 marks a shared empty array, queued once however many lists refer to it. With no
        // parent name and all lists at capacity 0, both quest lists refer to id 10 and the five
        // item lists to id 11, so two arrays are written.
        if (isNew) arrays[narrays++] = {-1, id, 0, quests ? kQuest : kItem};
      } else {
        arrays[narrays++] = {i, RefNew(), capacity, quests ? kQuest : kItem};
      }
      I32(count), I32(version);
    }
    int32_t firstEntry[kLists] = {};
    for (int a = 0; a < narrays; ++a) {
      const ArrayOut& arr = arrays[a];
      U8(uint8_t(hw::nrbf::RecordType::BinaryArray));
      I32(arr.id);
      U8(0);
      I32(1);
      I32(arr.length);
      U8(uint8_t(hw::nrbf::BinaryType::Class));
      Lps(schema.Class(arr.elem).name);
      I32(lib_);
      const int count = arr.list < 0 ? 0 : arr.list < kQuestLists ? QuestList(arr.list).Count() : ItemList(arr.list).Count();
      // The references below take consecutive ids, so remembering the first is enough. With
      // counter_ at 20 and 3 entries they are 21, 22 and 23, and entry k is later written under
      // firstEntry + k.
      if (arr.list >= 0) firstEntry[arr.list] = counter_ + 1;
      for (int k = 0; k < count; ++k) RefNew();
      // The array must account for its full length, so unused capacity goes out as nulls: length 4
      // with 1 entry leaves a run of 3.
      NullRun(arr.length - count);
    }
    // The entries, array by array.
    for (int a = 0; a < narrays; ++a) {
      const int i = arrays[a].list;
      if (i < 0) continue;
      if (i < kQuestLists) {
        const auto& list = QuestList(i);
        for (size_t k = 0; k < list.size(); ++k) {
          Instance(kQuest, firstEntry[i] + int32_t(k));
          if (!Str(list[k].questName)) return false;
        }
      } else {
        const auto& list = ItemList(i);
        for (size_t k = 0; k < list.size(); ++k)
          if (!Item(list[k], firstEntry[i] + int32_t(k))) return false;
      }
    }
    U8(uint8_t(hw::nrbf::RecordType::MessageEnd));
    return out_.size() <= limits.maxBytes;
  }

 private:
  // prev_ holds either a string's id, which is positive, or one of these keys. Their negative
  // values keep the cases from being confused.
  static constexpr int64_t kNothing = -1;  // the last reference named no object that can come again
  static constexpr int64_t kEmptyQuests = -2;
  static constexpr int64_t kEmptyItems = -3;

  struct Slot {
    const std::string* text = nullptr;
    int32_t id = 0;  // 0: not written yet
  };

  std::array<const hw::nrbf::List<InventoryItemToSave>*, 5> ItemLists() const {
    return {&d_.objectsInInventory, &d_.bullets, &d_.batteries, &d_.objectsOutInventory, &d_.nonInvObjs};
  }
  const hw::nrbf::List<QuestSaveData>& QuestList(int i) const { return i == 0 ? d_.activeQuests : d_.completedQuests; }
  const hw::nrbf::List<InventoryItemToSave>& ItemList(int i) const { return *ItemLists()[size_t(i - kQuestLists)]; }

  void U8(uint8_t v) { out_.push_back(char(v)); }
  // Shifting puts the lowest byte first whatever the machine's own byte order is.
  void I32(int32_t v) {
    const uint32_t u = uint32_t(v);
    const char b[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
    out_.append(b, 4);
  }
  // The bits are copied rather than the value converted, so -0 and NaN are kept exactly.
  void F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    I32(int32_t(u));
  }
  // The byte length goes first, seven bits at a time from the lowest, with the high bit set while
  // more follow. 300 gives 44 with 2 left over, written as 0xAC 0x02. An empty string still writes
  // one 0 byte, because the loop tests at its end.
  void Lps(std::string_view s) {
    uint32_t n = uint32_t(s.size());
    do {
      const uint8_t b = n & 0x7F;
      n >>= 7;
      U8(n ? b | 0x80 : b);
    } while (n);
    out_.append(s);
  }
  // Picks the record by the length of the run; 255 is the largest count that fits the one-byte
  // form.
  void NullRun(int32_t n) {
    if (n <= 0) return;
    if (n == 1) {
      U8(uint8_t(hw::nrbf::RecordType::ObjectNull));
    } else if (n < 256) {
      U8(uint8_t(hw::nrbf::RecordType::ObjectNullMultiple256));
      U8(uint8_t(n));
    } else {
      U8(uint8_t(hw::nrbf::RecordType::ObjectNullMultiple));
      I32(n);
    }
  }

  int32_t NextId() { return ++counter_; }
  // A reference to an object met for the first time: it takes the next id.
  int32_t RefNew() {
    prev_ = kNothing;
    const int32_t id = NextId();
    U8(uint8_t(hw::nrbf::RecordType::MemberReference));
    I32(id);
    return id;
  }
  // A reference to an object that may come again (a string, a shared empty array).
  int32_t Ref(int64_t key, int32_t& id, bool& isNew) {
    isNew = false;
    // Only a repeat of the reference just before spends no id. Otherwise one is used up even if
    // the object already has its own, leaving a gap: an empty item list, a filled one and another
    // empty one spend three ids on two arrays.
    if (id != 0 && prev_ == key) {
      U8(uint8_t(hw::nrbf::RecordType::MemberReference));
      I32(id);
      return id;
    }
    const int32_t next = NextId();
    prev_ = key;
    if (id == 0) {
      id = next;
      isNew = true;
    }
    U8(uint8_t(hw::nrbf::RecordType::MemberReference));
    I32(id);
    return id;
  }

  // The class metadata at the first object of a class, ClassWithId after it.
  void Instance(uint32_t cls, int32_t id) {
    // 0 means the class has not been described yet. Ids start at 1, and the negated ones of the
    // item type are not 0 either, so no real id is mistaken for it.
    if (metaId_[cls] != 0) {
      U8(uint8_t(hw::nrbf::RecordType::ClassWithId));
      I32(id);
      I32(metaId_[cls]);
      return;
    }
    Meta(cls, id);
  }
  void Meta(uint32_t cls, int32_t id) {
    const hw::nrbf::ClassDecl& c = GetSchema().Class(cls);
    const bool system = c.library.empty();
    U8(uint8_t(system ? hw::nrbf::RecordType::SystemClassWithMembersAndTypes : hw::nrbf::RecordType::ClassWithMembersAndTypes));
    I32(id);
    Lps(c.name);
    I32(int32_t(c.members.size()));
    // The format wants all the names, then all the types, then the extra details of those types
    // that have them, hence three loops over the same members.
    for (const MemberDecl& m : c.members) Lps(m.name);
    for (const MemberDecl& m : c.members) U8(uint8_t(m.type));
    for (const MemberDecl& m : c.members) {
      switch (m.type) {
        case hw::nrbf::BinaryType::Primitive:
        case hw::nrbf::BinaryType::PrimitiveArray: U8(uint8_t(m.primitive)); break;
        case hw::nrbf::BinaryType::SystemClass: Lps(m.typeName); break;
        case hw::nrbf::BinaryType::Class:
          Lps(m.typeName);
          I32(lib_);  // every class of the file is in the one library
          break;
        default: break;
      }
    }
    if (!system) I32(lib_);
    metaId_[cls] = id;
  }

  bool Item(const InventoryItemToSave& it, int32_t id) {
    Instance(kItem, id);
    if (!Str(it.name) || !Str(it.ID)) return false;
    // The type is a value written in place: it takes a fresh, negated id.
    prev_ = kNothing;
    Instance(kItemType, -NextId());
    I32(int32_t(it.type));
    U8(it.charged ? 1 : 0);
    if (!Str(it.usedInObjID)) return false;
    for (float f : {it.ChargeLevel, it.px, it.py, it.pz, it.rx, it.ry, it.rz, it.rw}) F32(f);
    return Str(it.parentTransformName);
  }

  // Writes the text at its first use and a reference later. If a name takes id 40 and the ID has
  // the same text, 40 is repeated at no cost; the type then takes 41 and clears prev_, so the same
  // text in usedInObjID uses up 42 but still refers to 40. A null leaves prev_ alone. False means
  // the text is too long.
  bool Str(const std::optional<std::string>& s) {
    if (!s) {
      U8(uint8_t(hw::nrbf::RecordType::ObjectNull));
      return true;
    }
    Slot& slot = Find(*s);
    if (slot.id != 0 && prev_ == slot.id) {
      U8(uint8_t(hw::nrbf::RecordType::MemberReference));
      I32(slot.id);
      return true;
    }
    const int32_t next = NextId();
    if (slot.id != 0) {
      prev_ = slot.id;
      U8(uint8_t(hw::nrbf::RecordType::MemberReference));
      I32(slot.id);
      return true;
    }
    slot.id = next;
    prev_ = next;
    U8(uint8_t(hw::nrbf::RecordType::BinaryObjectString));
    I32(next);
    // Repair can change the length, so each branch tests the limit on the text it really writes.
    if (hw::nrbf::IsValidUtf8(*s)) {
      if (s->size() > maxString_) return false;
      Lps(*s);
    } else {
      // Never write what the reader refuses: a name cut inside a letter still saves.
      const std::string repaired = hw::nrbf::RepairUtf8(*s);
      if (repaired.size() > maxString_) return false;
      Lps(repaired);
    }
    return true;
  }

  // Equal strings are one object: an open-addressing table over the record's own strings.
  void InitStrings(size_t n) {
    // Doubling from 16 keeps the size a power of two, which the mask in Find needs, and leaves at
    // least half the slots free, so a probe always ends. 15 strings ask for 30 slots and get 32.
    size_t cap = 16;
    while (cap < 2 * n) cap *= 2;
    table_.assign(cap, Slot{});
  }
  // A new text claims a free slot whose id is still 0, which tells Str to write it out. Slots
  // point at the record's own strings, so the record must not change while Run is working.
  Slot& Find(const std::string& s) {
    const size_t mask = table_.size() - 1;
    for (size_t i = std::hash<std::string_view>{}(s) & mask;; i = (i + 1) & mask) {
      Slot& slot = table_[i];
      if (!slot.text) {
        slot.text = &s;
        return slot;
      }
      if (*slot.text == s) return slot;
    }
  }

  const SaveData& d_;
  std::string& out_;
  std::vector<Slot> table_;
  int32_t metaId_[6] = {};
  int32_t counter_ = 0;
  int32_t lib_ = 0;
  int64_t prev_ = kNothing;
  int32_t emptyQuests_ = 0;
  int32_t emptyItems_ = 0;
  uint32_t maxString_ = 0;
};

}  // namespace

const hw::nrbf::Schema& GetSchema() {
  // Built on the first call, once even if several threads arrive together. The reference stays
  // valid until the program ends.
  static const hw::nrbf::Schema schema = MakeSchema();
  return schema;
}

std::string SerializeThroughGraph(const SaveData& d) {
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
  // The root is looked up by index only now, because adding objects can move the storage of
  // g.objects.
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

// A finished save has at least its header, so an empty result can only mean failure.
// SaveController::Save relies on this to leave the last file in place.
std::string Serialize(const SaveData& d) {
  std::string out;
  if (!DirectWriter(d, out).Run()) return {};
  return out;
}

bool Deserialize(std::string_view bytes, SaveData& out, std::string& error) {
  // The reader reuses a graph's storage: one per thread, kept between loads.
  thread_local Graph g;
  if (!hw::nrbf::Read(bytes, GetSchema(), g, error)) return false;
  const auto& m = g.objects[g.root].members;
  Extractor x(g, error);
  auto quest = [&](const Object& o, QuestSaveData& q) { return x.Quest(o, q); };
  auto item = [&](const Object& o, InventoryItemToSave& it) { return x.Item(o, it); };
  // Filled apart from out, so a refusal halfway leaves the caller's record untouched.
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
  // After the seven lists come the floats at 7 to 13, the parent name at 14, and hours and mins at
  // 15 and 16.
  for (int i = 0; i < 7; ++i) *floats[i] = m[size_t(7 + i)].AsSingle();
  if (!x.Str(m[14], d.playerParentTransformName)) return false;
  d.hours = m[15].AsInt32();
  d.mins = m[16].AsInt32();
  out = std::move(d);
  return true;
}

}  // namespace SaveFormat
