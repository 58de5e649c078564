/*
 * Turns a SaveData into JSON text and back. Dump appends everything to one string through small
 * writers, while a shared flag decides where the commas between keys go. Parse runs a recursive
 * reader over the text: Save reads the outer object and hands each key to a callback that picks
 * the member to fill, going down through Item and Quest to the scalar readers. The reader has one
 * position that moves only forward, and the first failure sets the message and unwinds as false.
 */
#include "game/story/SaveJson.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <functional>

namespace SaveJson {
namespace {

// ---- writing ----

void Quote(std::string& out, const std::optional<std::string>& s) {
  if (!s) {
    out += "null";
    return;
  }
  out.push_back('"');
  // Unsigned, so that bytes from 0x80 up, the parts of a UTF-8 sequence, do not turn negative and
  // pass the test for values below 0x20. They are copied as they stand.
  for (unsigned char c : *s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(char(c));
        }
    }
  }
  out.push_back('"');
}

void Number(std::string& out, float f) {
  if (std::isnan(f)) {
    out += "\"NaN\"";
    return;
  }
  if (std::isinf(f)) {
    out += f > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    return;
  }
  char buf[32];
  // to_chars ignores the locale, so the decimal separator stays a point. It writes no terminator,
  // which is why the text is appended only up to r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  out.append(buf, r.ptr);
}

void Number(std::string& out, int i) { out += std::to_string(i); }

// first is true until the object has its first key, so a comma goes before each key but that one.
// The key is written without escaping, which suits the plain literal names passed here.
void Key(std::string& out, const char* key, bool& first) {
  if (!first) out.push_back(',');
  first = false;
  out.push_back('"');
  out += key;
  out += "\":";
}

void Item(std::string& out, const InventoryItemToSave& it) {
  bool first = true;
  out.push_back('{');
  // The comma operator runs left to right, so the value lands behind its key. first is local
  // because each item is an object of its own.
  Key(out, "name", first), Quote(out, it.name);
  Key(out, "ID", first), Quote(out, it.ID);
  Key(out, "type", first);
  // A type value without a name goes out as its number, and Parser::Type accepts both forms.
  if (const char* n = InventoryObjTypeName(it.type))
    Quote(out, std::string(n));
  else
    Number(out, int(it.type));
  Key(out, "charged", first), out += it.charged ? "true" : "false";
  Key(out, "usedInObjID", first), Quote(out, it.usedInObjID);
  const std::pair<const char*, float> floats[] = {{"ChargeLevel", it.ChargeLevel}, {"px", it.px}, {"py", it.py},
                                                  {"pz", it.pz}, {"rx", it.rx}, {"ry", it.ry}, {"rz", it.rz},
                                                  {"rw", it.rw}};
  for (const auto& [k, v] : floats) Key(out, k, first), Number(out, v);
  Key(out, "parentTransformName", first), Quote(out, it.parentTransformName);
  out.push_back('}');
}

// The key shares the comma state of the enclosing object; inside the brackets the index does that
// job. An empty list is written as [] and its key is kept.
template <class T, class F> void List(std::string& out, const char* key, bool& first, const hw::nrbf::List<T>& l, F each) {
  Key(out, key, first);
  out.push_back('[');
  for (size_t i = 0; i < l.size(); ++i) {
    if (i) out.push_back(',');
    each(out, l[i]);
  }
  out.push_back(']');
}

// ---- reading: a parser shaped like the record, so nesting is fixed by the code ----

class Parser {
 public:
  // The message is held by reference and must be empty at the start, because Fail writes only into
  // an empty one. The text is not copied and has to outlive the parser.
  Parser(std::string_view text, std::string& err) : p_(text.data()), end_(text.data() + text.size()), err_(err) {}

  // Returns false so that a reader can fail and return in one statement. The first reason stays:
  // the innermost reader reports first, and calls made while unwinding change nothing. The
  // position counts bytes, so a two-byte letter counts as two.
  bool Fail(const std::string& why) {
    if (err_.empty()) err_ = why + " (at character " + std::to_string(p_ - begin_) + ")";
    return false;
  }
  void Ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }
  // Whitespace is skipped even when c is not there, but nothing else is consumed, so the caller
  // can go on to try another reading.
  bool Eat(char c) {
    Ws();
    if (p_ < end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool Expect(char c) { return Eat(c) || Fail(std::string("expected '") + c + "'"); }
  // Compares only the letters of w. What follows them is left to the caller's next Eat or Expect,
  // so nullx fails at the x.
  bool Word(const char* w) {
    Ws();
    size_t n = std::strlen(w);
    if (size_t(end_ - p_) >= n && std::memcmp(p_, w, n) == 0) {
      p_ += n;
      return true;
    }
    return false;
  }
  bool AtEnd() {
    Ws();
    return p_ == end_;
  }

  // Appends one code point as one to four bytes. U+00E9 takes the second branch: 0xE9 >> 6 is 3,
  // giving 0xC3, and the low six bits 0x29 give 0xA9.
  static void Utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  bool Hex4(uint32_t& v) {
    // Checked once up front, so the loop can read four characters without looking at end_.
    if (end_ - p_ < 4) return Fail("short \\u escape");
    v = 0;
    for (int i = 0; i < 4; ++i) {
      char c = *p_++;
      // Each digit shifts the earlier ones up by four bits: 00e9 goes 0, 0, 0xE, 0xE9.
      v <<= 4;
      if (c >= '0' && c <= '9') v |= uint32_t(c - '0');
      else if (c >= 'a' && c <= 'f') v |= uint32_t(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= uint32_t(c - 'A' + 10);
      else return Fail("bad \\u escape");
    }
    return true;
  }
  // Replaces out with the decoded text between the quotes and leaves the position behind the
  // closing one. On failure out may hold part of the string.
  bool String(std::string& out) {
    Ws();
    if (p_ >= end_ || *p_ != '"') return Fail("expected a string");
    ++p_;
    out.clear();
    while (p_ < end_ && *p_ != '"') {
      char c = *p_++;
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      // A backslash as the last character leaves the loop, and the check behind it reports the
      // string as unterminated.
      if (p_ >= end_) break;
      char e = *p_++;
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          uint32_t cp;
          if (!Hex4(cp)) return false;
          // Code points above U+FFFF come as two escapes, a high half and a low half, each
          // carrying ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half
          // without its partner is refused, since it stands for no character.
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t lo;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return Fail("lone surrogate");
            p_ += 2;
            // When Hex4 itself failed, its reason is already set and this Fail does not replace
            // it.
            if (!Hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return Fail("lone surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return Fail("lone surrogate");
          }
          Utf8(out, cp);
          break;
        }
        default: return Fail("bad escape");
      }
    }
    if (p_ >= end_) return Fail("unterminated string");
    ++p_;
    return true;
  }
  // null clears the optional, which keeps an absent string apart from an empty one, written as two
  // quotes.
  bool OptString(std::optional<std::string>& out) {
    if (Word("null")) {
      out.reset();
      return true;
    }
    std::string s;
    if (!String(s)) return false;
    out = std::move(s);
    return true;
  }
  // Collects the characters a number can contain without checking their order. The callers require
  // from_chars to consume all of them, so 1-2 is refused there.
  std::string_view NumberText() {
    Ws();
    const char* s = p_;
    while (p_ < end_ && (std::strchr("+-.eE", *p_) || (*p_ >= '0' && *p_ <= '9'))) ++p_;
    return {s, size_t(p_ - s)};
  }
  bool Float(float& f) {
    Ws();
    // Only the three words that Number writes for non-finite values are accepted in quotes; a
    // quoted 1.5 is an error.
    if (p_ < end_ && *p_ == '"') {
      std::string s;
      if (!String(s)) return false;
      if (s == "NaN") f = std::nanf("");
      else if (s == "Infinity") f = INFINITY;
      else if (s == "-Infinity") f = -INFINITY;
      else return Fail("expected a number");
      return true;
    }
    std::string_view t = NumberText();
    if (t.empty()) return Fail("expected a number");
    auto r = std::from_chars(t.data(), t.data() + t.size(), f);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return Fail("number out of range for a float");
    return true;
  }
  bool Int(int& i) {
    std::string_view t = NumberText();
    auto r = std::from_chars(t.data(), t.data() + t.size(), i);
    // from_chars for an int stops at a point or an exponent, short of the end of the text, so 1.5
    // and 1e3 are refused, and 3000000000 is out of range.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return Fail("expected a 32-bit integer");
    return true;
  }
  bool Bool(bool& b) {
    if (Word("true")) b = true;
    else if (Word("false")) b = false;
    else return Fail("expected true or false");
    return true;
  }
  // { "key": value, ... } with each value read by field(key).
  bool Fields(const std::function<bool(const std::string&)>& field) {
    // Keys may come in any order, and the callback must consume the value or fail. A repeated key
    // calls it again, so the later value wins. After a comma another key is required, so a
    // trailing comma fails in String.
    if (!Expect('{')) return false;
    if (Eat('}')) return true;
    do {
      std::string key;
      if (!String(key) || !Expect(':')) return false;
      if (!field(key)) return false;
    } while (Eat(','));
    return Expect('}');
  }
  // each must read exactly one element, or return false after setting the reason.
  template <class F> bool Array(F each) {
    if (!Expect('[')) return false;
    if (Eat(']')) return true;
    do {
      if (!each()) return false;
    } while (Eat(','));
    return Expect(']');
  }

  bool Type(InventoryObjType& t) {
    Ws();
    if (p_ < end_ && *p_ == '"') {
      std::string name;
      if (!String(name)) return false;
      if (ParseInventoryObjType(name, t)) return true;
      return Fail("unknown item type " + name);
    }
    int v;
    if (!Int(v)) return false;
    t = InventoryObjType(v);
    return true;
  }

  bool Item(InventoryItemToSave& it) {
    // Members whose key does not appear keep the values that it came in with.
    return Fields([&](const std::string& k) {
      if (k == "name") return OptString(it.name);
      if (k == "ID") return OptString(it.ID);
      if (k == "type") return Type(it.type);
      if (k == "charged") return Bool(it.charged);
      if (k == "usedInObjID") return OptString(it.usedInObjID);
      if (k == "parentTransformName") return OptString(it.parentTransformName);
      // These names have to match the ones the writer uses. A name changed on one side only makes
      // Parse reject what Dump wrote.
      const std::pair<const char*, float*> floats[] = {{"ChargeLevel", &it.ChargeLevel}, {"px", &it.px}, {"py", &it.py},
                                                       {"pz", &it.pz}, {"rx", &it.rx}, {"ry", &it.ry},
                                                       {"rz", &it.rz}, {"rw", &it.rw}};
      for (const auto& [name, f] : floats)
        if (k == name) return Float(*f);
      return Fail("unknown item field " + k);
    });
  }

  bool Quest(QuestSaveData& q) {
    return Fields([&](const std::string& k) {
      if (k == "questName") return OptString(q.questName);
      return Fail("unknown quest field " + k);
    });
  }

  bool Save(SaveData& d) {
    return Fields([&](const std::string& k) {
      const std::pair<const char*, hw::nrbf::List<QuestSaveData>*> quests[] = {{"activeQuests", &d.activeQuests},
                                                                               {"completedQuests", &d.completedQuests}};
      // The list is emptied when its key is met, so a repeated key replaces the earlier entries
      // and does not add to them.
      for (const auto& [name, l] : quests)
        if (k == name) {
          *l = {};
          return Array([&, l = l] {
            QuestSaveData q;
            if (!Quest(q)) return false;
            l->Add(std::move(q));
            return true;
          });
        }
      const std::pair<const char*, hw::nrbf::List<InventoryItemToSave>*> items[] = {
          {"objectsInInventory", &d.objectsInInventory}, {"bullets", &d.bullets},       {"batteries", &d.batteries},
          {"objectsOutInventory", &d.objectsOutInventory}, {"nonInvObjs", &d.nonInvObjs}};
      for (const auto& [name, l] : items)
        if (k == name) {
          *l = {};
          return Array([&, l = l] {
            // A fresh item for each element, so a field left out gets its default and not the
            // previous entry's value.
            InventoryItemToSave it;
            if (!Item(it)) return false;
            l->Add(std::move(it));
            return true;
          });
        }
      const std::pair<const char*, float*> floats[] = {
          {"playerPosition_X", &d.playerPosition_X}, {"playerPosition_Y", &d.playerPosition_Y},
          {"playerPosition_Z", &d.playerPosition_Z}, {"playerRotation_X", &d.playerRotation_X},
          {"playerRotation_Y", &d.playerRotation_Y}, {"playerRotation_Z", &d.playerRotation_Z},
          {"playerRotation_W", &d.playerRotation_W}};
      for (const auto& [name, f] : floats)
        if (k == name) return Float(*f);
      if (k == "playerParentTransformName") return OptString(d.playerParentTransformName);
      if (k == "hours") return Int(d.hours);
      if (k == "mins") return Int(d.mins);
      return Fail("unknown field " + k);
    });
  }

 private:
  const char* p_;
  const char* end_;
  // Has to stay declared after p_: members are initialised in declaration order, and this one
  // copies the starting position.
  const char* begin_ = p_;
  std::string& err_;
};

}  // namespace

std::string Dump(const SaveData& d) {
  std::string out;
  // A size estimate to save reallocations, 4256 bytes for ten items. Longer text still fits, as
  // the string grows.
  out.reserve(256 + 400 * (d.objectsInInventory.size() + d.bullets.size() + d.batteries.size() +
                           d.objectsOutInventory.size() + d.nonInvObjs.size()));
  bool first = true;
  auto quest = [](std::string& o, const QuestSaveData& q) {
    o += "{\"questName\":";
    Quote(o, q.questName);
    o.push_back('}');
  };
  out.push_back('{');
  List(out, "activeQuests", first, d.activeQuests, quest);
  List(out, "completedQuests", first, d.completedQuests, quest);
  List(out, "objectsInInventory", first, d.objectsInInventory, Item);
  List(out, "bullets", first, d.bullets, Item);
  List(out, "batteries", first, d.batteries, Item);
  List(out, "objectsOutInventory", first, d.objectsOutInventory, Item);
  List(out, "nonInvObjs", first, d.nonInvObjs, Item);
  const std::pair<const char*, float> floats[] = {
      {"playerPosition_X", d.playerPosition_X}, {"playerPosition_Y", d.playerPosition_Y},
      {"playerPosition_Z", d.playerPosition_Z}, {"playerRotation_X", d.playerRotation_X},
      {"playerRotation_Y", d.playerRotation_Y}, {"playerRotation_Z", d.playerRotation_Z},
      {"playerRotation_W", d.playerRotation_W}};
  for (const auto& [k, v] : floats) Key(out, k, first), Number(out, v);
  Key(out, "playerParentTransformName", first), Quote(out, d.playerParentTransformName);
  Key(out, "hours", first), Number(out, d.hours);
  Key(out, "mins", first), Number(out, d.mins);
  out.push_back('}');
  return out;
}

bool Parse(std::string_view text, SaveData& out, std::string& error) {
  // Fail keeps an existing message, so one left from an earlier call would hide the new reason.
  error.clear();
  Parser p(text, error);
  // Filled apart from out, so a failure halfway leaves the caller's record as it was.
  SaveData d;
  if (!p.Save(d)) return false;
  // Save stops at the closing brace; without this check a second object or stray text after it
  // would pass unnoticed.
  if (!p.AtEnd()) return p.Fail("text after the object");
  out = std::move(d);
  return true;
}

}  // namespace SaveJson
