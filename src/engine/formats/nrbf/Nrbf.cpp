/*
 * Supplies the text checks, declaration builders, class lookup and graph building that the stream
 * codec rests on. A caller builds member declarations, gathers them into classes and makes a
 * Schema, which resolves names to class indices once so that the reader can compare plain integers
 * while parsing. Graph objects refer to classes by those same indices and to each other by
 * position in one vector, so both orders must stay fixed once indices have been handed out.
 */
#include "engine/formats/nrbf/Nrbf.h"

#include "engine/formats/nrbf/List.h"

namespace hw::nrbf {

bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    unsigned c = *p++;
    if (c < 0x80) continue;
    int extra;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Compares what is left after the lead byte, so a sequence cut off by the end of the input
    // fails before any read past it.
    if (end - p < extra) return false;
    for (int i = 0; i < extra; ++i) {
      unsigned d = *p++;
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // The smallest value that needs each number of continuation bytes, indexed by extra. C0 80
    // decodes to 0, below 0x80, and is refused as overlong; E2 82 AC decodes to 0x20AC, at least
    // 0x800, and passes.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  }
  return true;
}

std::string RepairUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    // The well-formed letter starting here, else one bad byte.
    size_t n = 0;
    // Shortest first, so a match is exactly one letter. For E2 82 41 no length matches at E2 or at
    // 82, so each becomes U+FFFD, and 41 is kept.
    for (size_t len = 1; len <= 4 && i + len <= s.size(); ++len)
      if (IsValidUtf8(s.substr(i, len))) {
        n = len;
        break;
      }
    if (n == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

int PrimitiveSize(PrimitiveType t) {
  switch (t) {
    case PrimitiveType::Boolean:
    case PrimitiveType::Byte:
    case PrimitiveType::SByte: return 1;
    case PrimitiveType::Int16:
    case PrimitiveType::UInt16: return 2;
    case PrimitiveType::Int32:
    case PrimitiveType::UInt32:
    case PrimitiveType::Single: return 4;
    case PrimitiveType::Int64:
    case PrimitiveType::UInt64:
    case PrimitiveType::Double:
    case PrimitiveType::TimeSpan:
    case PrimitiveType::DateTime: return 8;
    // The reader treats 0 as an unsupported member and fails before reading its bytes.
    default: return 0;
  }
}

// Fields left unset must keep their defaults: the reader compares all of them with the stream's
// metadata, even those this member type does not use.
MemberDecl MemberDecl::Prim(std::string name, PrimitiveType p) {
  MemberDecl m;
  m.name = std::move(name);
  m.type = BinaryType::Primitive;
  m.primitive = p;
  return m;
}

MemberDecl MemberDecl::Str(std::string name) {
  MemberDecl m;
  m.name = std::move(name);
  m.type = BinaryType::String;
  return m;
}

MemberDecl MemberDecl::Cls(std::string name, std::string typeName, std::string library) {
  MemberDecl m;
  m.name = std::move(name);
  m.type = BinaryType::Class;
  m.typeName = std::move(typeName);
  m.library = std::move(library);
  return m;
}

MemberDecl MemberDecl::SysCls(std::string name, std::string typeName) {
  MemberDecl m;
  m.name = std::move(name);
  m.type = BinaryType::SystemClass;
  m.typeName = std::move(typeName);
  return m;
}

namespace {
std::string Key(std::string_view name, std::string_view library) {
  std::string k(library);
  k.push_back('\n');
  k.append(name);
  return k;
}
}  // namespace

Schema::Schema(std::vector<ClassDecl> classes, std::string rootClass, std::string rootLibrary, Limits limits)
    : classes_(std::move(classes)), limits_(limits) {
  // emplace keeps the first of two classes with the same name and library.
  for (size_t i = 0; i < classes_.size(); ++i) index_.emplace(Key(classes_[i].name, classes_[i].library), int(i));
  root_ = Find(rootClass, rootLibrary);
  // Runs only after index_ is complete, since a member may name its own class or one declared
  // later.
  for (const ClassDecl& c : classes_) {
    memberClass_.emplace_back();
    for (const MemberDecl& m : c.members) memberClass_.back().push_back(MemberClass(m));
  }
}

int Schema::Find(std::string_view name, std::string_view library) const {
  auto it = index_.find(Key(name, library));
  return it == index_.end() ? -1 : it->second;
}

bool Schema::AllowsLibrary(std::string_view library) const {
  if (library.empty()) return false;
  for (const ClassDecl& c : classes_) {
    if (c.library == library) return true;
    // A library can be named by a member's type alone, without any listed class belonging to it.
    for (const MemberDecl& m : c.members)
      if (m.type == BinaryType::Class && m.library == library) return true;
  }
  return false;
}

bool Schema::IsArrayMember(const MemberDecl& m) {
  return m.type == BinaryType::Class && m.typeName.size() > 2 && m.typeName.compare(m.typeName.size() - 2, 2, "[]") == 0;
}

int Schema::MemberClass(const MemberDecl& m) const {
  if (m.type == BinaryType::SystemClass) return Find(m.typeName, "");
  if (m.type != BinaryType::Class) return -1;
  // "Item[]" is looked up as "Item", in the member's library.
  if (IsArrayMember(m)) return Find(std::string_view(m.typeName).substr(0, m.typeName.size() - 2), m.library);
  return Find(m.typeName, m.library);
}

uint32_t Graph::AddString(std::string text) {
  Object o;
  o.kind = Object::Kind::String;
  o.text = std::move(text);
  objects.push_back(std::move(o));
  return uint32_t(objects.size() - 1);
}

uint32_t Graph::AddInstance(uint32_t cls, std::vector<Value> members) {
  Object o;
  o.kind = Object::Kind::Instance;
  o.cls = cls;
  o.members = std::move(members);
  objects.push_back(std::move(o));
  return uint32_t(objects.size() - 1);
}

// Slots missing from items are null: length 4 with items at 0 and 1 leaves slots 2 and 3 empty.
uint32_t Graph::AddArray(uint32_t elementClass, int32_t length, std::vector<std::pair<int32_t, Value>> items) {
  Object o;
  o.kind = Object::Kind::Array;
  o.cls = elementClass;
  o.length = length;
  o.items = std::move(items);
  objects.push_back(std::move(o));
  return uint32_t(objects.size() - 1);
}

std::string ListClassName(const std::string& element, const std::string& library) {
  return "System.Collections.Generic.List`1[[" + element + ", " + library + "]]";
}

ClassDecl ListClassDecl(const std::string& element, const std::string& library) {
  ClassDecl c;
  c.name = ListClassName(element, library);
  c.library = "";
  // The order matters, as metadata is matched position by position. _size is kept apart from the
  // array's length, which is the capacity: 3 entries may sit in 4 slots.
  c.members = {MemberDecl::Cls("_items", element + "[]", library), MemberDecl::Prim("_size", PrimitiveType::Int32),
               MemberDecl::Prim("_version", PrimitiveType::Int32)};
  return c;
}

}  // namespace hw::nrbf
