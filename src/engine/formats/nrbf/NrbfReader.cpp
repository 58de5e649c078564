// The stream reader. It parses records one after another with an explicit stack for the
// records nested in place, so hostile nesting costs a bounded stack, never the C++ one.
// References are collected while parsing and resolved after MessageEnd, which is what
// makes forward references (the normal case: breadth-first order) work.
#include <algorithm>
#include <unordered_map>

#include "engine/formats/nrbf/Nrbf.h"

namespace hw::nrbf {
namespace {

class Reader {
 public:
  Reader(std::string_view bytes, const Schema& schema, Graph& graph, std::string& error)
      : s_(schema), g_(graph), err_(error), begin_(reinterpret_cast<const uint8_t*>(bytes.data())),
        p_(begin_), end_(begin_ + bytes.size()) {}

  bool Run() {
    if (size_t(end_ - begin_) > s_.GetLimits().maxBytes) return Fail("stream larger than the limit");
    if (s_.Root() < 0) return Fail("the schema has no root class");
    // A graph read into before keeps its objects' storage: they are reused in order (a save
    // read again and again allocates next to nothing), and the tail is dropped at the end.
    used_ = 0;
    // Every object takes at least five bytes of the stream, so this is bounded by bytes
    // that exist; a quarter of that bound covers real saves without regrowing.
    g_.objects.reserve(std::min<size_t>(size_t(end_ - begin_) / 20, s_.GetLimits().maxObjects));
    pending_.reserve(g_.objects.capacity());
    // Writers number objects from 1 up, so ids below the object bound go in a table; an id
    // past it (legal, rare) goes in the map. Both are bounded by bytes that exist.
    denseIds_.assign(std::min<size_t>(size_t(end_ - begin_) / 5 + 2, s_.GetLimits().maxObjects + 2), kNoIndex);
    uint8_t t;
    if (!U8(t)) return false;
    if (t != uint8_t(RecordType::SerializedStreamHeader)) return Fail("no stream header");
    int32_t headerId, major, minor;
    if (!I32(rootId_) || !I32(headerId) || !I32(major) || !I32(minor)) return false;
    if (major != 1 || minor != 0) return Fail("unsupported format version");
    for (;;) {
      if (stack_.empty()) {
        if (!U8(t)) return false;
        if (t == uint8_t(RecordType::MessageEnd)) break;
        if (!TopLevel(RecordType(t))) return false;
      } else if (!Step()) {
        return false;
      }
    }
    g_.objects.resize(used_);
    return Resolve();
  }

 private:
  // What a reference must point at.
  enum class Want : uint8_t { String, Instance, Array };
  struct Pending {
    uint32_t object;
    int32_t slot;  // member index, or index into the array's items
    int32_t ref;
    Want want;
    uint32_t cls;
  };
  struct Frame {
    uint32_t object;
    int32_t next;  // next member, or next array slot
  };

  // ---- bytes ----
  // The reason often quotes a name from the stream; it is kept to one short, printable
  // line, since it goes to the log and to a tool's one-line message.
  bool Fail(std::string why) {
    constexpr size_t kMaxReason = 160;
    if (why.size() > kMaxReason) {
      size_t cut = kMaxReason;
      while (cut > 0 && (uint8_t(why[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 letter
      why.resize(cut);
      why += "...";
    }
    for (char& c : why)
      if (uint8_t(c) < 0x20 || c == 0x7F) c = '?';
    err_ = std::move(why) + " (at byte " + std::to_string(p_ - begin_) + ")";
    return false;
  }
  bool Need(size_t n) {
    if (size_t(end_ - p_) < n) return Fail("truncated stream");
    return true;
  }
  bool U8(uint8_t& v) {
    if (!Need(1)) return false;
    v = *p_++;
    return true;
  }
  bool I32(int32_t& v) {
    if (!Need(4)) return false;
    uint32_t u = uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 | uint32_t(p_[3]) << 24;
    p_ += 4;
    v = int32_t(u);
    return true;
  }
  bool Raw(int n, uint64_t& bits) {
    if (!Need(size_t(n))) return false;
    bits = 0;
    for (int i = 0; i < n; ++i) bits |= uint64_t(p_[i]) << (8 * i);
    p_ += n;
    return true;
  }
  // A length-prefixed UTF-8 string: 7 bits of length per byte, at most 5 bytes.
  bool Lps(std::string& out) {
    uint32_t len = 0;
    for (int i = 0;; ++i) {
      uint8_t b;
      if (!U8(b)) return false;
      if (i == 4 && (b & 0xF8)) return Fail("bad string length");
      len |= uint32_t(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
      if (i == 4) return Fail("bad string length");
    }
    if (len > s_.GetLimits().maxStringBytes) return Fail("string longer than the limit");
    if (!Need(len)) return false;
    out.assign(reinterpret_cast<const char*>(p_), len);
    p_ += len;
    if (!IsValidUtf8(out)) return Fail("string is not UTF-8");
    return true;
  }

  // ---- objects ----
  bool NewObject(Object::Kind kind, int32_t id, bool referable, uint32_t& index) {
    if (used_ >= s_.GetLimits().maxObjects) return Fail("more objects than the limit");
    if (referable) {
      if (id <= 0) return Fail("bad object id");
      if (!AddId(id, uint32_t(used_))) return Fail("object id used twice");
    }
    index = uint32_t(used_);
    if (used_ == g_.objects.size()) g_.objects.emplace_back();
    Object& o = g_.objects[used_++];
    o.kind = kind;
    o.id = id;
    o.cls = 0;
    o.members.clear();
    o.length = 0;
    o.items.clear();
    o.text.clear();
    return true;
  }

  bool Push(uint32_t object) {
    if (stack_.size() >= s_.GetLimits().maxDepth) return Fail("records nested too deep");
    stack_.push_back({object, 0});
    return true;
  }

  bool Library() {
    int32_t id;
    std::string name;
    if (!I32(id) || !Lps(name)) return false;
    if (!s_.AllowsLibrary(name)) return Fail("library not allowed: " + name);
    if (!libraries_.emplace(id, std::move(name)).second) return Fail("library id used twice");
    return true;
  }

  bool LibraryName(int32_t id, const std::string*& name) {
    auto it = libraries_.find(id);
    if (it == libraries_.end()) return Fail("unknown library id");
    name = &it->second;
    return true;
  }

  // A class record with its metadata (ClassWithMembersAndTypes, SystemClassWithMembersAndTypes)
  // or one pointing at earlier metadata (ClassWithId). The class must be allowed and, when
  // expected >= 0, be that class. inPlace: the record stands where a value is used.
  bool ClassRecord(RecordType t, bool inPlace, int expected, uint32_t& index) {
    int32_t id;
    if (!I32(id)) return false;
    int cls = -1;
    if (t == RecordType::ClassWithId) {
      int32_t meta;
      if (!I32(meta)) return false;
      auto it = metadata_.find(meta);
      if (it == metadata_.end()) return Fail("ClassWithId names unknown metadata");
      cls = int(it->second);
    } else {
      if (!Metadata(t == RecordType::SystemClassWithMembersAndTypes, cls)) return false;
      metadata_[id] = uint32_t(cls);  // a later record with the same id wins, as in .NET
    }
    const ClassDecl& decl = s_.Class(uint32_t(cls));
    if (expected >= 0 && cls != expected) return Fail("object of class " + decl.name + " where another is declared");
    if (decl.valueType != inPlace)
      return Fail(inPlace ? "class " + decl.name + " written in place" : "value type " + decl.name + " stands alone");
    if (!NewObject(Object::Kind::Instance, id, !inPlace, index)) return false;
    Object& o = g_.objects[index];
    o.cls = uint32_t(cls);
    o.members.resize(decl.members.size());
    return decl.members.empty() ? true : Push(index);
  }

  // ClassInfo + MemberTypeInfo (+ LibraryId), checked against the allow-list.
  bool Metadata(bool system, int& cls) {
    std::string name;
    int32_t count;
    if (!Lps(name) || !I32(count)) return false;
    // The class is only known once its library is read, at the end; until then compare
    // with every allowed class of that name.
    size_t maxMembers = 0;
    bool named = false;
    for (const ClassDecl& c : s_.Classes())
      if (c.name == name) {
        named = true;
        maxMembers = std::max(maxMembers, c.members.size());
      }
    if (!named) return Fail("class not allowed: " + name);
    if (count < 0 || size_t(count) > maxMembers) return Fail("class " + name + " with unexpected members");
    std::vector<MemberDecl> members(static_cast<size_t>(count));
    for (auto& m : members)
      if (!Lps(m.name)) return false;
    for (auto& m : members) {
      uint8_t b;
      if (!U8(b)) return false;
      if (b > uint8_t(BinaryType::PrimitiveArray)) return Fail("bad member type");
      m.type = BinaryType(b);
    }
    for (auto& m : members) {
      switch (m.type) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: {
          uint8_t b;
          if (!U8(b)) return false;
          m.primitive = PrimitiveType(b);
          break;
        }
        case BinaryType::SystemClass:
          if (!Lps(m.typeName)) return false;
          break;
        case BinaryType::Class: {
          int32_t lib;
          const std::string* libName;
          if (!Lps(m.typeName) || !I32(lib) || !LibraryName(lib, libName)) return false;
          m.library = *libName;
          break;
        }
        default: break;
      }
    }
    std::string library;
    if (!system) {
      int32_t lib;
      const std::string* libName;
      if (!I32(lib) || !LibraryName(lib, libName)) return false;
      library = *libName;
    }
    cls = s_.Find(name, library);
    if (cls < 0) return Fail("class not allowed: " + name);
    const ClassDecl& decl = s_.Class(uint32_t(cls));
    if (members.size() != decl.members.size()) return Fail("class " + name + " with unexpected members");
    for (size_t i = 0; i < members.size(); ++i) {
      const MemberDecl& a = members[i];
      const MemberDecl& b = decl.members[i];
      if (a.name != b.name || a.type != b.type || a.primitive != b.primitive || a.typeName != b.typeName ||
          a.library != b.library)
        return Fail("class " + name + ": member " + a.name + " not as allowed");
    }
    return true;
  }

  bool StringRecord(bool referable, uint32_t& index) {
    int32_t id;
    if (!I32(id)) return false;
    if (!NewObject(Object::Kind::String, id, referable, index)) return false;
    return Lps(g_.objects[index].text);
  }

  bool ArrayRecord() {
    int32_t id, rank, length;
    uint8_t kind, elem;
    if (!I32(id) || !U8(kind) || !I32(rank)) return false;
    if (kind != 0 || rank != 1) return Fail("only single-dimensional arrays are supported");
    if (!I32(length)) return false;
    if (length < 0 || length > s_.GetLimits().maxArrayLength) return Fail("array length out of range");
    if (!U8(elem)) return false;
    std::string name, library;
    if (elem == uint8_t(BinaryType::Class)) {
      int32_t lib;
      const std::string* libName;
      if (!Lps(name) || !I32(lib) || !LibraryName(lib, libName)) return false;
      library = *libName;
    } else if (elem == uint8_t(BinaryType::SystemClass)) {
      if (!Lps(name)) return false;
    } else {
      return Fail("only arrays of classes are supported");
    }
    int cls = s_.Find(name, library);
    if (cls < 0) return Fail("array of a class not allowed: " + name);
    uint32_t index;
    if (!NewObject(Object::Kind::Array, id, true, index)) return false;
    g_.objects[index].cls = uint32_t(cls);
    g_.objects[index].length = length;
    return length == 0 ? true : Push(index);
  }

  bool TopLevel(RecordType t) {
    uint32_t index;
    switch (t) {
      case RecordType::BinaryLibrary: return Library();
      case RecordType::ClassWithId:
      case RecordType::ClassWithMembersAndTypes:
      case RecordType::SystemClassWithMembersAndTypes: return ClassRecord(t, false, -1, index);
      case RecordType::BinaryArray: return ArrayRecord();
      case RecordType::BinaryObjectString: return StringRecord(true, index);
      default: return Fail("unsupported record " + std::to_string(int(t)));
    }
  }

  // The record type of the next value, after any BinaryLibrary records before it.
  bool ValueRecord(RecordType& t) {
    for (;;) {
      uint8_t b;
      if (!U8(b)) return false;
      if (b != uint8_t(RecordType::BinaryLibrary)) {
        t = RecordType(b);
        return true;
      }
      if (!Library()) return false;
    }
  }

  // Reads one member or a run of array slots of the object on top of the stack.
  bool Step() {
    Frame& f = stack_.back();
    const uint32_t objIndex = f.object;
    if (g_.objects[objIndex].kind == Object::Kind::Array) return ArraySlots(f);
    const ClassDecl& decl = s_.Class(g_.objects[objIndex].cls);
    const int32_t mi = f.next++;
    if (size_t(f.next) == decl.members.size()) stack_.pop_back();  // f is gone from here on
    const MemberDecl& m = decl.members[size_t(mi)];
    Value v;
    if (m.type == BinaryType::Primitive) {
      int n = PrimitiveSize(m.primitive);
      if (n == 0) return Fail("unsupported primitive member " + m.name);
      uint64_t bits;
      if (!Raw(n, bits)) return false;
      if (m.primitive == PrimitiveType::Boolean && bits > 1) return Fail("bad boolean");
      g_.objects[objIndex].members[size_t(mi)] = Value::Raw(m.primitive, bits);
      return true;
    }
    RecordType t;
    if (!ValueRecord(t)) return false;
    if (t == RecordType::ObjectNull) return true;  // the member is already Null
    if (m.type == BinaryType::String) {
      if (t == RecordType::MemberReference) return Reference(objIndex, mi, Want::String, 0);
      if (t != RecordType::BinaryObjectString) return Fail("member " + m.name + " is not a string");
      uint32_t str;
      if (!StringRecord(true, str)) return false;
      g_.objects[objIndex].members[size_t(mi)] = Value::Obj(str);
      return true;
    }
    if (m.type != BinaryType::Class && m.type != BinaryType::SystemClass)
      return Fail("unsupported member type of " + m.name);
    const int cls = s_.MemberClass(g_.objects[objIndex].cls, size_t(mi));
    if (cls < 0) return Fail("member " + m.name + " of a class not allowed");
    if (Schema::IsArrayMember(m)) {
      if (t != RecordType::MemberReference) return Fail("array member " + m.name + " not a reference");
      return Reference(objIndex, mi, Want::Array, uint32_t(cls));
    }
    if (t == RecordType::MemberReference) {
      if (s_.Class(uint32_t(cls)).valueType) return Fail("value type " + m.name + " referenced");
      return Reference(objIndex, mi, Want::Instance, uint32_t(cls));
    }
    if (t != RecordType::ClassWithId && t != RecordType::ClassWithMembersAndTypes &&
        t != RecordType::SystemClassWithMembersAndTypes)
      return Fail("unexpected record for member " + m.name);
    uint32_t inner;
    if (!ClassRecord(t, true, cls, inner)) return false;
    g_.objects[objIndex].members[size_t(mi)] = Value::Obj(inner);
    return true;
  }

  bool ArraySlots(Frame& f) {
    const uint32_t objIndex = f.object;
    const Object& a = g_.objects[objIndex];
    const uint32_t cls = a.cls;
    const int32_t length = a.length;
    const int32_t slot = f.next;
    RecordType t;
    if (!ValueRecord(t)) return false;
    int32_t nulls = 0;
    if (t == RecordType::ObjectNull) {
      nulls = 1;
    } else if (t == RecordType::ObjectNullMultiple256) {
      uint8_t n;
      if (!U8(n)) return false;
      nulls = n;
    } else if (t == RecordType::ObjectNullMultiple) {
      if (!I32(nulls)) return false;
    }
    if (nulls != 0 || t == RecordType::ObjectNullMultiple256 || t == RecordType::ObjectNullMultiple) {
      if (nulls < 1 || nulls > length - slot) return Fail("null run out of range");
      f.next += nulls;
      if (f.next == length) stack_.pop_back();
      return true;
    }
    f.next += 1;
    if (f.next == length) stack_.pop_back();  // f is gone from here on
    const bool value = s_.Class(cls).valueType;
    if (t == RecordType::MemberReference) {
      if (value) return Fail("value type element referenced");
      g_.objects[objIndex].items.push_back({slot, Value::Null()});
      return Reference(objIndex, int32_t(g_.objects[objIndex].items.size() - 1), Want::Instance, cls, true);
    }
    if (t != RecordType::ClassWithId && t != RecordType::ClassWithMembersAndTypes &&
        t != RecordType::SystemClassWithMembersAndTypes)
      return Fail("unexpected record in an array");
    g_.objects[objIndex].items.push_back({slot, Value::Null()});
    const size_t itemIndex = g_.objects[objIndex].items.size() - 1;
    uint32_t inner;
    if (!ClassRecord(t, true, int(cls), inner)) return false;
    g_.objects[objIndex].items[itemIndex].second = Value::Obj(inner);
    return true;
  }

  bool Reference(uint32_t object, int32_t slot, Want want, uint32_t cls, bool inArray = false) {
    int32_t ref;
    if (!I32(ref)) return false;
    if (pending_.size() >= s_.GetLimits().maxObjects) return Fail("more references than the limit");
    pending_.push_back({object, inArray ? -1 - slot : slot, ref, want, cls});
    return true;
  }

  bool Resolve() {
    for (const Pending& r : pending_) {
      const uint32_t found = FindId(r.ref);
      if (found == kNoIndex) return Fail("reference to missing object " + std::to_string(r.ref));
      const Object& target = g_.objects[found];
      bool ok = false;
      switch (r.want) {
        case Want::String: ok = target.kind == Object::Kind::String; break;
        case Want::Instance: ok = target.kind == Object::Kind::Instance && target.cls == r.cls; break;
        case Want::Array: ok = target.kind == Object::Kind::Array && target.cls == r.cls; break;
      }
      if (!ok) return Fail("reference to object " + std::to_string(r.ref) + " of the wrong kind");
      Object& o = g_.objects[r.object];
      if (r.slot >= 0)
        o.members[size_t(r.slot)] = Value::Obj(found);
      else
        o.items[size_t(-1 - r.slot)].second = Value::Obj(found);
    }
    const uint32_t root = FindId(rootId_);
    if (root == kNoIndex) return Fail("no root object");
    const Object& r = g_.objects[root];
    if (r.kind != Object::Kind::Instance || int(r.cls) != s_.Root()) return Fail("root is not a " + s_.Class(uint32_t(s_.Root())).name);
    g_.root = root;
    return true;
  }

  const Schema& s_;
  Graph& g_;
  std::string& err_;
  const uint8_t* begin_;
  const uint8_t* p_;
  const uint8_t* end_;
  int32_t rootId_ = 0;
  std::unordered_map<int32_t, std::string> libraries_;
  std::unordered_map<int32_t, uint32_t> metadata_;
  static constexpr uint32_t kNoIndex = ~0u;
  bool AddId(int32_t id, uint32_t index) {
    if (size_t(id) < denseIds_.size()) {
      if (denseIds_[size_t(id)] != kNoIndex) return false;
      denseIds_[size_t(id)] = index;
      return true;
    }
    return ids_.emplace(id, index).second;
  }
  uint32_t FindId(int32_t id) const {
    if (id > 0 && size_t(id) < denseIds_.size()) return denseIds_[size_t(id)];
    auto it = ids_.find(id);
    return it == ids_.end() ? kNoIndex : it->second;
  }
  size_t used_ = 0;                  // objects of this stream so far
  std::vector<uint32_t> denseIds_;  // by id, for ids below its size
  std::unordered_map<int32_t, uint32_t> ids_;  // the rest
  std::vector<Pending> pending_;
  std::vector<Frame> stack_;
};

}  // namespace

bool Read(std::string_view bytes, const Schema& schema, Graph& out, std::string& error) {
  Reader r(bytes, schema, out, error);
  return r.Run();
}

}  // namespace hw::nrbf
