// The stream writer. Ids follow the standard serializer's one counter: it moves on at
// every id request (a new object, an object already known, a library, a value written in
// place) except when the same object is asked for twice in a row. Reproducing that, and the
// breadth-first queue, is what makes our bytes equal to the serializer's.
#include <unordered_map>

#include "engine/formats/nrbf/Nrbf.h"

namespace hw::nrbf {
namespace {

// One Writer serves one Run: counter_, prev_, libIds_ and queue_ take their starting values only
// at construction. Objects reached through Reference wait in queue_ and are written later as
// records of their own, while strings and value types are written inside the record that holds
// them.
class Writer {
 public:
  Writer(const Graph& graph, const Schema& schema, std::string& out, std::string& error)
      : g_(graph), s_(schema), out_(out), err_(error) {}

  // Returns false at the first failure with err_ set, and out_ then holds whatever was written up
  // to that point.
  bool Run() {
    out_.clear();
    out_.reserve(64 * g_.objects.size() + 256);
    if (g_.root >= g_.objects.size()) return Fail("no root object");
    ids_.assign(g_.objects.size(), 0);
    metaId_.assign(s_.Classes().size(), 0);
    metaWritten_.assign(s_.Classes().size(), false);
    bool isNew;
    // The header carries the root's id, so it is requested before any byte goes out. It is the
    // first request, so the counter moves from 0 to 1 and the root gets id 1.
    const int32_t rootId = GetId(g_.root, isNew);
    U8(uint8_t(RecordType::SerializedStreamHeader));
    I32(rootId);
    I32(-1);
    I32(1);
    I32(0);
    queue_.push_back(g_.root);
    // Walks by index because writing an object may push more onto queue_, which can move its
    // storage. The root already has its id, so a reference back to it never queues it again.
    for (size_t head = 0; head < queue_.size(); ++head) {
      const uint32_t index = queue_[head];
      const Object& o = g_.objects[index];
      // Anything that isn't an array goes to WriteInstance, which refuses a string root.
      bool ok = o.kind == Object::Kind::Array ? WriteArray(index) : WriteInstance(index, ids_[index], 0);
      if (!ok) return false;
    }
    U8(uint8_t(RecordType::MessageEnd));
    if (out_.size() > s_.GetLimits().maxBytes) return Fail("stream larger than the limit");
    return true;
  }

 private:
  // Negative, and held in 64 bits with prev_, so it can't equal any uint32_t object index.
  static constexpr int64_t kNoObject = -1;

  bool Fail(std::string why) {
    err_ = std::move(why);
    return false;
  }

  void U8(uint8_t v) { out_.push_back(char(v)); }
  void I32(int32_t v) {
    // Goes through unsigned and writes the low byte first whatever the host's byte order: 258
    // becomes 02 01 00 00.
    uint32_t u = uint32_t(v);
    char b[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
    out_.append(b, 4);
  }
  // Writes the low n bytes of bits, lowest first; n must be at most 8, the size of the buffer.
  void Raw(uint64_t bits, int n) {
    char b[8];
    for (int i = 0; i < n; ++i) b[i] = char(bits >> (8 * i));
    out_.append(b, size_t(n));
  }
  // The length goes first, seven bits per byte from the low end, with the high bit set while more
  // follow: 300 is written as AC 02. The do-while makes an empty string still write its single 0
  // byte.
  void Lps(std::string_view s) {
    uint32_t n = uint32_t(s.size());
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      U8(n ? b | 0x80 : b);
    } while (n);
    out_.append(s);
  }

  // In ids_, 0 means no id yet, which works because the first id handed out is 1. Asking for A, B,
  // A, C gives 1, 2, 1, 4: the second A keeps its id but still uses up 3.
  int32_t GetId(uint32_t index, bool& isNew) {
    isNew = false;
    if (prev_ == int64_t(index)) return ids_[index];
    ++counter_;
    if (ids_[index] == 0) {
      ids_[index] = counter_;
      isNew = true;
    }
    prev_ = index;
    return ids_[index];
  }
  // A value written in place always takes a fresh id.
  int32_t FreshId() {
    // Forgets the last object, so asking for that same object right after a fresh id moves the
    // counter again.
    prev_ = kNoObject;
    return ++counter_;
  }

  // Emits a whole record the first time a name is seen, so it must be called before the record
  // that uses the id is begun. A repeated name writes nothing and leaves both the counter and
  // prev_ alone.
  bool Library(const std::string& name, int32_t& id) {
    auto it = libIds_.find(name);
    if (it != libIds_.end()) {
      id = it->second;
      return true;
    }
    id = FreshId();
    libIds_.emplace(name, id);
    U8(uint8_t(RecordType::BinaryLibrary));
    I32(id);
    Lps(name);
    return true;
  }

  // Picks the shortest form: one byte for a single null, two bytes for 2 to 255, five from 256 up.
  // Zero writes nothing, which WriteArray relies on when there is no gap.
  void NullRun(int32_t n) {
    if (n <= 0) return;
    if (n == 1) {
      U8(uint8_t(RecordType::ObjectNull));
    } else if (n < 256) {
      U8(uint8_t(RecordType::ObjectNullMultiple256));
      U8(uint8_t(n));
    } else {
      U8(uint8_t(RecordType::ObjectNullMultiple));
      I32(n);
    }
  }

  // A queued object comes with its positive id from ids_, a value written in place with a negated
  // fresh one. depth counts only in-place nesting; without the limit, a value that contains itself
  // would recurse for ever.
  bool WriteInstance(uint32_t index, int32_t id, uint32_t depth) {
    if (depth > s_.GetLimits().maxDepth) return Fail("values nested too deep");
    const Object& o = g_.objects[index];
    if (o.kind != Object::Kind::Instance || o.cls >= s_.Classes().size()) return Fail("not an instance");
    const ClassDecl& c = s_.Class(o.cls);
    if (o.members.size() != c.members.size()) return Fail("instance of " + c.name + " with wrong member count");
    // The class is already described in the stream, so this points at the instance that carried
    // the description instead of repeating names and types.
    if (metaWritten_[o.cls]) {
      U8(uint8_t(RecordType::ClassWithId));
      I32(id);
      I32(metaId_[o.cls]);
    } else {
      // Libraries first: the class's own, then those its members name.
      int32_t libId = 0;
      if (!c.library.empty()) Library(c.library, libId);
      // The ids are kept aside because they are needed in the middle of the class record, where no
      // library record may be started.
      std::vector<int32_t> memberLibs(c.members.size(), 0);
      for (size_t i = 0; i < c.members.size(); ++i)
        if (c.members[i].type == BinaryType::Class) Library(c.members[i].library, memberLibs[i]);
      const bool system = c.library.empty();
      U8(uint8_t(system ? RecordType::SystemClassWithMembersAndTypes : RecordType::ClassWithMembersAndTypes));
      I32(id);
      Lps(c.name);
      I32(int32_t(c.members.size()));
      for (const MemberDecl& m : c.members) Lps(m.name);
      for (const MemberDecl& m : c.members) U8(uint8_t(m.type));
      for (size_t i = 0; i < c.members.size(); ++i) {
        const MemberDecl& m = c.members[i];
        switch (m.type) {
          case BinaryType::Primitive:
          case BinaryType::PrimitiveArray: U8(uint8_t(m.primitive)); break;
          case BinaryType::SystemClass: Lps(m.typeName); break;
          case BinaryType::Class:
            Lps(m.typeName);
            I32(memberLibs[i]);
            break;
          default: break;
        }
      }
      if (!system) I32(libId);
      // Marked before the members are written, so a value of the same class nested inside this one
      // already takes the short form. The id kept may be negative, and later records repeat it
      // unchanged.
      metaWritten_[o.cls] = true;
      metaId_[o.cls] = id;
    }
    for (size_t i = 0; i < c.members.size(); ++i)
      if (!WriteMember(c.members[i], s_.MemberClass(o.cls, i), o.members[i], depth)) return false;
    return true;
  }

  // A primitive goes out as bare bytes with no record type, since the class description already
  // names its type. cls is the schema's class for this member; for an array member it is the class
  // of the elements.
  bool WriteMember(const MemberDecl& m, int cls, const Value& v, uint32_t depth) {
    if (m.type == BinaryType::Primitive) {
      const int n = PrimitiveSize(m.primitive);
      if (n == 0 || v.kind != Value::Kind::Primitive || v.primitive != m.primitive)
        return Fail("member " + m.name + " needs a primitive of its declared type");
      Raw(v.bits, n);
      return true;
    }
    if (v.kind == Value::Kind::Null) {
      U8(uint8_t(RecordType::ObjectNull));
      return true;
    }
    if (v.kind != Value::Kind::Object || v.object >= g_.objects.size()) return Fail("member " + m.name + " has no object");
    const Object& target = g_.objects[v.object];
    if (m.type == BinaryType::String) {
      if (target.kind != Object::Kind::String) return Fail("member " + m.name + " is not a string");
      bool isNew;
      const int32_t id = GetId(v.object, isNew);
      if (isNew) {
        // Never write what the reader refuses: a name cut inside a letter still saves.
        const bool valid = IsValidUtf8(target.text);
        const std::string repaired = valid ? std::string() : RepairUtf8(target.text);
        const std::string& text = valid ? target.text : repaired;
        // Measured on the text actually written, since a repair may change its length.
        if (text.size() > s_.GetLimits().maxStringBytes) return Fail("member " + m.name + ": string longer than the limit");
        U8(uint8_t(RecordType::BinaryObjectString));
        I32(id);
        Lps(text);
      } else {
        U8(uint8_t(RecordType::MemberReference));
        I32(id);
      }
      return true;
    }
    if (cls < 0) return Fail("member " + m.name + " of a class not in the schema");
    if (Schema::IsArrayMember(m)) {
      if (target.kind != Object::Kind::Array || int(target.cls) != cls) return Fail("member " + m.name + " is not its array");
      return Reference(v.object);
    }
    if (target.kind != Object::Kind::Instance || int(target.cls) != cls)
      return Fail("member " + m.name + " is not of its class");
    // A value type is copied in place at each use and never gets an entry in ids_, so two members
    // naming the same object write it twice.
    if (s_.Class(uint32_t(cls)).valueType) return WriteInstance(v.object, -FreshId(), depth + 1);
    return Reference(v.object);
  }

  // Only the first request queues the object, so it is written once and cycles end. The reference
  // usually comes before the record it points at.
  bool Reference(uint32_t index) {
    bool isNew;
    const int32_t id = GetId(index, isNew);
    if (isNew) queue_.push_back(index);
    U8(uint8_t(RecordType::MemberReference));
    I32(id);
    return true;
  }

  // ids_[index] must be set already, by Run for the root or by Reference for the rest.
  bool WriteArray(uint32_t index) {
    const Object& a = g_.objects[index];
    if (a.cls >= s_.Classes().size() || a.length < 0) return Fail("bad array");
    const ClassDecl& elem = s_.Class(a.cls);
    int32_t libId = 0;
    if (!elem.library.empty()) Library(elem.library, libId);
    U8(uint8_t(RecordType::BinaryArray));
    I32(ids_[index]);
    U8(0);  // single-dimensional
    I32(1);
    I32(a.length);
    if (elem.library.empty()) {
      U8(uint8_t(BinaryType::SystemClass));
      Lps(elem.name);
    } else {
      U8(uint8_t(BinaryType::Class));
      Lps(elem.name);
      I32(libId);
    }
    // next is the first slot not yet covered. With length 5 and items in slots 1 and 3, the output
    // is one null, an element, one null, an element, one null.
    int32_t next = 0;
    for (const auto& [slot, v] : a.items) {
      if (slot < next || slot >= a.length) return Fail("array slots out of order");
      // An explicit null leaves next where it is, so it joins the run written before the next real
      // element or at the end.
      if (v.kind == Value::Kind::Null) continue;
      if (v.kind != Value::Kind::Object || v.object >= g_.objects.size()) return Fail("array slot has no object");
      const Object& target = g_.objects[v.object];
      if (target.kind != Object::Kind::Instance || target.cls != a.cls) return Fail("array element of another class");
      NullRun(slot - next);
      next = slot + 1;
      if (elem.valueType) {
        if (!WriteInstance(v.object, -FreshId(), 1)) return false;
      } else {
        Reference(v.object);
      }
    }
    NullRun(a.length - next);
    return true;
  }

  const Graph& g_;
  const Schema& s_;
  std::string& out_;
  std::string& err_;
  std::vector<int32_t> ids_;
  // Meaningful only where metaWritten_ is true for the same class.
  std::vector<int32_t> metaId_;
  std::vector<bool> metaWritten_;
  std::unordered_map<std::string, int32_t> libIds_;
  std::vector<uint32_t> queue_;
  int32_t counter_ = 0;
  int64_t prev_ = kNoObject;
};

}  // namespace

// error is set only on failure; a success leaves its old content in place.
bool Write(const Graph& graph, const Schema& schema, std::string& out, std::string& error) {
  Writer w(graph, schema, out, error);
  return w.Run();
}

}  // namespace hw::nrbf
