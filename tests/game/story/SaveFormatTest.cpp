// The save record against the bytes of "save.dat": round trips, list capacities and
// counters, and the files of the standard serializer (tests/data/nrbf, made by
// tools/nrbf-vectors with mono).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>
#include <optional>
#include <random>

#include "game/story/SaveFormat.h"
#include "game/story/SaveJson.h"
#include "StoryTestUtil.h"

using storytest::Fields;
using storytest::ReadVector;

namespace {

SaveData FromJson(const std::string& name) {
  SaveData d;
  std::string err;
  EXPECT_TRUE(SaveJson::Parse(ReadVector(name + ".json"), d, err)) << name << ": " << err;
  return d;
}

SaveData FromBytes(const std::string& bytes) {
  SaveData d;
  std::string err;
  EXPECT_TRUE(SaveFormat::Deserialize(bytes, d, err)) << err;
  return d;
}

template <class T> void ExpectListState(const hw::nrbf::List<T>& l, int count, int capacity, int version) {
  EXPECT_EQ(l.Count(), count);
  EXPECT_EQ(l.Capacity(), capacity);
  EXPECT_EQ(l.Version(), version);
}

TEST(SaveFormat, RoundTripKeepsEveryField) {
  const SaveData d = storytest::Sample();
  const SaveData back = FromBytes(SaveFormat::Serialize(d));
  EXPECT_EQ(Fields(back), Fields(d));
  EXPECT_TRUE(back == d);  // capacities and counters too
  EXPECT_EQ(back.playerParentTransformName, std::optional<std::string>("null"));
  EXPECT_EQ(back.batteries[0].parentTransformName, std::optional<std::string>("null"));
  EXPECT_FALSE(back.objectsInInventory[0].parentTransformName.has_value());
  EXPECT_EQ(back.objectsInInventory[0].usedInObjID, std::optional<std::string>(""));
  EXPECT_FALSE(back.bullets[0].usedInObjID.has_value());
  EXPECT_TRUE(std::signbit(back.objectsInInventory[0].rx));
}

TEST(SaveFormat, NewRecordRoundTripsWithEmptyListsAndNoParentName) {
  const SaveData back = FromBytes(SaveFormat::Serialize(SaveData{}));
  EXPECT_TRUE(back == SaveData{});
  EXPECT_FALSE(back.playerParentTransformName.has_value());
  ExpectListState(back.nonInvObjs, 0, 0, 0);
}

// Every vector of the standard serializer reads as the values it was made from.
TEST(SaveFormatVectors, EachReadsAsItsValues) {
  for (const char* name : {"empty", "basic", "full", "shared", "distinct_equal", "grown", "items200", "odd"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Fields(FromBytes(ReadVector(std::string(name) + ".dat"))), Fields(FromJson(name)));
  }
}

// Records the serializer's program built entry by entry come out byte for byte the same
// from ours, repeated strings (the same string objects) included.
TEST(SaveFormatVectors, SameBytesForRecordsBuiltEntryByEntry) {
  for (const char* name : {"empty", "basic", "full", "shared", "items200"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SaveFormat::Serialize(FromJson(name)), ReadVector(std::string(name) + ".dat"));
  }
}

// What we read from the serializer we write back unchanged: capacities, counters, null runs.
TEST(SaveFormatVectors, RewritingAVectorGivesItsBytes) {
  for (const char* name : {"empty", "basic", "full", "shared", "grown", "items200"}) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadVector(std::string(name) + ".dat");
    EXPECT_EQ(SaveFormat::Serialize(FromBytes(bytes)), bytes);
  }
}

TEST(SaveFormatVectors, OddButLegalStreams) {
  // Equal texts in separate string objects; a null list; type numbers without a name; one
  // item object in two lists.
  const SaveData odd = FromBytes(ReadVector("odd.dat"));
  ExpectListState(odd.bullets, 0, 0, 0);
  ASSERT_EQ(odd.objectsInInventory.Count(), 2);
  EXPECT_EQ(int(odd.objectsInInventory[0].type), 42);
  EXPECT_EQ(int(odd.objectsInInventory[1].type), -3);
  ASSERT_EQ(odd.objectsOutInventory.Count(), 1);
  EXPECT_EQ(odd.objectsOutInventory[0], odd.objectsInInventory[0]);
  const SaveData distinct = FromBytes(ReadVector("distinct_equal.dat"));
  EXPECT_EQ(distinct.activeQuests[1].questName, std::optional<std::string>("null"));
  // Ours writes the equal texts once; the serializer still reads them as the same values.
  EXPECT_EQ(Fields(FromBytes(SaveFormat::Serialize(distinct))), Fields(distinct));
}

TEST(SaveFormatVectors, BytesAfterTheEndAreIgnored) {
  const std::string tail = ReadVector("trailing.dat");
  const std::string plain = ReadVector("basic.dat");
  ASSERT_GT(tail.size(), plain.size());
  EXPECT_EQ(Fields(FromBytes(tail)), Fields(FromBytes(plain)));
}

// The serializer's program made "grown" with these very steps; replaying them here must
// give its bytes, which pins the capacity growth, the counters and every null-run record.
TEST(SaveFormatVectors, ListsThatGrewAndShrankMatchTheSerializer) {
  auto item = [](const std::string& n, const std::string& id, int type, float y) {
    InventoryItemToSave it;
    it.name = n;
    it.ID = id;
    it.type = InventoryObjType(type);
    it.py = y;
    it.rw = 1;
    return it;
  };
  SaveData d;
  for (int i = 0; i < 20; ++i) d.activeQuests.Add({"a" + std::to_string(i)});
  for (int i = 0; i < 15; ++i) d.activeQuests.RemoveAt(i % d.activeQuests.Count());
  for (int i = 0; i < 5; ++i) d.completedQuests.Add({"c" + std::to_string(i)});
  d.completedQuests.Set(1, {"c1b"});
  d.completedQuests.RemoveAll([](const QuestSaveData& q) { return q.questName == "c3"; });
  d.completedQuests.RemoveAll([](const QuestSaveData& q) { return q.questName == "none"; });
  for (int i = 0; i < 300; ++i)
    d.objectsInInventory.Add(item("i" + std::to_string(i), "I" + std::to_string(i), i % 10, float(i)));
  for (int i = 0; i < 290; ++i) d.objectsInInventory.RemoveAt(d.objectsInInventory.Count() - 1 - (i % 7));
  for (int i = 0; i < 3; ++i) d.bullets.Add(item("b" + std::to_string(i), "B" + std::to_string(i), 4, float(i)));
  for (int i = 0; i < 5; ++i) d.batteries.Add(item("p" + std::to_string(i), "P" + std::to_string(i), 8, float(i)));
  d.batteries.Clear();
  d.objectsOutInventory.Add(item("o0", "O0", 1, 0));
  EXPECT_TRUE(d.objectsOutInventory.Remove(d.objectsOutInventory[0]));
  d.nonInvObjs.Insert(0, item("n0", "N0", 9, 0));
  d.nonInvObjs.Insert(0, item("n1", "N1", 9, 1));
  d.nonInvObjs.Insert(1, item("n2", "N2", 9, 2));
  d.nonInvObjs.Clear();
  d.nonInvObjs.Add(item("n3", "N3", 9, 3));
  d.playerParentTransformName = "null";

  ExpectListState(d.activeQuests, 5, 32, 35);
  ExpectListState(d.completedQuests, 4, 8, 7);
  ExpectListState(d.objectsInInventory, 10, 512, 590);
  ExpectListState(d.batteries, 0, 8, 6);
  ExpectListState(d.objectsOutInventory, 0, 4, 2);
  EXPECT_EQ(SaveFormat::Serialize(d), ReadVector("grown.dat"));
  EXPECT_TRUE(FromBytes(ReadVector("grown.dat")) == d);
}

// The reader's rules on top of the stream's: lists must hold exactly _size entries first.
TEST(SaveFormat, RefusesListsWhoseSizeDisagreesWithTheirSlots) {
  std::string bytes = SaveFormat::Serialize(storytest::Sample());
  // activeQuests is the first list record: its _size follows its _items reference.
  const std::string listName = hw::nrbf::ListClassName("QuestSaveData", SaveFormat::kLibrary);
  size_t at = bytes.find(listName);
  ASSERT_NE(at, std::string::npos);
  at = bytes.find("_version", at);
  // member types (3 bytes), "QuestSaveData[]" + lib id, then the reference record (5 bytes)
  at = bytes.find("QuestSaveData[]", at) + 15 + 4 + 5;
  for (int32_t size : {3, -1, 5}) {
    SCOPED_TRACE(size);
    std::string bad = bytes;
    std::memcpy(&bad[at], &size, 4);
    SaveData d;
    std::string err;
    EXPECT_FALSE(SaveFormat::Deserialize(bad, d, err));
    EXPECT_FALSE(err.empty());
  }
}

// A stream may name one object many times; copying it out must stay within bounds.
TEST(SaveFormat, RefusesAFileThatNamesOneBigItemOverAndOver) {
  using namespace hw::nrbf;
  const Schema& schema = SaveFormat::GetSchema();
  const std::string lib = SaveFormat::kLibrary;
  const uint32_t kSave = uint32_t(schema.Find("SaveData", lib)), kItem = uint32_t(schema.Find("InventoryItemToSave", lib)),
                 kType = uint32_t(schema.Find("InventoryObjType", lib)),
                 kQuestList = uint32_t(schema.Find(ListClassName("QuestSaveData", lib), "")),
                 kItemList = uint32_t(schema.Find(ListClassName("InventoryItemToSave", lib), "")),
                 kQuest = uint32_t(schema.Find("QuestSaveData", lib));
  for (int copies : {40, 4000}) {
    Graph g;
    g.root = g.AddInstance(kSave, {});
    const uint32_t big = g.AddString(std::string(copies == 40 ? 1u << 20 : 10u, 'x'));
    const uint32_t type = g.AddInstance(kType, {Value::Int32(0)});
    std::vector<Value> fields{Value::Obj(big), Value::Obj(big), Value::Obj(type), Value::Bool(false), Value::Null()};
    for (int i = 0; i < 8; ++i) fields.push_back(Value::Single(0));
    fields.push_back(Value::Null());
    const uint32_t item = g.AddInstance(kItem, fields);
    std::vector<std::pair<int32_t, Value>> slots;
    for (int i = 0; i < copies; ++i) slots.push_back({i, Value::Obj(item)});
    const uint32_t many = g.AddArray(kItem, copies, slots);
    const uint32_t emptyQuests = g.AddArray(kQuest, 0, {});
    std::vector<Value> root;
    for (int i = 0; i < 2; ++i) root.push_back(Value::Obj(g.AddInstance(kQuestList, {Value::Obj(emptyQuests), Value::Int32(0), Value::Int32(0)})));
    for (int i = 0; i < 5; ++i) root.push_back(Value::Obj(g.AddInstance(kItemList, {Value::Obj(many), Value::Int32(copies), Value::Int32(copies)})));
    for (int i = 0; i < 7; ++i) root.push_back(Value::Single(0));
    root.push_back(Value::Null());
    root.push_back(Value::Int32(0));
    root.push_back(Value::Int32(0));
    g.objects[g.root].members = root;
    std::string bytes, err;
    ASSERT_TRUE(Write(g, schema, bytes, err)) << err;
    SaveData d;
    // 5 lists x 40 copies x 2 MiB of text; 5 x 4000 entries is fine
    EXPECT_EQ(SaveFormat::Deserialize(bytes, d, err), copies == 4000) << copies << ": " << err;
  }
}

TEST(SaveFormat, DeserializeFailureLeavesTheRecordAlone) {
  SaveData d = storytest::Sample();
  const std::string before = Fields(d);
  std::string bytes = SaveFormat::Serialize(SaveData{});
  std::string err;
  for (size_t n : {size_t(0), size_t(1), size_t(17), bytes.size() / 2, bytes.size() - 1}) {
    EXPECT_FALSE(SaveFormat::Deserialize(std::string_view(bytes).substr(0, n), d, err)) << n;
  }
  EXPECT_FALSE(SaveFormat::Deserialize("not a save at all", d, err));
  EXPECT_EQ(Fields(d), before);
}

// A name cut inside a letter (or any bytes that are not UTF-8) must not make the whole save
// unreadable: the bad bytes become U+FFFD and everything else is kept.
TEST(SaveFormat, TextThatIsNotUtf8StillSavesAndLoads) {
  SaveData d = storytest::Sample();
  d.playerParentTransformName = std::string("Маш\xD0", 7);  // the last letter cut in half
  d.activeQuests.Add({std::string("a\xFF\xC0\xAFz")});       // a stray byte and an overlong '/'
  const std::string bytes = SaveFormat::Serialize(d);
  ASSERT_FALSE(bytes.empty());
  SaveData back = FromBytes(bytes);
  EXPECT_EQ(back.playerParentTransformName, std::optional<std::string>("Маш\xEF\xBF\xBD"));
  EXPECT_EQ(back.activeQuests[back.activeQuests.Count() - 1].questName,
            std::optional<std::string>("a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"));
  back.playerParentTransformName = d.playerParentTransformName;
  back.activeQuests.Set(back.activeQuests.Count() - 1, d.activeQuests[d.activeQuests.Count() - 1]);
  EXPECT_EQ(Fields(back), Fields(d));  // nothing else changed
}

// What the reader would refuse is never written: Serialize gives nothing for it.
TEST(SaveFormat, RecordBeyondTheReadersLimitsIsNotWritten) {
  SaveData many;
  for (int i = 0; i < (1 << 16) + 1; ++i) many.activeQuests.Add({"q"});
  EXPECT_EQ(SaveFormat::Serialize(many), "");
  SaveData huge;
  huge.playerParentTransformName = std::string((1u << 20) + 1, 'x');
  EXPECT_EQ(SaveFormat::Serialize(huge), "");
  SaveData justRight;
  justRight.playerParentTransformName = std::string(1u << 20, 'x');
  EXPECT_TRUE(FromBytes(SaveFormat::Serialize(justRight)) == justRight);
}

TEST(InventoryItemToSave, ItemThatFellThroughTheWorldComesBackFromAbove) {
  struct Case {
    float py, restored;
  } cases[] = {{-60.0f, 50.0f}, {-50.0f, -50.0f}, {-50.01f, 50.0f}, {3.0f, 3.0f}, {-49.0f, -49.0f}};
  for (const Case& c : cases) {
    InventoryItemToSave it;
    it.px = 1;
    it.py = c.py;
    it.pz = 2;
    const glm::vec3 p = it.RestorePosition();
    EXPECT_EQ(p, glm::vec3(1, c.restored, 2)) << c.py;
  }
}

TEST(SaveJson, DumpParsesBackToTheSameRecord) {
  SaveData d = storytest::Sample();
  d.objectsInInventory[0].ChargeLevel = std::numeric_limits<float>::infinity();
  d.objectsInInventory[0].name = "quote \" backslash \\ tab \t nl \n bell \x07";
  SaveData back;
  std::string err;
  ASSERT_TRUE(SaveJson::Parse(SaveJson::Dump(d), back, err)) << err;
  EXPECT_EQ(Fields(back), Fields(d));
  EXPECT_NE(SaveJson::Dump(d).find("\"type\":\"Flashlight\""), std::string::npos);
}

TEST(SaveJson, RefusesWhatIsNotASaveObject) {
  const char* bad[] = {"", "[]", "{\"hours\":1.5}", "{\"hours\":99999999999}", "{\"nope\":1}",
                       "{\"objectsInInventory\":[{\"type\":\"Banana\"}]}", "{\"playerPosition_X\":1e39}",
                       "{\"activeQuests\":[{\"questName\":\"x\"}]", "{} trailing"};
  for (const char* text : bad) {
    SaveData d;
    std::string err;
    EXPECT_FALSE(SaveJson::Parse(text, d, err)) << text;
    EXPECT_FALSE(err.empty());
  }
}

}  // namespace

// ---- the direct writer against the general codec ----------------------------------------

// Records of every shape the writer has a rule for: equal strings next to each other and
// apart (one object, and a reference that repeats the last id), absent and empty strings,
// text that is not UTF-8, names long enough for a two-byte length, lists never filled
// (the shared empty array), emptied and shrunk lists, null runs past 255, odd floats.
class RecordMaker {
 public:
  explicit RecordMaker(uint32_t seed) : rng_(seed) {}

  SaveData Make() {
    SaveData d;
    for (auto* l : {&d.activeQuests, &d.completedQuests}) FillList(*l, [&] { return QuestSaveData{Text()}; });
    for (auto* l : {&d.objectsInInventory, &d.bullets, &d.batteries, &d.objectsOutInventory, &d.nonInvObjs})
      FillList(*l, [&] { return Item(); });
    d.playerPosition_X = Float(), d.playerPosition_Y = Float(), d.playerPosition_Z = Float();
    d.playerRotation_X = Float(), d.playerRotation_Y = Float(), d.playerRotation_Z = Float(), d.playerRotation_W = Float();
    d.playerParentTransformName = Text();
    d.hours = int(rng_()) % 24, d.mins = int(rng_());
    return d;
  }

 private:
  int Pick(int n) { return int(rng_() % uint32_t(n)); }

  std::optional<std::string> Text() {
    static const char* const kPool[] = {"", "Key", "Key", "Container", "5f0c2a8e-7d1b-4c3e", "null",
                                        "Ключ 🦉", "bad \xff\xfe text", "cut \xe2\x82"};
    const int r = Pick(12);
    if (r == 9) return std::nullopt;
    if (r == 10) return std::string(size_t(120 + Pick(300)), char('a' + Pick(3)));  // lengths past 127
    if (r == 11) return "item" + std::to_string(Pick(40));
    return std::string(kPool[r]);
  }

  float Float() {
    switch (Pick(8)) {
      case 0: return std::numeric_limits<float>::quiet_NaN();
      case 1: return -0.0f;
      case 2: return std::numeric_limits<float>::infinity();
      default: return float(int(rng_() % 20001) - 10000) / 7.0f;
    }
  }

  InventoryItemToSave Item() {
    InventoryItemToSave it;
    it.name = Text(), it.ID = Pick(3) ? Text() : it.name, it.usedInObjID = Text();
    it.parentTransformName = Pick(3) ? Text() : it.usedInObjID;
    it.type = InventoryObjType(Pick(12));
    it.charged = Pick(2) == 1;
    it.ChargeLevel = Float();
    it.SetPose({Float(), Float(), Float()}, {Float(), Float(), Float(), Float()});
    return it;
  }

  template <class T, class F> void FillList(hw::nrbf::List<T>& l, F make) {
    switch (Pick(6)) {
      case 0: return;  // never filled
      case 1:          // filled, then emptied: the array keeps its slots
        for (int i = Pick(9); i >= 0; --i) l.Add(make());
        l.Clear();
        return;
      case 2:  // a capacity far past the entries: a long null run
        l.SetCapacity(300 + Pick(400));
        for (int i = Pick(5); i >= 0; --i) l.Add(make());
        return;
      default:
        for (int i = Pick(30); i >= 0; --i) l.Add(make());
        if (Pick(2)) l.RemoveAt(Pick(l.Count() + 1));
        return;
    }
  }

  std::mt19937 rng_;
};

TEST(SaveFormatDirect, WritesTheGeneralCodecsBytesForVariedRecords) {
  for (uint32_t seed = 1; seed <= 250; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const SaveData d = RecordMaker(seed).Make();
    const std::string direct = SaveFormat::Serialize(d);
    const std::string general = SaveFormat::SerializeThroughGraph(d);
    ASSERT_FALSE(general.empty());
    const size_t same = size_t(std::mismatch(direct.begin(), direct.end(), general.begin(), general.end()).first - direct.begin());
    ASSERT_TRUE(direct == general) << direct.size() << " bytes against " << general.size() << ", the first difference at byte "
                                   << same;
    // What it wrote reads back to a record that writes the same bytes again.
    SaveData back;
    std::string err;
    ASSERT_TRUE(SaveFormat::Deserialize(direct, back, err)) << err;
    ASSERT_TRUE(SaveFormat::Serialize(back) == direct);
  }
}

TEST(SaveFormatDirect, RefusesWhatTheGeneralCodecRefuses) {
  SaveData d;
  d.playerParentTransformName = std::string((1u << 20) + 1, 'x');  // one string past the reader's limit
  EXPECT_TRUE(SaveFormat::SerializeThroughGraph(d).empty());
  EXPECT_TRUE(SaveFormat::Serialize(d).empty());
}
