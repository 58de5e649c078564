// The remoting-binary-format codec on a small schema of its own: what the reader accepts,
// what it refuses (and that it refuses cheaply), and what the writer lays out.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/formats/nrbf/List.h"
#include "engine/formats/nrbf/Nrbf.h"

using namespace hw::nrbf;

namespace {

const std::string kLib = "Lib, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
// These values index the class list in MakeSchema and are what Object::cls is compared with, so
// the two orders must match.
enum : uint32_t { kRoot, kItem, kKind };

// The schema most tests share: a Root holding an array of Items, a string, an integer and a Kind.
// The trailing true on Kind makes it a value type, which the tests expect in place inside its
// owner and refuse as a reference or as a record of its own. Member order matters too, since tests
// reach members by index.
Schema MakeSchema(Limits limits = {}) {
  std::vector<ClassDecl> c(3);
  c[kRoot] = {"Root", kLib,
              {MemberDecl::Cls("items", "Item[]", kLib), MemberDecl::Str("name"),
               MemberDecl::Prim("n", PrimitiveType::Int32), MemberDecl::Cls("kind", "Kind", kLib)}};
  c[kItem] = {"Item", kLib,
              {MemberDecl::Str("label"), MemberDecl::Prim("v", PrimitiveType::Single),
               MemberDecl::Prim("on", PrimitiveType::Boolean)}};
  c[kKind] = {"Kind", kLib, {MemberDecl::Prim("value__", PrimitiveType::Int32)}, true};
  return Schema(std::move(c), "Root", kLib, limits);
}

// ---- hand-built streams ----
struct Bytes {
  // The stream so far. The methods append to it and return the object, so a chain of calls reads
  // in stream order. Nothing is checked, which lets the tests build broken streams as easily as
  // good ones.
  std::string s;
  Bytes& U8(int v) {
    s.push_back(char(v));
    return *this;
  }
  Bytes& I32(int32_t v) {
    // Copies the bytes in host order, which matches the little-endian format on a little-endian
    // machine.
    char b[4];
    std::memcpy(b, &v, 4);
    s.append(b, 4);
    return *this;
  }
  Bytes& F32(float f) {
    char b[4];
    std::memcpy(b, &f, 4);
    s.append(b, 4);
    return *this;
  }
  // Writes the length in groups of seven bits, lowest first, with the high bit set while more
  // follow: 300 becomes AC 02. The loop body runs at least once, so an empty string still gets its
  // single 0 byte.
  Bytes& Str(std::string_view t) {
    uint32_t n = uint32_t(t.size());
    do {
      U8(int((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
      n >>= 7;
    } while (n);
    s.append(t);
    return *this;
  }
  // Record 0: the root's object id, a header id of -1 and version 1.0. It takes 1 + 4 * 4 = 17
  // bytes, the count the "no header" case cuts off.
  Bytes& Header(int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
  Bytes& Library(int32_t id, std::string_view name = kLib) { return U8(12).I32(id).Str(name); }
  // Writes the description of Root but none of its values: id, name, four member names, a kind
  // byte for each member, then the details some kinds need. The string member has no detail; 8
  // stands for Int32. The caller must append the four values in the same order: items, name, n,
  // kind.
  Bytes& RootRecord(int32_t id, int32_t lib) {
    U8(5).I32(id).Str("Root").I32(4).Str("items").Str("name").Str("n").Str("kind");
    U8(4).U8(1).U8(0).U8(4);
    Str("Item[]").I32(lib).U8(8).Str("Kind").I32(lib);
    return I32(lib);
  }
  // As RootRecord, for Item: a string and two primitives, 11 for Single and 1 for Boolean. The
  // label, the float and the boolean byte must follow.
  Bytes& ItemRecord(int32_t id, int32_t lib) {
    U8(5).I32(id).Str("Item").I32(3).Str("label").Str("v").Str("on").U8(1).U8(0).U8(0).U8(11).U8(1);
    return I32(lib);
  }
  // Unlike the two records above, this one is complete: the single Int32 value comes right after
  // the library id.
  Bytes& KindInPlace(int32_t id, int32_t lib, int32_t value) {
    return U8(5).I32(id).Str("Kind").I32(1).Str("value__").U8(0).U8(8).I32(lib).I32(value);
  }
  Bytes& String(int32_t id, std::string_view t) { return U8(6).I32(id).Str(t); }
  Bytes& Ref(int32_t id) { return U8(9).I32(id); }
  Bytes& Null() { return U8(10); }
  // A one-dimensional array of Item with no lower bounds. Records filling exactly length slots
  // must follow; a null run fills several at once.
  Bytes& Array(int32_t id, int32_t length, int32_t lib) { return U8(7).I32(id).U8(0).I32(1).I32(length).U8(4).Str("Item").I32(lib); }
  Bytes& End() { return U8(11); }
};

// Root(1) -> items array(3) defined after the item(4) that it holds; the name is written in
// place, referenced again by the item; the kind in place with a negative id.
Bytes ValidStream() {
  Bytes b;
  b.Header().Library(2).RootRecord(1, 2);
  // Array 3 and its item are referenced before they are defined, so the reader has to settle
  // references after the records have arrived.
  b.Ref(3).String(5, "root name").I32(7).KindInPlace(-6, 2, 4);
  b.Array(3, 3, 2).Ref(4).U8(13).U8(2);  // a forward reference, then a run of two nulls
  // The last two bytes of the stream are this boolean and the end record; the "bad boolean" case
  // below replaces exactly those two.
  b.ItemRecord(4, 2).Ref(5).F32(1.5f).U8(1);
  return b.End();
}

// Reports the reader's reason on failure and returns the result as well, so a caller can stop with
// ASSERT_TRUE before using the graph.
bool ReadOk(const std::string& s, Graph& g, const Schema& schema = MakeSchema()) {
  std::string err;
  bool ok = Read(s, schema, g, err);
  EXPECT_TRUE(ok) << err;
  return ok;
}

// Returns the reason for a refusal, or an empty string if the stream was accepted. A refusal
// without a reason fails here, so the two can't be confused unnoticed.
std::string Refusal(const std::string& s, const Schema& schema = MakeSchema()) {
  Graph g;
  std::string err;
  if (Read(s, schema, g, err)) return "";
  EXPECT_FALSE(err.empty());
  return err;
}

TEST(NrbfRead, HandBuiltStreamWithForwardAndRepeatedReferences) {
  Graph g;
  ASSERT_TRUE(ReadOk(ValidStream().s, g));
  const Object& root = g.objects[g.root];
  ASSERT_EQ(root.cls, kRoot);
  EXPECT_EQ(g.objects[root.members[1].object].text, "root name");
  EXPECT_EQ(root.members[2].AsInt32(), 7);
  const Object& kind = g.objects[root.members[3].object];
  EXPECT_EQ(kind.id, -6);
  EXPECT_EQ(kind.members[0].AsInt32(), 4);
  const Object& arr = g.objects[root.members[0].object];
  EXPECT_EQ(arr.length, 3);
  // Null slots aren't stored: the length is 3, but items holds one pair of slot number and value,
  // for slot 0.
  ASSERT_EQ(arr.items.size(), 1u);
  const Object& item = g.objects[arr.items[0].second.object];
  EXPECT_EQ(item.members[0].object, root.members[1].object) << "one string object, referenced twice";
  EXPECT_EQ(item.members[1].AsSingle(), 1.5f);
  EXPECT_TRUE(item.members[2].AsBool());
}

TEST(NrbfRead, AcceptsLibrariesBeforeAnyValueAndIgnoresBytesAfterTheEnd) {
  Bytes b;
  b.Header().Library(2).RootRecord(1, 2);
  // A library record may stand between two member values. It gives the same library a second id,
  // 9, and the kind that follows refers to it by that id.
  b.Ref(3).Library(9, kLib).String(5, "x").I32(0).KindInPlace(-6, 9, 1);
  b.Array(3, 0, 2).End().U8(0xFF).U8(0x00).Str("garbage");
  Graph g;
  EXPECT_TRUE(ReadOk(b.s, g));
}

TEST(NrbfRead, ClassWithIdReusesEarlierMetadataIncludingANegativeId) {
  Bytes b;
  b.Header().Library(2).RootRecord(1, 2).Ref(3).Null().I32(0).KindInPlace(-6, 2, 1);
  b.Array(3, 2, 2).Ref(4).Ref(7);
  b.ItemRecord(4, 2).Null().F32(0).U8(0);
  // Record 1 gives a new object id, 7, and the id of an earlier object, 4, whose class description
  // it reuses. The values follow directly, with no names or types.
  b.U8(1).I32(7).I32(4).String(8, "second").F32(2).U8(1);
  Graph g;
  ASSERT_TRUE(ReadOk(b.End().s, g));
  Bytes inPlace;  // a second value of the in-place class, described by id -6
  inPlace.Header().Library(2).RootRecord(1, 2).Ref(3).Null().I32(0).KindInPlace(-6, 2, 1).Array(3, 1, 2).Ref(4);
  inPlace.ItemRecord(4, 2).Null().F32(0).U8(0).End();
  ASSERT_TRUE(ReadOk(inPlace.s, g));
}

TEST(NrbfRead, NullRunsOfEveryKind) {
  // The lengths sit around 255, the largest count a one-byte run can hold. For 257 the slots are
  // filled by one null, a run of 255 and a four-byte run of 1; for 256 the last run is not needed.
  for (int32_t length : {1, 2, 255, 256, 257, 100000}) {
    SCOPED_TRACE(length);
    Bytes b;
    b.Header().Library(2).RootRecord(1, 2).Ref(3).Null().I32(0).KindInPlace(-6, 2, 0).Array(3, length, 2);
    int32_t left = length;
    // mix the three encodings: one null, up to 255, then the rest in one
    b.Null(), --left;
    if (left > 0) {
      int32_t n = std::min(left, 255);
      if (n == 1) b.Null(); else b.U8(13).U8(n);
      left -= n;
    }
    if (left > 0) b.U8(14).I32(left);
    Graph g;
    ASSERT_TRUE(ReadOk(b.End().s, g));
    // However long the array is, a run of nulls adds no entries to items.
    EXPECT_TRUE(g.objects[g.objects[g.root].members[0].object].items.empty());
  }
}

// Each case breaks one rule; the reader must refuse it with a reason.
TEST(NrbfRead, RefusesStreamsOutsideTheRules) {
  const std::string good = ValidStream().s;
  // Swaps one piece of the good stream for another. The pairs used below have equal lengths, so
  // length prefixes and later records stay intact and the changed piece is the sole difference.
  auto patched = [&](std::string_view from, std::string_view to) {
    std::string s = good;
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  // Starts with a valid header, library and root description and closes with the end record, so a
  // case spells out just the root's member values and the records after them.
  auto rootWith = [](const std::function<void(Bytes&)>& rest) {
    Bytes b;
    b.Header().Library(2).RootRecord(1, 2);
    rest(b);
    return b.End().s;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"class not allowed", patched("\x04" "Item\x03", "\x04" "Itex\x03")},
      {"member renamed", patched("\x05label", "\x05lobel")},
      {"member type changed", patched(std::string("\x01\x00\x00\x0b\x01", 5), std::string("\x01\x00\x00\x08\x01", 5))},
      {"library not allowed", patched("Lib, Version=1.0.0.0", "Bib, Version=1.0.0.0")},
      {"format version", patched(std::string("\xff\xff\xff\xff\x01\x00\x00\x00", 8), std::string("\xff\xff\xff\xff\x02\x00\x00\x00", 8))},
      {"no header", good.substr(17)},
      {"missing end", good.substr(0, good.size() - 1)},
      {"bad boolean", good.substr(0, good.size() - 2) + "\x02\x0b"},
      {"reference to a missing object", rootWith([](Bytes& b) { b.Ref(99).Null().I32(0).KindInPlace(-6, 2, 0); })},
      {"string member pointing at an array",
       rootWith([](Bytes& b) { b.Ref(3).Ref(3).I32(0).KindInPlace(-6, 2, 0).Array(3, 0, 2); })},
      {"array member pointing at a string",
       rootWith([](Bytes& b) { b.Ref(5).String(5, "s").I32(0).KindInPlace(-6, 2, 0); })},
      {"object id used twice",
       rootWith([](Bytes& b) { b.Ref(3).String(3, "s").I32(0).KindInPlace(-6, 2, 0).Array(3, 0, 2); })},
      {"null run past the end",
       rootWith([](Bytes& b) { b.Ref(3).Null().I32(0).KindInPlace(-6, 2, 0).Array(3, 4, 2).U8(13).U8(5); })},
      {"empty null run",
       rootWith([](Bytes& b) { b.Ref(3).Null().I32(0).KindInPlace(-6, 2, 0).Array(3, 4, 2).U8(14).I32(0); })},
      {"negative null run",
       rootWith([](Bytes& b) { b.Ref(3).Null().I32(0).KindInPlace(-6, 2, 0).Array(3, 4, 2).U8(14).I32(-4); })},
      {"array longer than the limit",
       rootWith([](Bytes& b) { b.Ref(3).Null().I32(0).KindInPlace(-6, 2, 0).Array(3, 0x7FFFFFFF, 2).U8(14).I32(0x7FFFFFFF); })},
      {"negative array length", rootWith([](Bytes& b) { b.Ref(3).Null().I32(0).KindInPlace(-6, 2, 0).Array(3, -1, 2); })},
      {"string longer than the stream",
       rootWith([](Bytes& b) { b.Ref(3).U8(6).I32(5).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x7F).Str("short"); })},
      {"string length of six bytes",
       rootWith([](Bytes& b) { b.Ref(3).U8(6).I32(5).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0x80).U8(0); })},
      {"string not UTF-8", rootWith([](Bytes& b) { b.Ref(3).String(5, "\xC0\xAF").I32(0).KindInPlace(-6, 2, 0).Array(3, 0, 2); })},
      {"value type referenced", rootWith([](Bytes& b) { b.Ref(3).Null().I32(0).Ref(3).Array(3, 0, 2); })},
      {"reference type in place",
       rootWith([](Bytes& b) { b.ItemRecord(3, 2).Null().F32(0).U8(0); })},
      {"value type standing alone",
       rootWith([](Bytes& b) { b.Ref(3).Null().I32(0).KindInPlace(-6, 2, 0).Array(3, 0, 2).KindInPlace(8, 2, 0); })},
      {"ClassWithId with unknown metadata", rootWith([](Bytes& b) { b.Ref(3).Null().I32(0).U8(1).I32(-6).I32(-77).I32(0); })},
      {"unknown library id", rootWith([](Bytes& b) { b.Ref(3).Null().I32(0).KindInPlace(-6, 42, 0); })},
      {"primitive-typed member record", rootWith([](Bytes& b) { b.U8(8).U8(8).I32(1); })},
      {"single-primitive array", rootWith([](Bytes& b) {
         // Record 15 is an array of primitives. It is well formed here, with id 3, no elements and
         // type Int32, but the schema's items member wants an array of Item.
         b.Ref(3).Null().I32(0).KindInPlace(-6, 2, 0).U8(15).I32(3).I32(0).U8(8);
       })},
      {"root of another class", []() {
         // Built without rootWith because the header must name object 4, an Item, as the root. The
         // records themselves are in order; what is wrong is that the schema asks for a Root
         // there.
         Bytes b;
         b.Header(4).Library(2).RootRecord(1, 2).Ref(3).Null().I32(0).KindInPlace(-6, 2, 0).Array(3, 1, 2).Ref(4);
         b.ItemRecord(4, 2).Null().F32(0).U8(0);
         return b.End().s;
       }()},
      {"jagged array", rootWith([](Bytes& b) {
         // Spelled out by hand because Array() always writes array type 0, and this case needs
         // type 1.
         b.Ref(3).Null().I32(0).KindInPlace(-6, 2, 0).U8(7).I32(3).U8(1).I32(1).I32(0).U8(4).Str("Item").I32(2);
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(Refusal(c.bytes), "") << "accepted";
  }
}

// A refusal quotes names from the stream; it must stay one short printable line, because
// it goes to the log and to savetool's one-line message.
TEST(NrbfRead, RefusalIsOneShortPrintableLine) {
  const std::string good = ValidStream().s;
  // The names try control characters, sheer length, and a two-byte letter with a line break behind
  // 300 plain characters.
  for (const std::string& name : {std::string("Evil\nClass\r\x1b[31m"), std::string(100000, 'x'),
                                  std::string(300, 'x') + std::string("\xd0\x96", 2) + "\n"}) {
    SCOPED_TRACE(name.size());
    std::string s = good;
    // The leading 4 is the name's length and the trailing 3 the low byte of the member count.
    // Together they pick out the class record: the array record also holds "\x04Item", but there
    // the library id 2 follows.
    const size_t at = s.find("\x04" "Item\x03");
    ASSERT_NE(at, std::string::npos);
    Bytes renamed;
    // Str writes a fresh length prefix, three bytes long for 100000 characters. Replacing the old
    // prefix and name, 5 bytes, leaves the member count in place.
    renamed.Str(name);
    s.replace(at, 5, renamed.s);
    const std::string err = Refusal(s);
    ASSERT_NE(err, "");
    EXPECT_LT(err.size(), 240u) << err;
    // The cast matters where char is signed: bytes of a multi-byte letter would be negative and
    // look like control characters.
    for (char c : err) EXPECT_GE(uint8_t(c), 0x20) << "control character in: " << err;
    EXPECT_NE(err.find("class not allowed"), std::string::npos) << err;
  }
}

TEST(NrbfRead, LimitsOnSizeObjectsAndDepth) {
  const std::string good = ValidStream().s;
  Limits small;
  small.maxBytes = good.size() - 1;
  EXPECT_NE(Refusal(good, MakeSchema(small)), "");
  Limits few;
  // The stream defines five objects: the root, the array, the item, the string and the kind in
  // place.
  few.maxObjects = 3;
  EXPECT_NE(Refusal(good, MakeSchema(few)), "");
  Limits shortStrings;
  shortStrings.maxStringBytes = uint32_t(kLib.size() - 1);
  EXPECT_NE(Refusal(good, MakeSchema(shortStrings)), "");
  // Every limit is set to exactly what the stream needs, which shows that reaching a limit is
  // allowed and that the refusals above come from going past it. The library name is the longest
  // string.
  Limits enough;
  enough.maxBytes = good.size();
  enough.maxObjects = 5;
  enough.maxDepth = 1;  // the kind is the root's last member: the root's level is gone by then
  enough.maxStringBytes = uint32_t(kLib.size());
  enough.maxArrayLength = 3;
  Graph g;
  EXPECT_TRUE(ReadOk(good, g, MakeSchema(enough)));
}

// Values in place inside values in place: each level not yet finished costs one level.
TEST(NrbfRead, DepthOfValuesInPlace) {
  // In Outer and Mid the nested value comes first and an integer after it, so both are still
  // unfinished while Inner is read. That makes three open levels; with the nested value last, a
  // level would already have been released.
  std::vector<ClassDecl> c(3);
  c[0] = {"Outer", kLib, {MemberDecl::Cls("a", "Mid", kLib), MemberDecl::Prim("b", PrimitiveType::Int32)}};
  c[1] = {"Mid", kLib, {MemberDecl::Cls("c", "Inner", kLib), MemberDecl::Prim("d", PrimitiveType::Int32)}, true};
  c[2] = {"Inner", kLib, {MemberDecl::Prim("e", PrimitiveType::Int32)}, true};
  Bytes b;
  b.Header().Library(2).U8(5).I32(1).Str("Outer").I32(2).Str("a").Str("b").U8(4).U8(0).Str("Mid").I32(2).U8(8).I32(2);
  b.U8(5).I32(-3).Str("Mid").I32(2).Str("c").Str("d").U8(4).U8(0).Str("Inner").I32(2).U8(8).I32(2);
  b.U8(5).I32(-4).Str("Inner").I32(1).Str("e").U8(0).U8(8).I32(2).I32(7);  // e
  b.I32(8).I32(9).End();                                                   // d, b
  for (uint32_t depth : {1u, 2u, 3u}) {
    Limits l;
    l.maxDepth = depth;
    Schema schema(c, "Outer", kLib, l);
    Graph g;
    std::string err;
    // Outer, Mid and Inner are open at the same time, so limits of 1 and 2 must refuse the stream
    // and 3 must accept it.
    EXPECT_EQ(Read(b.s, schema, g, err), depth == 3) << depth << ": " << err;
  }
}

TEST(NrbfRead, EveryPrefixOfAStreamIsRefused) {
  const std::string good = ValidStream().s;
  // Covers the empty stream up to the one lacking just its last byte, the end record. A cut at any
  // point must give a refusal with a reason, never a partial graph reported as good.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_NE(Refusal(good.substr(0, n)), "") << n;
}

// ---- writing ----

Graph SampleGraph() {
  // The graph used by the writer tests. One string object is shared by the root and all three
  // items, so the writer has to emit it once and refer to it afterwards.
  Graph g;
  // The root is added without members, because the objects they point at don't exist yet; they are
  // filled in at the end.
  g.root = g.AddInstance(kRoot, {});
  const uint32_t shared = g.AddString("shared");
  std::vector<std::pair<int32_t, Value>> slots;
  // The slots leave gaps of different sizes in the array of 560: 1 null after slot 0, 297 after
  // slot 2 and 259 after slot 300. The last two are too long for a one-byte run.
  for (int32_t i : {0, 2, 300}) {
    uint32_t item = g.AddInstance(kItem, {Value::Obj(shared), Value::Single(float(i)), Value::Bool(i == 2)});
    slots.push_back({i, Value::Obj(item)});
  }
  const uint32_t arr = g.AddArray(kItem, 560, std::move(slots));
  const uint32_t kind = g.AddInstance(kKind, {Value::Int32(-5)});
  g.objects[g.root].members = {Value::Obj(arr), Value::Obj(shared), Value::Int32(42), Value::Obj(kind)};
  return g;
}

TEST(NrbfWrite, WritesWhatItReadsAndReadsWhatItWrites) {
  std::string bytes, err;
  ASSERT_TRUE(Write(SampleGraph(), MakeSchema(), bytes, err)) << err;
  Graph g;
  ASSERT_TRUE(ReadOk(bytes, g));
  const Object& root = g.objects[g.root];
  EXPECT_EQ(root.members[2].AsInt32(), 42);
  EXPECT_EQ(g.objects[root.members[3].object].members[0].AsInt32(), -5);
  const Object& arr = g.objects[root.members[0].object];
  EXPECT_EQ(arr.length, 560);
  ASSERT_EQ(arr.items.size(), 3u);
  EXPECT_EQ(arr.items[1].first, 2);
  EXPECT_EQ(arr.items[2].first, 300);
  // Compares object indices, not text: the string must still be one shared object after the round
  // trip.
  for (auto& [slot, v] : arr.items) EXPECT_EQ(g.objects[v.object].members[0].object, root.members[1].object);
  std::string again;
  ASSERT_TRUE(Write(g, MakeSchema(), again, err));
  // Byte equality shows that reading kept everything the layout depends on, including sharing and
  // empty slots.
  EXPECT_EQ(again, bytes);
}

TEST(NrbfWrite, LayoutOfTheStandardSerializer) {
  std::string bytes, err;
  ASSERT_TRUE(Write(SampleGraph(), MakeSchema(), bytes, err)) << err;
  Bytes expect;
  // Objects and the library draw ids from one counter: the root takes 1, the library 2, the array
  // 3 and the string 4. The kind uses 5 with its sign turned, which is why the items start at 6.
  expect.Header().Library(2).RootRecord(1, 2);
  // items queued as 3; the name is new (4); the kind in place takes a fresh id (-5)
  expect.Ref(3).String(4, "shared").I32(42).KindInPlace(-5, 2, -5);
  // slots 0, 2, 300 of 560: one null, 297 nulls, 259 nulls; each item queued as it is met
  expect.Array(3, 560, 2).Ref(6).Null().Ref(7).U8(14).I32(297).Ref(8).U8(14).I32(259);
  // the string is met again: it moves the counter on (9, 10) except when it was the last asked
  expect.ItemRecord(6, 2).Ref(4).F32(0).U8(0);
  // The first item carried the full class description, so the second and third refer back to id 6
  // and write values alone.
  expect.U8(1).I32(7).I32(6).Ref(4).F32(2).U8(1);
  expect.U8(1).I32(8).I32(6).Ref(4).F32(300).U8(0);
  EXPECT_EQ(bytes, expect.End().s);
}

TEST(NrbfWrite, RefusesGraphsThatDoNotFitTheSchema) {
  std::string bytes, err;
  Graph g = SampleGraph();
  g.objects[g.root].members[2] = Value::Single(1.0f);  // n is an Int32
  EXPECT_FALSE(Write(g, MakeSchema(), bytes, err));
  // Each case starts from a fresh graph, so a refusal can't come from the damage done by the case
  // before.
  g = SampleGraph();
  g.objects[g.root].members[1] = g.objects[g.root].members[0];  // name pointing at the array
  EXPECT_FALSE(Write(g, MakeSchema(), bytes, err));
  g = SampleGraph();
  // Leaves Root with three values where the schema declares four.
  g.objects[g.root].members.pop_back();
  EXPECT_FALSE(Write(g, MakeSchema(), bytes, err));
}

// ---- the list model ----

TEST(NrbfUtf8, RepairReplacesEachBadByteAndKeepsTheRest) {
  // U+FFFD, the replacement character, as its three UTF-8 bytes. One is expected for each bad
  // byte, so a refused sequence of four bytes grows to twelve.
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"Мишка ñ 🙂", "Мишка ñ 🙂"},
      {"\xD0", fffd},                                 // a letter cut in half
      {"a\xC0\xAF" "b", "a" + fffd + fffd + "b"},     // an overlong '/'
      {"\xED\xA0\x80", fffd + fffd + fffd},          // a surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // past U+10FFFF
      {"x\xFF", "x" + fffd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(RepairUtf8(c.in), c.out);
    EXPECT_TRUE(IsValidUtf8(RepairUtf8(c.in)));
    // Ties the two functions together: a text counts as valid exactly when repairing it changes
    // nothing.
    EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out);
  }
}

TEST(NrbfList, CapacityAndCounterFollowTheDotNetList) {
  List<int> l;
  EXPECT_EQ(l.Capacity(), 0);
  // Storage starts at 0, becomes 4 with the first element and doubles when full, so the fifth Add
  // brings 8 and the ninth 16.
  const int capacities[] = {4, 4, 4, 4, 8, 8, 8, 8, 16};
  for (int i = 0; i < 9; ++i) {
    l.Add(i);
    EXPECT_EQ(l.Capacity(), capacities[i]);
    EXPECT_EQ(l.Version(), i + 1);
  }
  // The steps run in order on the same list, so each count builds on the one before: 0..8 loses
  // its first element, then 5, then 7 and 8, which leaves 1, 2, 3, 4, 6. Inserting or reordering a
  // step changes the numbers after it.
  struct Step {
    const char* what;
    std::function<void(List<int>&)> op;
    int count, capacity, versionDelta;
  } steps[] = {
      {"RemoveAt", [](List<int>& x) { x.RemoveAt(0); }, 8, 16, 1},
      {"RemoveAt out of range", [](List<int>& x) { x.RemoveAt(99); }, 8, 16, 0},
      {"Remove found", [](List<int>& x) { EXPECT_TRUE(x.Remove(5)); }, 7, 16, 1},
      {"Remove missing", [](List<int>& x) { EXPECT_FALSE(x.Remove(55)); }, 7, 16, 0},
      {"RemoveAll some", [](List<int>& x) { EXPECT_EQ(x.RemoveAll([](int v) { return v > 6; }), 2); }, 5, 16, 1},
      {"RemoveAll none", [](List<int>& x) { EXPECT_EQ(x.RemoveAll([](int v) { return v > 60; }), 0); }, 5, 16, 0},
      {"Set", [](List<int>& x) { x.Set(0, 10); }, 5, 16, 1},
      {"write in place", [](List<int>& x) { x[0] = 11; }, 5, 16, 0},
      {"Insert", [](List<int>& x) { x.Insert(1, 3); }, 6, 16, 1},
      {"Clear", [](List<int>& x) { x.Clear(); }, 0, 16, 1},
      {"Clear when empty", [](List<int>& x) { x.Clear(); }, 0, 16, 1},
      {"SetCapacity 0", [](List<int>& x) { x.SetCapacity(0); }, 0, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const int before = l.Version();
    s.op(l);
    EXPECT_EQ(l.Count(), s.count);
    EXPECT_EQ(l.Capacity(), s.capacity);
    // The counter moves once per changing call, however many elements go: RemoveAll drops two and
    // adds 1. Calls that find nothing, writes through [] and SetCapacity leave it alone, while
    // Clear counts even on an empty list.
    EXPECT_EQ(l.Version() - before, s.versionDelta);
  }
  List<int> full;
  for (int i = 0; i < 4; ++i) full.Add(i);
  // Inserting at an index equal to the count appends, and since all 4 places are taken the storage
  // must double first.
  full.Insert(4, 4);
  EXPECT_EQ(full.Capacity(), 8);
}

TEST(NrbfList, ClassNameNamesTheElementAndItsLibrary) {
  // The element's class and library stand inside the double brackets, so the same list type over
  // another library has a different name.
  EXPECT_EQ(ListClassName("Item", kLib), "System.Collections.Generic.List`1[[Item, " + kLib + "]]");
  const ClassDecl c = ListClassDecl("Item", kLib);
  ASSERT_EQ(c.members.size(), 3u);
  EXPECT_EQ(c.members[0].typeName, "Item[]");
  EXPECT_EQ(c.members[1].name, "_size");
  EXPECT_EQ(c.members[2].name, "_version");
  // The list class has no library of its own; the library appears in its name, as part of the
  // element type.
  EXPECT_TRUE(c.library.empty());
}

}  // namespace
