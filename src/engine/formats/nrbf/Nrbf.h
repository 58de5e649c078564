#pragma once
// A reader and writer of the MS-NRBF binary serialization stream (the remoting binary
// format), limited to what a standard serializer writes for plain records: classes with
// typed members, strings, single-dimensional arrays of classes, references and null runs.
//
// The codec knows nothing of the game. The caller gives a Schema: the allow-list of the
// classes a stream may hold, each with its library and its members exactly as the class
// metadata must declare them. A stream that names anything else is refused.
//
// Reading is written for hostile input: every count is checked against the bytes that are
// actually left and against the Schema's limits before it is used, nothing is allocated
// from an untrusted count, records nest only through an explicit, bounded stack, and every
// reference must resolve to an object of the declared kind. See README.md for the record
// types supported and how the writer matches the standard serializer byte for byte.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hw::nrbf {

enum class RecordType : uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
  ArraySinglePrimitive = 15,
  ArraySingleObject = 16,
  ArraySingleString = 17,
};

enum class BinaryType : uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
  None = 0,
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
  Null = 17,
  String = 18,
};

// Bytes a fixed-size primitive takes in the stream; 0 for the ones the codec does not
// handle (Char, Decimal, Null, String).
int PrimitiveSize(PrimitiveType t);

// True when s is well-formed UTF-8: no overlong forms, surrogates or values past U+10FFFF.
bool IsValidUtf8(std::string_view s);
// s with every byte that starts no well-formed sequence replaced by U+FFFD.
std::string RepairUtf8(std::string_view s);

// ---- the allow-list ---------------------------------------------------------------------

// One member as the class metadata declares it.
struct MemberDecl {
  std::string name;
  BinaryType type = BinaryType::Primitive;
  PrimitiveType primitive = PrimitiveType::None;  // Primitive
  std::string typeName;                           // SystemClass and Class: the class name
  std::string library;                            // Class: the library's display name

  static MemberDecl Prim(std::string name, PrimitiveType p);
  static MemberDecl Str(std::string name);
  // A class in a library; a typeName ending in "[]" is an array of that class.
  static MemberDecl Cls(std::string name, std::string typeName, std::string library);
  static MemberDecl SysCls(std::string name, std::string typeName);
};

// A class a stream may hold. An empty library means a system class (written without a
// library). A value type (an enum, a struct) is written in place wherever it is used; any
// other class is written once and referenced.
struct ClassDecl {
  std::string name;
  std::string library;
  std::vector<MemberDecl> members;
  bool valueType = false;
};

struct Limits {
  size_t maxBytes = 16u << 20;          // the whole stream
  uint32_t maxObjects = 1u << 20;       // object records, strings included
  int32_t maxArrayLength = 1 << 20;     // slots of one array (nothing is allocated per slot)
  uint32_t maxStringBytes = 1u << 20;   // one string
  uint32_t maxDepth = 16;               // records nested in place
};

class Schema {
 public:
  Schema() = default;
  Schema(std::vector<ClassDecl> classes, std::string rootClass, std::string rootLibrary, Limits limits = {});

  const std::vector<ClassDecl>& Classes() const { return classes_; }
  const ClassDecl& Class(uint32_t index) const { return classes_[index]; }
  // The index of an allowed class, or -1.
  int Find(std::string_view name, std::string_view library) const;
  int Root() const { return root_; }
  const Limits& GetLimits() const { return limits_; }
  bool AllowsLibrary(std::string_view library) const;

  // The index a declared Class/SystemClass member refers to (-1 when none): for "X[]"
  // members this is X, the element class, and IsArrayMember() tells them apart.
  int MemberClass(const MemberDecl& m) const;
  static bool IsArrayMember(const MemberDecl& m);
  // The same for member i of class cls, looked up once when the schema is made.
  int MemberClass(uint32_t cls, size_t i) const { return memberClass_[cls][i]; }

 private:
  std::vector<ClassDecl> classes_;
  std::unordered_map<std::string, int> index_;  // library + '\n' + name
  std::vector<std::vector<int>> memberClass_;
  int root_ = -1;
  Limits limits_;
};

// ---- the object graph -------------------------------------------------------------------

// A member value or an array slot.
struct Value {
  enum class Kind : uint8_t { Null, Primitive, Object };
  Kind kind = Kind::Null;
  PrimitiveType primitive = PrimitiveType::None;
  uint64_t bits = 0;    // Primitive: the value's bytes, little end first
  uint32_t object = 0;  // Object: an index into Graph::objects (strings are objects too)

  static Value Null() { return {}; }
  static Value Obj(uint32_t index) {
    Value v;
    v.kind = Kind::Object;
    v.object = index;
    return v;
  }
  static Value Bool(bool b) { return Raw(PrimitiveType::Boolean, b ? 1 : 0); }
  static Value Int32(int32_t i) { return Raw(PrimitiveType::Int32, uint32_t(i)); }
  static Value Single(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return Raw(PrimitiveType::Single, u);
  }
  static Value Raw(PrimitiveType p, uint64_t bits) {
    Value v;
    v.kind = Kind::Primitive;
    v.primitive = p;
    v.bits = bits;
    return v;
  }
  bool IsNull() const { return kind == Kind::Null; }
  bool AsBool() const { return bits != 0; }
  int32_t AsInt32() const { return int32_t(uint32_t(bits)); }
  float AsSingle() const {
    uint32_t u = uint32_t(bits);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
};

struct Object {
  enum class Kind : uint8_t { Instance, Array, String };
  Kind kind = Kind::Instance;
  int32_t id = 0;    // as read (negative for values written in place); the writer assigns its own
  uint32_t cls = 0;  // Instance: its class; Array: the element class (indices into the Schema)
  std::vector<Value> members;                   // Instance: one per declared member
  int32_t length = 0;                           // Array: the number of slots
  std::vector<std::pair<int32_t, Value>> items;  // Array: the non-null slots, by rising index
  std::string text;                             // String, UTF-8
};

struct Graph {
  std::vector<Object> objects;
  uint32_t root = 0;

  uint32_t AddString(std::string text);
  uint32_t AddInstance(uint32_t cls, std::vector<Value> members);
  uint32_t AddArray(uint32_t elementClass, int32_t length, std::vector<std::pair<int32_t, Value>> items);
};

// ---- reading and writing -----------------------------------------------------------------

// Reads one stream from the start of bytes and stops at its MessageEnd; bytes after it are
// ignored. On failure returns false with a one-line reason and leaves out unspecified. The
// storage of objects already in out is reused, so reading into the same graph again
// allocates little.
bool Read(std::string_view bytes, const Schema& schema, Graph& out, std::string& error);

// Writes the graph reachable from graph.root as the standard serializer lays it out:
// objects breadth first in the order first referenced, ids from one counter shared with
// the libraries, class metadata once per class and ClassWithId after, null runs collapsed.
// Each string object is written once and referenced after. Returns false (with a reason)
// when the graph does not fit the schema.
bool Write(const Graph& graph, const Schema& schema, std::string& out, std::string& error);

}  // namespace hw::nrbf
