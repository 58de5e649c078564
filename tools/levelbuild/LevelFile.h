#pragma once
// The level description's syntax: lines of words, numbers, "strings" and #colours, with
// { blocks } that nest. `component` and `object` blocks are kept as raw text, to be copied
// into the scene file unchanged. The meaning of the words is LevelBuild's business.
#include <string>
#include <vector>

namespace levelbuild {

struct Token {
  enum Kind { Ident, String, Number, Color, LBrace, RBrace, Comma, Newline, End };
  Kind kind = End;
  std::string text;  // ident, string contents, colour digits (without '#')
  double number = 0.0;
  int line = 0;
  size_t pos = 0;  // offset of its first character in the text
};

// One statement: `keyword args... [{ children }]`, or a raw passthrough block.
struct Node {
  std::string keyword;
  std::vector<Token> args;  // the tokens after the keyword, commas included
  std::vector<Node> children;
  bool hasBlock = false;
  std::string raw;  // component/object blocks: the verbatim text, keyword to closing brace
  int line = 0;
};

// Parses a whole file into a root node whose children are the top-level statements.
// On failure returns false and sets error to "file:line: message".
bool ParseLevelText(const std::string& text, const std::string& fileName, Node& root, std::string& error);

}  // namespace levelbuild
