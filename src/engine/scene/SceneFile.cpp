/*
 * Turns scene text into a SceneDoc tree of objects, components and field values, or into one
 * SceneParseError. The Lexer first checks the whole text as UTF-8, then hands out tokens one at a
 * time; the Parser holds a single lookahead token and descends by recursion through objects,
 * components, values and records. An include runs a second Parser over the named file and moves
 * its roots into the including document, while one IncludeState shared by these parsers holds the
 * open files and the running limits. The first error stops the parse, and its text is escaped only
 * when it is printed.
 */
#include "engine/scene/SceneFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/scene/SceneFilter.h"
#include "engine/storage/File.h"

namespace hw {

namespace {

// Newline is a token of its own because line ends carry meaning: they end a value, so the lexer
// can't swallow them with the other white space.
enum class Tok { End, Newline, LBrace, RBrace, LBracket, RBracket, Comma, String, Number, Ident, Ref, Color };

// Which members are filled depends on kind: text serves String, Ident, Ref and the spelling of a
// Number, component only a Ref written with ':', number and color their own kinds. The line is the
// one the token starts on.
struct Token {
  Tok kind = Tok::End;
  std::string text;
  std::string component;
  double number = 0;
  glm::vec4 color{0};
  int line = 1;
};

// Returns -1 for anything but a hex digit, which ReadColor uses to find where the digits stop.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the UTF-8 sequence at s[i], or 0 when it is not one (overlong forms,
// surrogates and code points past U+10FFFF included).
size_t Utf8Length(std::string_view s, size_t i) {
  // The cast matters: plain char may be signed, and bytes from 0x80 up would then compare as
  // negative numbers.
  const auto b = [&](size_t k) { return uint8_t(s[i + k]); };
  const uint8_t c = b(0);
  if (c < 0x80) return 1;
  // The lead byte gives the length. 0x80..0xC1 give 0: they are continuation bytes, or leads that
  // could only start an overlong two-byte form. For example 0xC3 gives 2, so C3 A9 passes once the
  // loop has seen that A9 has the form 10xxxxxx.
  size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
  // The size test must come before the reads of b(1) and later bytes, or a sequence cut off at the
  // end of the text would be read past its end.
  if (n == 0 || c > 0xF4 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((b(k) & 0xC0) != 0x80) return 0;
  if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
  if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
  if (c == 0xF0 && b(1) < 0x90) return 0;   // overlong
  if (c == 0xF4 && b(1) >= 0x90) return 0;  // past U+10FFFF
  return n;
}

bool IsBom(std::string_view s, size_t i) { return s.substr(i, 3) == "\xEF\xBB\xBF"; }

// Parsed numbers are doubles that may be narrowed to float later. 1e39 is finite as a double but
// too large for a float, so both tests are needed; infinities and NaN fail the first.
bool FitsFloat(double d) { return std::isfinite(d) && std::fabs(d) <= double(FLT_MAX); }

// Bytes already counted and files already open across one scene's includes.
struct IncludeState {
  // Empty when the folder could not be resolved, and Include then refuses every path.
  std::string root;                // the data folder, symlinks resolved
  bool packaged = false;           // the data folder is not on the disk (a phone's app package)
  // Serves two checks: its size is the include depth, and a path already in it means a cycle. A
  // file leaves the list once it is parsed, so including it twice side by side is allowed.
  std::vector<std::string> open;   // resolved paths of the files being read, outermost first
  size_t bytes = 0;
  // Counts each include, repeats of the same file too, and is not lowered when a file is done.
  int files = 0;
};

// Objects and lists nest; each level counts against kSceneMaxNesting.
struct NestGuard {
  // Counting in the constructor and destructor keeps the depth right on each early return of the
  // recursive methods.
  explicit NestGuard(int& n) : n_(n) { ++n_; }
  ~NestGuard() { --n_; }
  int& n_;
};

class Lexer {
 public:
  // Keeps references to the text, the file name and the error, so all three must outlive the
  // lexer. A BOM is skipped only at the very start.
  Lexer(const std::string& s, const std::string& file, SceneParseError& err) : s_(s), file_(file), err_(err) {
    if (IsBom(s_, 0)) i_ = 3;
  }

  // Every byte of the file is UTF-8; a later BOM is refused as any stray character.
  bool CheckUtf8() {
    // Counts lines in a local and copies it to line_ only on failure, where Fail reads it. On
    // success line_ must still be 1 for the tokens that follow.
    int line = 1;
    for (size_t k = 0; k < s_.size();) {
      if (s_[k] == '\n') ++line;
      size_t n = Utf8Length(s_, k);
      if (n == 0) {
        line_ = line;
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(uint8_t(s_[k])));
        return Fail(std::string("invalid UTF-8 (byte ") + hex + ")");
      }
      k += n;
    }
    return true;
  }

  // Returns false only after Fail has filled the error. At the end of the text it returns true
  // with kind End, and does so again on further calls.
  bool Next(Token& t) {
    SkipSpace();
    t = Token{};
    // Taken before the newline case raises line_, so a Newline token belongs to the line it ends.
    t.line = line_;
    if (i_ >= s_.size()) return true;
    char c = s_[i_];
    switch (c) {
      case '\n': ++i_; ++line_; t.kind = Tok::Newline; return true;
      case '{': ++i_; t.kind = Tok::LBrace; return true;
      case '}': ++i_; t.kind = Tok::RBrace; return true;
      case '[': ++i_; t.kind = Tok::LBracket; return true;
      case ']': ++i_; t.kind = Tok::RBracket; return true;
      case ',': ++i_; t.kind = Tok::Comma; return true;
      case '"': t.kind = Tok::String; return ReadString(t.text);
      case '#': return ReadColor(t);
      case '@': return ReadRef(t);
      default: break;
    }
    if (std::isdigit(uint8_t(c)) || c == '-' || c == '+' || c == '.') return ReadNumber(t);
    // A dot may appear inside a name but not start one: "a.b" is a single Ident, while ".5" has
    // already gone to ReadNumber.
    if (std::isalpha(uint8_t(c)) || c == '_') {
      size_t b = i_;
      while (i_ < s_.size() && (std::isalnum(uint8_t(s_[i_])) || s_[i_] == '_' || s_[i_] == '.')) ++i_;
      t.kind = Tok::Ident;
      t.text = s_.substr(b, i_ - b);
      return true;
    }
    // Quotes the whole multi-byte character instead of its first byte, which alone would not be
    // valid UTF-8 in the message.
    size_t n = std::max<size_t>(1, Utf8Length(s_, i_));
    return Fail("unexpected character '" + s_.substr(i_, n) + "'");
  }

  bool Fail(const std::string& m) {
    err_.file = file_;
    err_.line = line_;
    err_.message = m;
    return false;
  }

 private:
  // Stops in front of '\n', also after a // comment, so the newline still arrives as a token.
  // Treating '\r' as a space lets files with CRLF line ends parse the same way.
  void SkipSpace() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else {
        break;
      }
    }
  }

  // Starts on the opening quote and ends just past the closing one. UTF-8 bytes are copied through
  // unchanged.
  bool ReadString(std::string& out) {
    ++i_;
    while (i_ < s_.size() && s_[i_] != '"') {
      char c = s_[i_++];
      // line_ has not been raised for this newline, so the error names the line where the string
      // was opened.
      if (c == '\n') return Fail("unterminated string");
      if (uint8_t(c) < 0x20 && c != '\t') return Fail("a control character in a string (write \\n or \\t)");
      if (c == '\\' && i_ < s_.size()) {
        char e = s_[i_++];
        switch (e) {
          case 'n': out += '\n'; break;
          case 't': out += '\t'; break;
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          default: return Fail(std::string("unknown escape \\") + e);
        }
      } else {
        out += c;
      }
    }
    if (i_ >= s_.size()) return Fail("unterminated string");
    ++i_;
    return true;
  }

  bool ReadColor(Token& t) {
    ++i_;
    size_t b = i_;
    while (i_ < s_.size() && HexDigit(s_[i_]) >= 0) ++i_;
    size_t n = i_ - b;
    // For example #ff8000 gives 255/255, 128/255 and 0, with alpha left at its default of 1; eight
    // digits set alpha as well.
    if (n != 6 && n != 8) return Fail("a colour is #rrggbb or #rrggbbaa");
    float ch[4] = {0, 0, 0, 1};
    for (size_t k = 0; k < n / 2; ++k)
      ch[k] = float(HexDigit(s_[b + 2 * k]) * 16 + HexDigit(s_[b + 2 * k + 1])) / 255.0f;
    t.kind = Tok::Color;
    t.color = glm::vec4(ch[0], ch[1], ch[2], ch[3]);
    return true;
  }

  // Reads @name, @"quoted name" or either one followed by :Type. The quoted form is for names with
  // characters outside the bare set, such as spaces. A ':' is not in that set, so it ends a bare
  // name; it must follow the name directly, since no space is skipped here.
  bool ReadRef(Token& t) {
    ++i_;
    t.kind = Tok::Ref;
    if (i_ < s_.size() && s_[i_] == '"') {
      if (!ReadString(t.text)) return false;
    } else {
      size_t b = i_;
      while (i_ < s_.size() && (std::isalnum(uint8_t(s_[i_])) || std::string_view("_/.-").find(s_[i_]) != std::string_view::npos)) ++i_;
      t.text = s_.substr(b, i_ - b);
    }
    if (t.text.empty()) return Fail("empty reference after @");
    if (i_ < s_.size() && s_[i_] == ':') {
      ++i_;
      size_t b = i_;
      while (i_ < s_.size() && (std::isalnum(uint8_t(s_[i_])) || s_[i_] == '_')) ++i_;
      t.component = s_.substr(b, i_ - b);
      if (t.component.empty()) return Fail("expected a component type after ':'");
    }
    return true;
  }

  bool ReadNumber(Token& t) {
    const char* b = s_.c_str() + i_;
    char* e = nullptr;
    // strtod stops at the first character it can't use and reports it through e. It also accepts a
    // signed "inf" or "nan", which get past this point and are refused by FitsFloat in
    // Parser::Value.
    t.number = std::strtod(b, &e);
    if (e == b) return Fail("bad number");
    t.text.assign(b, size_t(e - b));  // kept for messages: range is checked where the field is known
    i_ += size_t(e - b);
    // Refuses a number that runs into a name: "12px" stops at 'p', and "1e" is read as 1 with the
    // 'e' left over.
    if (i_ < s_.size() && (std::isalpha(uint8_t(s_[i_])) || s_[i_] == '_')) return Fail("bad number");
    t.kind = Tok::Number;
    return true;
  }

  const std::string& s_;
  const std::string& file_;
  SceneParseError& err_;
  size_t i_ = 0;
  int line_ = 1;
};

// Each method starts with cur_ on the first token of its construct and, on success, leaves cur_ on
// the first token after it. After a failure ok_ is false and the loops stop.
class Parser {
 public:
  Parser(const std::string& text, const std::string& file, SceneParseError& err, const SceneIncludes* inc,
         IncludeState* state)
      : lex_(text, file, err), file_(file), err_(err), inc_(inc), state_(state) {}

  std::optional<SceneDoc> Run() {
    SceneDoc doc;
    if (!lex_.CheckUtf8()) return std::nullopt;
    if (!Advance()) return std::nullopt;
    while (true) {
      SkipNewlines();
      if (!ok_) return std::nullopt;
      if (cur_.kind == Tok::End) break;
      if (IsIdent("scene")) {
        // When Advance fails the lexer has already written its own, more exact error, and Fail
        // keeps it because ok_ is false by then. The same pattern is used throughout the parser.
        if (!Advance() || cur_.kind != Tok::String) return Fail("expected a scene name in quotes");
        doc.name = cur_.text;
        if (!Advance() || !EndOfLine()) return std::nullopt;
      } else if (IsIdent("include")) {
        if (!Advance() || cur_.kind != Tok::String) return Fail("expected a file name in quotes after include");
        const std::string path = cur_.text;
        const int line = cur_.line;
        if (!Advance()) return std::nullopt;
        // A block after the name keeps only the component types it lists (SceneFilter.h).
        std::vector<SceneComponentDesc> keep;
        const bool filtered = cur_.kind == Tok::LBrace;
        if (filtered && !IncludeFilter(keep)) return std::nullopt;
        // A null filter means there was no block; an empty block "{ }" still passes a filter, one
        // with no entries. The line number was saved earlier because cur_ has moved on by now.
        if (!Include(path, line, doc, filtered ? &keep : nullptr) || !EndOfLine()) return std::nullopt;
      } else if (IsIdent("object")) {
        SceneObjectDesc o;
        if (!Object(o)) return std::nullopt;
        doc.roots.push_back(std::move(o));
      } else {
        return Fail("expected 'object', 'scene' or 'include'");
      }
    }
    return doc;
  }

 private:
  // Returns nullopt so that Run can return it directly; the bool methods write "Fail(...), false"
  // instead.
  std::nullopt_t Fail(const std::string& m) { return FailAt(cur_.line, m); }
  std::nullopt_t FailAt(int line, const std::string& m) {
    // Only the first error is recorded. Callers further up may call Fail again while the parse
    // unwinds, and that must not replace the real cause.
    if (ok_) {
      err_.file = file_;
      err_.line = line;
      err_.message = m;
    }
    ok_ = false;
    return std::nullopt;
  }
  bool Advance() {
    if (!lex_.Next(cur_)) {
      ok_ = false;
      return false;
    }
    return true;
  }
  bool IsIdent(const char* s) const { return cur_.kind == Tok::Ident && cur_.text == s; }
  void SkipNewlines() {
    while (ok_ && cur_.kind == Tok::Newline) Advance();
  }
  bool EndOfLine() {
    // A '}' also ends a line, so a block such as "{ range 5 }" fits on one line. The token is only
    // looked at, and the caller consumes it.
    if (cur_.kind == Tok::Newline || cur_.kind == Tok::End || cur_.kind == Tok::RBrace) return true;
    Fail("unexpected text at the end of the line");
    return false;
  }
  bool Nest() {
    // Called after NestGuard has counted the current level, so exactly kSceneMaxNesting levels
    // pass and the next one fails. The limit keeps deep input from exhausting the call stack.
    if (nest_ <= kSceneMaxNesting) return true;
    Fail("objects and lists nest more than " + std::to_string(kSceneMaxNesting) + " deep");
    return false;
  }

  // Starts on the '{'. Entries go through Component, so they take the same syntax as a component
  // in an object, with fields allowed.
  bool IncludeFilter(std::vector<SceneComponentDesc>& keep) {
    Advance();
    while (ok_) {
      SkipNewlines();
      if (!ok_) return false;
      if (cur_.kind == Tok::RBrace) return Advance();
      if (cur_.kind == Tok::End) return Fail("missing '}' for the include's block"), false;
      if (!IsIdent("component")) return Fail("an include's block lists the components it keeps: component Type { }"), false;
      SceneComponentDesc c;
      if (!Component(c, "(the include's filter)")) return false;
      keep.push_back(std::move(c));
    }
    return false;
  }

  // Relative to the including file, and only ever a regular file inside the data folder.
  bool Include(const std::string& path, int line, SceneDoc& doc, const std::vector<SceneComponentDesc>* keep) {
    cur_.line = line;  // what goes wrong here is the include line's fault
    if (!inc_ || !state_) return Fail("include is not allowed here"), false;
    // With the outermost file on the list, a maxDepth of 1 lets that file include others (size 1),
    // but an included file can't include further (size 2).
    if (int(state_->open.size()) > inc_->maxDepth)
      return Fail("includes nested more than " + std::to_string(inc_->maxDepth) + " deep"), false;
    if (path.empty() || path.front() == '/')
      return Fail("an include names a file relative to this one, not \"" + path + "\""), false;
    std::string dir = file_.substr(0, file_.find_last_of('/') + 1);
    // Two forms of the path are kept: the normalised one names the file in messages and is the
    // base for its own includes, the resolved one is used for the folder and cycle checks and for
    // reading.
    std::string full = std::filesystem::path(dir + path).lexically_normal().string();
    std::error_code ec;
    // A package has no links to resolve, and no folders the disk could resolve them in.
    std::string resolved = state_->packaged ? full : std::filesystem::canonical(dir + path, ec).string();
    if (ec) return Fail("cannot read included file " + full + ": " + ec.message()), false;
    // The added "/" matters: without it a root of /data would also accept /data2/x. Comparing
    // resolved paths also catches ".." and symlinks that lead out of the folder.
    if (state_->root.empty() || !resolved.starts_with(state_->root + "/"))
      return Fail("included file " + full + " is outside the data folder"), false;
    for (const std::string& open : state_->open)
      if (open == resolved) return Fail("included file " + full + " is already being included (a cycle)"), false;
    if (++state_->files > inc_->maxFiles)
      return Fail("more than " + std::to_string(inc_->maxFiles) + " includes"), false;
    // The bytes left over from the total, clamped at 0 because unsigned subtraction would wrap.
    // With a total of 100, 70 used and a file cap of 50, this file may have at most 30.
    size_t left = inc_->maxTotalBytes > state_->bytes ? inc_->maxTotalBytes - state_->bytes : 0;
    std::string text, why;
    if (!ReadSceneFile(resolved, std::min(inc_->maxFileBytes, left), text, why)) {
      // When the remaining total was the tighter cap, the message says so instead of blaming the
      // file's own size. This depends on the reader's error text starting with "larger".
      if (left < inc_->maxFileBytes && why.starts_with("larger"))
        why = "the included files add up to more than " + std::to_string(inc_->maxTotalBytes) + " bytes";
      return Fail("cannot read included file " + full + ": " + why), false;
    }
    state_->bytes += text.size();
    state_->open.push_back(resolved);
    Parser sub(text, full, err_, inc_, state_);
    auto subDoc = sub.Run();
    state_->open.pop_back();
    if (!subDoc) {
      // The inner parser wrote the error with its own file and line, so only the flag is cleared
      // here.
      ok_ = false;
      return false;
    }
    if (keep) FilterIncludedObjects(subDoc->roots, *keep);
    // Only the roots are taken over; a scene name given in the included file is dropped.
    for (auto& r : subDoc->roots) doc.roots.push_back(std::move(r));
    return true;
  }

  bool Object(SceneObjectDesc& o) {
    NestGuard guard(nest_);
    if (!Nest()) return false;
    o.line = cur_.line;
    // Stored per object because roots from included files end up in the same document as the outer
    // file's own.
    o.file = file_;
    if (!Advance() || cur_.kind != Tok::String) return Fail("expected the object's name in quotes"), false;
    o.name = cur_.text;
    if (!Advance() || cur_.kind != Tok::LBrace) return Fail("expected '{' after the object's name"), false;
    Advance();
    while (ok_) {
      SkipNewlines();
      if (!ok_) return false;
      if (cur_.kind == Tok::RBrace) {
        Advance();
        return ok_;
      }
      if (cur_.kind == Tok::End) return Fail("missing '}' for object \"" + o.name + "\""), false;
      if (IsIdent("object")) {
        SceneObjectDesc child;
        if (!Object(child)) return false;
        o.children.push_back(std::move(child));
      } else if (IsIdent("component")) {
        SceneComponentDesc c;
        if (!Component(c, o.name)) return false;
        o.components.push_back(std::move(c));
      } else if (cur_.kind == Tok::Ident) {
        std::string key = cur_.text;
        int line = cur_.line;
        Advance();
        SceneValue v;
        if (!Value(v, "object \"" + o.name + "\", property '" + key + "'")) return false;
        // Value accepts any shape, and Property then checks that it suits this key. The key's line
        // is passed along because cur_ may be lines further on after a list or record.
        if (!Property(o, key, v, line)) return false;
      } else {
        return Fail("expected a property, 'component' or 'object'"), false;
      }
    }
    return false;
  }

  // Stores one built-in object property. A key given again overwrites the earlier value.
  bool Property(SceneObjectDesc& o, const std::string& key, const SceneValue& v, int line) {
    auto vec3 = [&](glm::vec3& out) {
      if (v.isList || v.atoms.size() != 3) return false;
      for (int k = 0; k < 3; ++k) {
        if (v.atoms[size_t(k)].kind != SceneAtom::Kind::Number) return false;
        // The narrowing to float stays in range because Value has put each number through
        // FitsFloat.
        out[k] = float(v.atoms[size_t(k)].number);
      }
      return true;
    };
    auto fail = [&](const std::string& m) {
      FailAt(line, "object \"" + o.name + "\": " + m);
      return false;
    };
    if (key == "tag") {
      if (v.isList || v.atoms.size() != 1 || v.atoms[0].kind != SceneAtom::Kind::String)
        return fail("tag expects a \"string\"");
      o.tag = v.atoms[0].text;
    } else if (key == "layer") {
      // The range tests come first so that the conversion to int is defined when it is reached.
      // 2.5 is refused because int(2.5) is 2.
      if (v.isList || v.atoms.size() != 1 || v.atoms[0].kind != SceneAtom::Kind::Number || v.atoms[0].number < 0 ||
          v.atoms[0].number > 31 || v.atoms[0].number != int(v.atoms[0].number))
        return fail("layer expects a whole number 0..31");
      o.layer = int(v.atoms[0].number);
    } else if (key == "active") {
      if (v.isList || v.atoms.size() != 1 || v.atoms[0].kind != SceneAtom::Kind::Ident ||
          (v.atoms[0].text != "true" && v.atoms[0].text != "false"))
        return fail("active expects true or false");
      o.active = v.atoms[0].text == "true";
    } else if (key == "position") {
      if (!vec3(o.position)) return fail("position expects 3 numbers");
    } else if (key == "rotation") {
      if (!vec3(o.rotation)) return fail("rotation expects 3 numbers (Euler degrees)");
    } else if (key == "scale") {
      if (!vec3(o.scale)) return fail("scale expects 3 numbers");
    } else {
      return fail("unknown property '" + key + "' (tag, layer, active, position, rotation, scale)");
    }
    return true;
  }

  // Parses "component Type [disabled] { fields }" for objects and include filters alike. Fields
  // are kept in file order as plain values; whether the type or its fields exist is not checked
  // here.
  bool Component(SceneComponentDesc& c, const std::string& objectName) {
    c.line = cur_.line;
    if (!Advance() || cur_.kind != Tok::Ident) return Fail("expected a component type after 'component'"), false;
    c.type = cur_.text;
    Advance();
    if (IsIdent("disabled")) {
      c.enabled = false;
      Advance();
    }
    if (cur_.kind != Tok::LBrace) return Fail("expected '{' after component " + c.type), false;
    Advance();
    while (ok_) {
      SkipNewlines();
      if (!ok_) return false;
      if (cur_.kind == Tok::RBrace) {
        Advance();
        return ok_;
      }
      if (cur_.kind != Tok::Ident) return Fail("expected a field name in component " + c.type), false;
      SceneFieldDesc f;
      f.name = cur_.text;
      f.line = cur_.line;
      Advance();
      if (!Value(f.value, "object \"" + objectName + "\", component " + c.type + ", field '" + f.name + "'"))
        return false;
      c.fields.push_back(std::move(f));
    }
    return false;
  }

  // A record: "{ name value, name value }"; a field ends at a ',', the end of its line or the
  // '}'. Fields may come in any order, each at most once.
  bool Record(SceneValue& v, const std::string& where, bool nested) {
    NestGuard guard(nest_);
    if (!Nest()) return false;
    // fieldNames and items run in parallel: the name at an index belongs to the item at the same
    // index, so both are appended together, and only after the value has parsed.
    v.isRecord = true;
    Advance();
    while (ok_) {
      SkipNewlines();
      if (!ok_) return false;
      if (cur_.kind == Tok::RBrace) {
        Advance();
        break;
      }
      if (cur_.kind == Tok::End) return Fail(where + ": missing '}' for a record"), false;
      if (cur_.kind != Tok::Ident) return Fail(where + ": expected a field name in a record"), false;
      const std::string name = cur_.text;
      for (const std::string& n : v.fieldNames)
        if (n == name) return Fail(where + ": field '" + name + "' given twice in a record"), false;
      Advance();
      SceneValue item;
      if (!Value(item, where + ", field '" + name + "'", true)) return false;
      v.fieldNames.push_back(name);
      v.items.push_back(std::move(item));
      if (cur_.kind == Tok::Comma) {
        // The loop then goes back to look for a '}', so a comma after the last field is accepted.
        Advance();
      } else if (cur_.kind != Tok::Newline && cur_.kind != Tok::RBrace) {
        return Fail(where + ", field '" + name + "': expected ',', a new line or '}' after it"), false;
      }
    }
    if (!ok_) return false;
    return nested ? true : EndOfLine();
  }

  // A value runs to the end of the line (or to a ',' / ']' inside a list, a ',' / '}' inside a
  // record: `nested`, where the caller checks what ends it). `where` names the field for a
  // number out of range.
  bool Value(SceneValue& v, const std::string& where, bool inList = false) {
    v.line = cur_.line;
    // The flag passes through as `nested`: a record inside a list or record leaves the check of
    // what follows to its caller, and a record standing alone must end its line.
    if (cur_.kind == Tok::LBrace) return Record(v, where, inList);
    if (cur_.kind == Tok::LBracket) {
      NestGuard guard(nest_);
      if (!Nest()) return false;
      v.isList = true;
      Advance();
      while (ok_) {
        SkipNewlines();
        if (cur_.kind == Tok::RBracket) {
          Advance();
          break;
        }
        SceneValue item;
        if (!Value(item, where, true)) return false;
        v.items.push_back(std::move(item));
        // Newlines may surround an item but don't separate items; a comma is still required. An
        // empty list and a trailing comma are both accepted.
        SkipNewlines();
        if (cur_.kind == Tok::Comma) {
          Advance();
        } else if (cur_.kind != Tok::RBracket) {
          return Fail("expected ',' or ']' in a list"), false;
        }
      }
      if (!ok_) return false;
      return inList ? true : EndOfLine();
    }
    // Collects atoms until a token that can't be one. "position 1 2 3" gives one value with three
    // atoms, while "[1 2 3, 4 5 6]" gives a list of two items with three atoms each.
    while (ok_) {
      SceneAtom a;
      switch (cur_.kind) {
        case Tok::Number:
          if (!FitsFloat(cur_.number))
            return Fail(where + ": number " + cur_.text + " is out of range (finite, at most 3.4e38)"), false;
          a.kind = SceneAtom::Kind::Number;
          a.number = cur_.number;
          break;
        case Tok::String: a.kind = SceneAtom::Kind::String; a.text = cur_.text; break;
        case Tok::Ident: a.kind = SceneAtom::Kind::Ident; a.text = cur_.text; break;
        case Tok::Ref: a.kind = SceneAtom::Kind::Ref; a.text = cur_.text; a.component = cur_.component; break;
        case Tok::Color: a.kind = SceneAtom::Kind::Color; a.color = cur_.color; break;
        default:
          // Reached without any atom when the value is missing, as for a field name directly
          // followed by a newline.
          if (v.atoms.empty()) return Fail("expected a value"), false;
          if (inList) return true;
          return EndOfLine();
      }
      v.atoms.push_back(std::move(a));
      Advance();
    }
    return false;
  }

  Lexer lex_;
  const std::string& file_;
  SceneParseError& err_;
  const SceneIncludes* inc_;
  // Null when includes are not allowed; otherwise shared with the parsers of the included files.
  IncludeState* state_;
  Token cur_;
  // Counts levels within this file only, since each included file gets a new Parser that starts at
  // 0.
  int nest_ = 0;
  bool ok_ = true;
};

}  // namespace

// Without `includes`, an include line is an error. With it, the outermost file is put on the open
// list and its size counted before parsing starts, so the limits cover it too. If the root can't
// be resolved though it exists, state.root stays empty and each include is refused.
std::optional<SceneDoc> ParseSceneText(const std::string& text, const std::string& fileName, SceneParseError& err,
                                       const SceneIncludes* includes) {
  IncludeState state;
  if (includes) {
    std::error_code ec;
    auto root = std::filesystem::canonical(includes->root, ec);
    if (!ec) {
      state.root = root.string();
      auto self = std::filesystem::canonical(fileName, ec);
      if (!ec) state.open.push_back(self.string());  // including itself is a cycle
    } else if (!includes->root.empty() && !std::filesystem::exists(includes->root, ec)) {
      // Not on the disk: the scenes come from the app's package, named as given.
      state.packaged = true;
      // No symlinks can be resolved here, so the paths are only normalised as text. Trailing
      // slashes are removed because Include appends its own "/" to the root before comparing.
      state.root = std::filesystem::path(includes->root).lexically_normal().string();
      while (state.root.size() > 1 && state.root.back() == '/') state.root.pop_back();
      state.open.push_back(std::filesystem::path(fileName).lexically_normal().string());
    }
    state.bytes = text.size();
  }
  Parser p(text, fileName, err, includes, includes ? &state : nullptr);
  return p.Run();
}

// On failure text is emptied and err carries the reader's reason, which Include inspects.
bool ReadSceneFile(const std::string& path, size_t maxBytes, std::string& text, std::string& err) {
  // Through the data reader, so a phone's packaged scenes load; it refuses FIFOs, devices
  // and files past the cap as a scene must.
  std::optional<std::string> bytes = File::ReadData(path, maxBytes, &err);
  text = bytes ? std::move(*bytes) : std::string();
  return bytes.has_value();
}

// Makes text printable on one line: control characters and bytes that aren't UTF-8 become \xNN, so
// a newline turns into \x0A, while valid characters are kept. The BOM is tested before Utf8Length
// because it is a valid sequence but invisible when printed.
std::string EscapeForMessage(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  char hex[8];
  for (size_t i = 0; i < s.size();) {
    const uint8_t c = uint8_t(s[i]);
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
      out += hex;
      ++i;
    } else if (c < 0x80) {
      out += char(c);
      ++i;
    } else if (IsBom(s, i)) {
      out += "\\uFEFF";
      i += 3;
    } else if (size_t n = Utf8Length(s, i); n > 0) {
      out.append(s.substr(i, n));
      i += n;
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
      out += hex;
      ++i;
    }
  }
  return out;
}

// Gives "file:line: message". The fields hold raw text, which may quote pieces of the scene, so
// escaping happens here.
std::string SceneParseError::ToString() const {
  return EscapeForMessage(file) + ":" + std::to_string(line) + ": " + EscapeForMessage(message);
}

}  // namespace hw
