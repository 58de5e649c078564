/*
 * Turns scene values and state values into text. Describe gives a short quoted phrase, while
 * ToString and ToJson walk nested lists recursively, one for reading and one for parsing. All
 * three spell numbers through Num.
 */
#include "engine/scene/Value.h"

#include <cmath>
#include <cstdio>

namespace hw {

namespace {
std::string Num(double d) {
  // Whole numbers print without a decimal point; the finite and size checks keep the integer cast
  // in range. Others keep six significant digits, so 1234567.5 becomes 1.23457e+06.
  if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15) return std::to_string(int64_t(d));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", d);
  return buf;
}
std::string JsonString(const std::string& s) {
  std::string o = "\"";
  // Must be unsigned: where char is signed, UTF-8 bytes would be negative and fall into the
  // control-character escape below.
  for (unsigned char c : s) {
    switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\n': o += "\\n"; break;
      case '\t': o += "\\t"; break;
      case '\r': o += "\\r"; break;
      default:
        if (c < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", c);
          o += b;
        } else {
          o += char(c);
        }
    }
  }
  return o + "\"";
}
}  // namespace

std::string SceneValue::Describe() const {
  // The list and record flags win over atoms. Atoms 1 and 2.5 give '1 2.5'.
  if (isList) return "a list of " + std::to_string(items.size());
  if (isRecord) return "a record";
  if (atoms.empty()) return "nothing";
  std::string s;
  for (auto& a : atoms) {
    if (!s.empty()) s += ' ';
    switch (a.kind) {
      case SceneAtom::Kind::Number: s += Num(a.number); break;
      case SceneAtom::Kind::String: s += "\"" + a.text + "\""; break;
      case SceneAtom::Kind::Ident: s += a.text; break;
      case SceneAtom::Kind::Ref: s += "@\"" + a.text + "\""; break;
      case SceneAtom::Kind::Color: s += "a colour"; break;
    }
  }
  return "'" + s + "'";
}

std::string StateValue::ToString() const {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return boolean ? "true" : "false";
    case Kind::Number: return Num(number);
    case Kind::String:
    // Neither quoted nor escaped, so the string "true" reads the same as the boolean.
    case Kind::Enum: return text;
    case Kind::Vector: {
      std::string s = "(";
      for (size_t i = 0; i < vec.size(); ++i) s += (i ? ", " : "") + Num(vec[i]);
      return s + ")";
    }
    case Kind::List: {
      if (IsRecord()) {
        std::string s = "{";
        // Stops at the shorter of the two vectors, so a mismatch can't index past either.
        for (size_t i = 0; i < list.size() && i < names.size(); ++i)
          s += (i ? ", " : "") + names[i] + ": " + list[i].ToString();
        return s + "}";
      }
      std::string s = "[";
      for (size_t i = 0; i < list.size(); ++i) s += (i ? ", " : "") + list[i].ToString();
      return s + "]";
    }
  }
  return "";
}

std::string StateValue::ToJson() const {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return boolean ? "true" : "false";
    // JSON has no NaN or infinity, so these become null, as do such vector components.
    case Kind::Number: return std::isfinite(number) ? Num(number) : "null";
    case Kind::String:
    case Kind::Enum: return JsonString(text);
    case Kind::Vector: {
      std::string s = "[";
      for (size_t i = 0; i < vec.size(); ++i) s += (i ? "," : "") + (std::isfinite(vec[i]) ? Num(vec[i]) : "null");
      return s + "]";
    }
    case Kind::List: {
      if (IsRecord()) {
        std::string s = "{";
        for (size_t i = 0; i < list.size() && i < names.size(); ++i)
          s += (i ? "," : "") + JsonString(names[i]) + ":" + list[i].ToJson();
        return s + "}";
      }
      std::string s = "[";
      for (size_t i = 0; i < list.size(); ++i) s += (i ? "," : "") + list[i].ToJson();
      return s + "]";
    }
  }
  // Reached only if kind holds none of the listed values; null still leaves the enclosing JSON
  // well formed.
  return "null";
}

}  // namespace hw
