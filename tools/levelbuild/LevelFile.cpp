/*
 * Turns level text into a tree of statements in one forward pass with a single token of lookahead.
 * ParseLevelText hands the text to a Parser, whose Run reads the first token and lets Block
 * collect statements, calling itself for nested braces. Next, Block and Raw share the read offset,
 * line counter and current token; on success each leaves the first unconsumed token in cur_. Raw
 * steps around the tokenizer and copies component and object blocks by matching braces. The first
 * failure stores a message, and false travels back up through the calls.
 */
#include "LevelFile.h"

#include <cctype>
#include <cstdlib>

namespace levelbuild {
namespace {

// Keeps references to the text, file name and error string, so all three must outlive it.
class Parser {
 public:
  Parser(const std::string& text, const std::string& file, std::string& err) : s_(text), file_(file), err_(err) {}

  bool Run(Node& root) {
    if (!Next()) return false;
    if (!Block(root, false, 0)) return false;
    return true;
  }

 private:
  bool Fail(int line, const std::string& m) {
    // Only the first message is kept, so a later failure can't hide the original cause.
    if (err_.empty()) err_ = file_ + ":" + std::to_string(line) + ": " + m;
    return false;
  }

  void SkipSpaceAndComments() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      // A newline is not skipped here, because it is a token that ends a statement.
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
        i_ += 2;
        while (i_ + 1 < s_.size() && !(s_[i_] == '*' && s_[i_ + 1] == '/')) {
          // Newlines inside a block comment only advance the line count, so a statement can
          // continue across one.
          if (s_[i_] == '\n') ++line_;
          ++i_;
        }
        // The clamp keeps i_ within the text when the comment is never closed.
        i_ = std::min(s_.size(), i_ + 2);
      } else {
        break;
      }
    }
  }

  // Reads the next token into cur_.
  bool Next() {
    SkipSpaceAndComments();
    cur_ = Token{};
    cur_.line = line_;
    cur_.pos = i_;
    if (i_ >= s_.size()) {
      cur_.kind = Token::End;
      return true;
    }
    char c = s_[i_];
    if (c == '\n') {
      cur_.kind = Token::Newline;
      ++i_;
      ++line_;
      return true;
    }
    if (c == '{' || c == '}' || c == ',') {
      cur_.kind = c == '{' ? Token::LBrace : c == '}' ? Token::RBrace : Token::Comma;
      ++i_;
      return true;
    }
    if (c == '"') {
      cur_.kind = Token::String;
      ++i_;
      while (i_ < s_.size() && s_[i_] != '"') {
        if (s_[i_] == '\n') return Fail(line_, "a string runs past the end of its line");
        // A backslash before any character but n or t yields that character, so \" puts a quote in
        // the string without ending it.
        if (s_[i_] == '\\' && i_ + 1 < s_.size()) {
          char e = s_[i_ + 1];
          cur_.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          i_ += 2;
          continue;
        }
        cur_.text += s_[i_++];
      }
      if (i_ >= s_.size()) return Fail(line_, "unterminated string");
      ++i_;
      return true;
    }
    if (c == '#') {
      cur_.kind = Token::Color;
      ++i_;
      while (i_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_]))) cur_.text += s_[i_++];
      if (cur_.text.size() != 6 && cur_.text.size() != 8) return Fail(line_, "a colour is #rrggbb or #rrggbbaa");
      return true;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
      const char* start = s_.c_str() + i_;
      char* end = nullptr;
      // strtod decides how long the number is: "-2.5," advances i_ by 4 and leaves the comma for
      // the next call. A lone sign consumes nothing and is rejected.
      double v = std::strtod(start, &end);
      if (end == start) return Fail(line_, std::string("unexpected character '") + c + "'");
      cur_.kind = Token::Number;
      cur_.number = v;
      i_ += size_t(end - start);
      return true;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      cur_.kind = Token::Ident;
      while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_')) cur_.text += s_[i_++];
      return true;
    }
    return Fail(line_, std::string("unexpected character '") + c + "'");
  }

  // Statements until '}' (nested) or the end of the text (top level).
  bool Block(Node& parent, bool nested, int openLine) {
    while (true) {
      while (cur_.kind == Token::Newline)
        if (!Next()) return false;
      if (cur_.kind == Token::End) {
        // Reports the line of the opening brace, since the end of the text says nothing about
        // which block was left open.
        if (nested) return Fail(openLine, "missing '}' for the block opened here");
        return true;
      }
      if (cur_.kind == Token::RBrace) {
        if (!nested) return Fail(cur_.line, "unexpected '}'");
        return Next();
      }
      if (cur_.kind != Token::Ident) return Fail(cur_.line, "expected a word at the start of a statement");
      Node n;
      n.keyword = cur_.text;
      n.line = cur_.line;
      size_t start = cur_.pos;
      // Must be tested before Next() is called, while i_ and line_ still stand at the keyword; the
      // block's contents need not be valid tokens of this syntax.
      if (n.keyword == "component" || n.keyword == "object") {
        if (!Raw(n, start)) return false;
        parent.children.push_back(std::move(n));
        continue;
      }
      if (!Next()) return false;
      // Arguments run to the end of the line; a line ending in ',' goes on.
      while (true) {
        if (cur_.kind == Token::Newline) {
          // The comma stays as the last argument, so blank lines after it are skipped too.
          if (!n.args.empty() && n.args.back().kind == Token::Comma) {
            if (!Next()) return false;
            continue;
          }
          break;
        }
        // The brace is left unconsumed for the enclosing Block loop, which lets "{ a 1 }" sit on
        // one line.
        if (cur_.kind == Token::End || cur_.kind == Token::RBrace) break;
        if (cur_.kind == Token::LBrace) {
          n.hasBlock = true;
          int open = cur_.line;
          if (!Next()) return false;
          if (!Block(n, true, open)) return false;
          break;
        }
        n.args.push_back(cur_);
        if (!Next()) return false;
      }
      parent.children.push_back(std::move(n));
    }
  }

  // A component or object block, copied as written: from its keyword to its closing brace.
  bool Raw(Node& n, size_t start) {
    size_t j = start;
    int depth = 0;
    bool opened = false;
    int line = line_;
    while (j < s_.size()) {
      char c = s_[j];
      if (c == '\n') {
        ++line;
        if (!opened) return Fail(n.line, n.keyword + " needs a { block } on its line");
      } else if (c == '"') {
        // Steps over the string so that braces inside it don't change the depth.
        ++j;
        while (j < s_.size() && s_[j] != '"' && s_[j] != '\n') j += s_[j] == '\\' ? 2 : 1;
      } else if (c == '/' && j + 1 < s_.size() && s_[j + 1] == '/') {
        while (j < s_.size() && s_[j] != '\n') ++j;
        // Leaves j on the newline, so the next pass counts the line.
        continue;
      } else if (c == '{') {
        ++depth;
        opened = true;
      } else if (c == '}') {
        // For "object { a { } }" the depth goes 1, 2, 1, 0, and the copy ends at the last brace.
        if (--depth == 0) {
          n.raw = s_.substr(start, j + 1 - start);
          // Moves the tokenizer past the copied text, with its line count, before it resumes.
          i_ = j + 1;
          line_ = line;
          return Next();
        }
      }
      ++j;
    }
    return Fail(n.line, "missing '}' for " + n.keyword);
  }

  const std::string& s_;
  const std::string& file_;
  std::string& err_;
  size_t i_ = 0;
  int line_ = 1;
  Token cur_;
};

}  // namespace

bool ParseLevelText(const std::string& text, const std::string& fileName, Node& root, std::string& error) {
  error.clear();
  // Clears earlier contents; after a failure root may still hold the top-level statements
  // completed before the error.
  root = Node{};
  root.keyword = "<file>";
  Parser p(text, fileName, error);
  return p.Run(root) && error.empty();
}

}  // namespace levelbuild
