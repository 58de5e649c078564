/*
 * Rewrites the parsed tree so that only plain elements remain for the builder. Run first takes the
 * templates out of the top level, then Expand walks the rest from the top down, rebuilding each
 * list of children. A `use` turns into a group whose content is expanded in turn, while a `repeat`
 * expands its body once and then copies, moves and numbers the result. The first error stops the
 * walk.
 */
#include "Expand.h"

#include <cstdio>
#include <map>
#include <vector>

namespace levelbuild {
namespace {

class Expander {
 public:
  Expander(const std::string& file, std::string& err) : file_(file), err_(err) {}

  bool Run(Node& root) {
    // Templates are declared at the top level, and may be used before their declaration.
    std::vector<Node> kept;
    for (Node& n : root.children) {
      if (n.keyword != "template") {
        kept.push_back(std::move(n));
        continue;
      }
      if (n.args.size() != 1 || n.args[0].kind != Token::String || !n.hasBlock)
        return Fail(n.line, "a template is: template \"Name\" { elements }");
      const std::string name = n.args[0].text;
      if (templates_.count(name)) return Fail(n.line, "template \"" + name + "\" is declared twice");
      templates_[name] = std::move(n);
    }
    root.children = std::move(kept);
    return Expand(root, 0);
  }

 private:
  bool Fail(int line, const std::string& m) {
    if (err_.empty()) err_ = file_ + ":" + std::to_string(line) + ": " + m;
    return false;
  }

  // Children are moved out while the new list is built, so after a failure the tree is incomplete
  // and must not be used. Depth grows with each nested block, plain groups included, and the limit
  // is what ends a template that uses itself.
  bool Expand(Node& parent, int depth) {
    if (depth > 32) return Fail(parent.line, "templates use each other too deeply");
    std::vector<Node> out;
    for (Node& n : parent.children) {
      if (n.keyword == "template") return Fail(n.line, "templates are declared at the top level");
      if (n.keyword == "use") {
        Node g;
        if (!Use(n, g)) return false;
        out.push_back(std::move(g));
      } else if (n.keyword == "repeat") {
        // Repeat appends any number of copies, already expanded, so the expansion of `out.back()`
        // below is skipped for them.
        if (!Repeat(n, out, depth)) return false;
        continue;
      } else {
        out.push_back(std::move(n));
      }
      if (!Expand(out.back(), depth + 1)) return false;
    }
    parent.children = std::move(out);
    return true;
  }

  // `use "Template" "Name" [properties] [{ properties and more elements }]` becomes a group.
  bool Use(const Node& n, Node& g) {
    if (n.args.size() < 2 || n.args[0].kind != Token::String || n.args[1].kind != Token::String)
      return Fail(n.line, "use is: use \"Template\" \"Name\" [properties] [{ ... }]");
    auto it = templates_.find(n.args[0].text);
    if (it == templates_.end()) return Fail(n.line, "no template \"" + n.args[0].text + "\"");
    g.keyword = "group";
    g.line = n.line;
    g.hasBlock = true;
    g.args.assign(n.args.begin() + 1, n.args.end());
    // Copied, not moved, because a template can be used many times. The caller's own children
    // follow the template's, and the group's arguments start at the name, so properties on the
    // `use` line become the group's.
    g.children = it->second.children;
    for (const Node& c : n.children) g.children.push_back(c);
    return true;
  }

  // `repeat N step dx dy dz { elements }`: each element N times, the i-th copy (from 0) moved
  // by i × step through its `at` or `rect`, with a run of '#' in its name replaced by i + 1.
  bool Repeat(const Node& n, std::vector<Node>& out, int depth) {
    const auto& a = n.args;
    bool ok = a.size() == 5 && a[0].kind == Token::Number && a[1].kind == Token::Ident && a[1].text == "step";
    for (size_t k = 2; ok && k < 5; ++k) ok = a[k].kind == Token::Number;
    if (!ok || !n.hasBlock) return Fail(n.line, "a repeat is: repeat N step dx dy dz { elements }");
    const int count = int(a[0].number);
    // The last comparison rejects fractions: 2.5 is cut to 2, which differs from 2.5.
    if (count < 1 || count > 1000 || count != a[0].number) return Fail(n.line, "a repeat's count is a whole number from 1 to 1000");
    const double step[3] = {a[2].number, a[3].number, a[4].number};
    Node body;
    body.children = n.children;
    body.line = n.line;
    // Expanding before copying means the copies of an inner repeat are moved and numbered again by
    // the outer one. With "Lamp#_#" the inner repeat fills the first run and the outer one the
    // second, giving names such as "Lamp3_1".
    if (!Expand(body, depth + 1)) return false;
    for (int i = 0; i < count; ++i)
      for (const Node& c : body.children) {
        if (!c.raw.empty()) return Fail(c.line, "a repeat holds elements, not component or object blocks");
        Node copy = c;
        if (!Move(copy, step[0] * i, step[1] * i, step[2] * i)) return false;
        Number(copy, i + 1);
        out.push_back(std::move(copy));
      }
    return true;
  }

  // Moves an element by its `at` (x y z) or its `rect` (x z w d), on its line or in its block.
  bool Move(Node& e, double dx, double dy, double dz) {
    auto numbers = [](const std::vector<Token>& toks, size_t from, size_t n) {
      if (from + n > toks.size()) return false;
      for (size_t k = from; k < from + n; ++k)
        if (toks[k].kind != Token::Number) return false;
      return true;
    };
    auto shift = [&](std::vector<Token>& toks) {
      for (size_t k = 0; k < toks.size(); ++k) {
        if (toks[k].kind != Token::Ident) continue;
        if (toks[k].text == "at" && numbers(toks, k + 1, 3)) {
          toks[k + 1].number += dx;
          toks[k + 2].number += dy;
          toks[k + 3].number += dz;
          return true;
        }
        // A rect has no height, so dy is dropped and dz goes to the second number. With a step of
        // 12 0 0, the third copy of a rect at x -94 starts at -70.
        if (toks[k].text == "rect" && numbers(toks, k + 1, 4)) {
          toks[k + 1].number += dx;
          toks[k + 2].number += dz;
          return true;
        }
      }
      return false;
    };
    if (shift(e.args)) return true;
    for (Node& c : e.children)
      if (c.raw.empty() && (c.keyword == "at" || c.keyword == "rect")) {
        // In a block the keyword is held apart from its arguments. It is put in front so that
        // `shift` can recognise it, and left off again when the numbers are stored.
        std::vector<Token> toks = {Token{Token::Ident, c.keyword, 0, c.line, 0}};
        toks.insert(toks.end(), c.args.begin(), c.args.end());
        if (shift(toks)) {
          c.args.assign(toks.begin() + 1, toks.end());
          return true;
        }
      }
    return Fail(e.line, "a repeat moves its elements by their 'at' or 'rect': give this " + e.keyword + " one");
  }

  // "Dash##" → "Dash07": the run of '#' becomes the number, padded to the run's length.
  static void Number(Node& e, int i) {
    for (Token& t : e.args) {
      if (t.kind != Token::String) continue;
      size_t p = t.text.find('#');
      if (p == std::string::npos) return;
      size_t q = t.text.find_first_not_of('#', p);
      size_t run = (q == std::string::npos ? t.text.size() : q) - p;
      char buf[32];
      std::snprintf(buf, sizeof buf, "%0*d", int(run), i);
      t.text.replace(p, run, buf);
      return;
    }
  }

  const std::string& file_;
  std::string& err_;
  std::map<std::string, Node> templates_;
};

}  // namespace

bool ExpandTemplatesAndRepeats(Node& root, const std::string& fileName, std::string& error) {
  // Fail writes only into an empty error, to keep the first message, so an old text left here
  // would hide a new one.
  error.clear();
  return Expander(fileName, error).Run(root);
}

}  // namespace levelbuild
