#pragma once
// What the animation data files (postures, figure looks, clips) share: lines counted for
// messages, words split on blanks, and numbers that must be whole tokens and finite.
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace hw::data_text {

// Walks a text line by line, counting from 1; the last line needs no newline.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ > text_.size()) return false;
    size_t nl = text_.find('\n', pos_);
    line = text_.substr(pos_, nl == std::string_view::npos ? std::string_view::npos : nl - pos_);
    pos_ = nl == std::string_view::npos ? text_.size() + 1 : nl + 1;
    ++number_;
    return true;
  }
  int Number() const { return number_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  int number_ = 0;
};

inline std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// The words of a line, its "//" comment cut off.
inline std::vector<std::string_view> Words(std::string_view line) {
  if (size_t c = line.find("//"); c != std::string_view::npos) line = line.substr(0, c);
  return Tokens(line);
}

inline bool Number(std::string_view s, float& out) {
  if (s.empty()) return false;
  std::string tmp(s);
  char* end = nullptr;
  out = std::strtof(tmp.c_str(), &end);
  return end == tmp.c_str() + tmp.size() && std::isfinite(out);
}

}  // namespace hw::data_text
