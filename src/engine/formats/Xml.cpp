/*
 * Reads XML through pugixml into a tree queried by element handles, and writes XML by appending to
 * a string. LoadFile checks the size, reads the bytes and hands them to Parse, which refuses some
 * input before the parser sees it. Elements carry a bare pointer into the document's tree, so they
 * are usable only until that document is destroyed or parsed again. The writer keeps a stack of
 * open elements that decides indentation and how each tag closes; calls that do not fit the
 * current state are ignored, and Finish closes whatever is still open.
 */
#include "engine/formats/Xml.h"

#include <filesystem>
#include <pugixml.hpp>

#include "engine/storage/File.h"

namespace hw {
namespace {

// Wraps the stored pointer again; the result owns nothing and does not keep the tree alive.
pugi::xml_node Node(void* p) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }

// The comparison is case-sensitive and covers the whole name, including any namespace prefix.
bool NameIs(const pugi::xml_node& n, std::string_view name) {
  return n.type() == pugi::node_element && std::string_view(n.name()) == name;
}

// Splits "A/B/C" into steps; an empty step (leading, trailing or doubled slash) is kept
// so that it matches nothing rather than being silently skipped.
std::vector<std::string_view> Steps(std::string_view path) {
  // "A//B" gives "A", "" and "B"; an empty path gives one empty step. The views point into path
  // and must not outlive it.
  std::vector<std::string_view> steps;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      steps.push_back(path.substr(start));
      return steps;
    }
    steps.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

std::vector<XmlElement> NoElements() { return {}; }

}  // namespace

// ---- XmlElement -----------------------------------------------------------------------------

std::string_view XmlElement::Name() const { return node_ ? std::string_view(Node(node_).name()) : std::string_view{}; }

// No value means the attribute is absent; one that is present but empty gives an empty string.
std::optional<std::string> XmlElement::Attribute(std::string_view name) const {
  if (!node_) return std::nullopt;
  for (pugi::xml_attribute a = Node(node_).first_attribute(); a; a = a.next_attribute())
    if (std::string_view(a.name()) == name) return std::string(a.value());
  return std::nullopt;
}

// Joins character data and CDATA from the whole subtree in document order: "x", a child holding
// "y", then "z" give "xyz". Comments add nothing.
std::string XmlElement::Text() const {
  std::string out;
  if (!node_) return out;
  // Walk the subtree without recursion: hostile input can nest deeply.
  const pugi::xml_node top = Node(node_);
  pugi::xml_node n = top.first_child();
  while (n) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != top && !n.next_sibling()) n = n.parent();
    // Back at the top the subtree is done. Going on to its sibling would pull in text from outside
    // this element.
    if (!n || n == top) break;
    n = n.next_sibling();
  }
  return out;
}

std::vector<XmlElement> XmlElement::Children() const {
  std::vector<XmlElement> out;
  if (!node_) return out;
  for (pugi::xml_node c = Node(node_).first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) out.push_back(XmlElement(c.internal_object()));
  return out;
}

// Walks one level per step, starting with this element's children, not the element itself. Matches
// stay in document order, and repeated names all count.
std::vector<XmlElement> XmlElement::Select(std::string_view path) const {
  if (!node_) return NoElements();
  std::vector<pugi::xml_node> level{Node(node_)};
  for (std::string_view step : Steps(path)) {
    // An empty step leaves this list empty, which ends the search with no matches.
    std::vector<pugi::xml_node> next;
    if (!step.empty())
      for (const pugi::xml_node& n : level)
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
          if (NameIs(c, step)) next.push_back(c);
    level = std::move(next);
    if (level.empty()) break;
  }
  std::vector<XmlElement> out;
  out.reserve(level.size());
  for (const pugi::xml_node& n : level) out.push_back(XmlElement(n.internal_object()));
  return out;
}

// ---- XmlDocument ----------------------------------------------------------------------------

struct XmlDocument::Impl {
  pugi::xml_document doc;
  // Set only at the end of a successful Parse, so a failed one leaves no half-read tree visible.
  bool loaded = false;
};

XmlDocument::XmlDocument() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying or moving the unique_ptr needs Impl to be a complete type.
XmlDocument::~XmlDocument() = default;
// A moved-from document has a null impl_; that is why Parse and LoadFile recreate it and Loaded
// tests it.
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

// The old content goes first, so after a failure the document is empty rather than still holding
// the previous tree. Error is written only on failure.
bool XmlDocument::Parse(std::string_view xml, std::string* error) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  impl_->doc.reset();
  impl_->loaded = false;
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (xml.size() > kMaxBytes) return fail("document larger than " + std::to_string(kMaxBytes) + " bytes");
  // Only UTF-8, read as UTF-8 whatever it declares: then the bytes searched below are the
  // characters the parser sees. UTF-16 and UTF-32 always hold NUL bytes (every '<' has one);
  // UTF-8 XML never does.
  if (xml.find('\0') != std::string_view::npos)
    return fail("only UTF-8 documents are accepted (this one holds NUL bytes: UTF-16 or UTF-32?)");
  // A document type declaration is never part of these files; refusing it keeps entity
  // tricks and the parser's recursive skipping of declaration blocks out of reach.
  if (xml.find("<!DOCTYPE") != std::string_view::npos) return fail("document type declarations are not accepted");

  // load_buffer copies the bytes, so the caller's buffer may go away afterwards. The default flags
  // drop comments and whitespace-only text between elements.
  pugi::xml_parse_result r =
      impl_->doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r) {
    // pugixml keeps what it had parsed before the error, so the partial tree is cleared.
    impl_->doc.reset();
    return fail(std::string(r.description()) + " at offset " + std::to_string(r.offset));
  }
  if (!impl_->doc.document_element()) {
    impl_->doc.reset();
    return fail("no root element");
  }
  impl_->loaded = true;
  return true;
}

bool XmlDocument::LoadFile(const std::string& path, std::string* error) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  impl_->doc.reset();
  impl_->loaded = false;
  std::error_code ec;
  // Asked before reading, so an oversized file is never pulled into memory. Parse checks the size
  // of the bytes actually read once more.
  const auto size = std::filesystem::file_size(std::filesystem::path(path), ec);
  if (ec) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  if (size > kMaxBytes) {
    if (error) *error = path + ": larger than " + std::to_string(kMaxBytes) + " bytes";
    return false;
  }
  std::optional<std::string> bytes = File::ReadData(path);
  if (!bytes) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::string why;
  if (!Parse(*bytes, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

bool XmlDocument::Loaded() const { return impl_ && impl_->loaded; }

XmlElement XmlDocument::Root() const {
  if (!Loaded()) return XmlElement();
  return XmlElement(impl_->doc.document_element().internal_object());
}

// Unlike the element version, the first step names the root itself. With a root called A, "A"
// returns the root, "A/B" its B children, and "A/" nothing, because the empty step after the slash
// matches no element.
std::vector<XmlElement> XmlDocument::Select(std::string_view path) const {
  if (!Loaded()) return NoElements();
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  XmlElement root = Root();
  if (first.empty() || root.Name() != first) return NoElements();
  if (slash == std::string_view::npos) return {root};
  return root.Select(path.substr(slash + 1));
}

// ---- XmlWriter ------------------------------------------------------------------------------

namespace {

// Characters XML 1.0 cannot carry at all are dropped; the rest pass through as UTF-8.
bool Forbidden(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

}  // namespace

// No line break here: NewLine puts one before the root element.
XmlWriter::XmlWriter() { out_ = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"; }

std::string XmlWriter::EscapeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would look like control
    // characters without this cast.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#xD;"; break;  // a reader folds a raw CR into LF
      default:
        if (!Forbidden(c)) out += ch;
    }
  }
  return out;
}

// Also escapes the double quote, since Attribute wraps the value in double quotes.
std::string XmlWriter::EscapeAttribute(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char ch : value) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // A reader turns raw whitespace in an attribute into spaces; references survive.
      case '\n': out += "&#xA;"; break;
      case '\r': out += "&#xD;"; break;
      case '\t': out += "&#x9;"; break;
      default:
        if (!Forbidden(c)) out += ch;
    }
  }
  return out;
}

void XmlWriter::NewLine(size_t depth) {
  out_ += '\n';
  out_.append(depth * 2, ' ');
}

// A start tag stays unfinished so that attributes can still be added and an element without
// content can close itself. Whatever writes content must call this first.
void XmlWriter::CloseStartTag() {
  if (!open_.empty() && open_.back().startTagOpen) {
    out_ += '>';
    open_.back().startTagOpen = false;
  }
}

// The name is written as given, without escaping, so it must already be a valid XML name.
XmlWriter& XmlWriter::StartElement(std::string_view name) {
  if (open_.empty() && rootWritten_) return *this;  // one root only
  CloseStartTag();
  // Tells EndElement that the parent's end tag goes on its own line.
  if (!open_.empty()) open_.back().hasChildren = true;
  // Inside mixed content the serializer stops indenting; so do we.
  bool indent = true;
  // Text in any open ancestor counts, not just the parent: added whitespace would become part of
  // that ancestor's content.
  for (const Open& o : open_)
    if (o.hasText) indent = false;
  if (indent) NewLine(open_.size());
  out_ += '<';
  out_.append(name);
  open_.push_back(Open{std::string(name)});
  rootWritten_ = true;
  return *this;
}

// Works only between StartElement and the first text or child; later calls are dropped silently.
XmlWriter& XmlWriter::Attribute(std::string_view name, std::string_view value) {
  if (open_.empty() || !open_.back().startTagOpen) return *this;
  out_ += ' ';
  out_.append(name);
  out_ += "=\"";
  out_ += EscapeAttribute(value);
  out_ += '"';
  return *this;
}

XmlWriter& XmlWriter::SerializerNamespaces() {
  Attribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
  return Attribute("xmlns:xsd", "http://www.w3.org/2001/XMLSchema");
}

// Empty text returns before the start tag is finished, so an element given only empty text still
// closes itself.
XmlWriter& XmlWriter::Text(std::string_view text) {
  if (open_.empty() || text.empty()) return *this;
  CloseStartTag();
  open_.back().hasText = true;
  out_ += EscapeText(text);
  return *this;
}

XmlWriter& XmlWriter::EndElement() {
  if (open_.empty()) return *this;
  Open o = std::move(open_.back());
  // Popped before the closing tag is written, so the stack holds only ancestors and its size is
  // this element's own depth.
  open_.pop_back();
  if (o.startTagOpen) {
    out_ += " />";
    return *this;
  }
  // Text-only elements close on the same line. One with children and no text, at depth 1, gets its
  // end tag on a new line after two spaces.
  bool indent = o.hasChildren && !o.hasText;
  for (const Open& p : open_)
    if (p.hasText) indent = false;
  if (indent) NewLine(open_.size());
  out_ += "</";
  out_ += o.name;
  out_ += '>';
  return *this;
}

// An empty attrName leaves the attribute out. If StartElement refuses a second root, the calls
// after it find the stack empty and do nothing either.
XmlWriter& XmlWriter::TextElement(std::string_view name, std::string_view attrName, std::string_view attrValue,
                                  std::string_view text) {
  StartElement(name);
  if (!attrName.empty()) Attribute(attrName, attrValue);
  Text(text);
  return EndElement();
}

// Calling it again changes nothing. The reference is to the writer's own buffer and lasts no
// longer than the writer.
const std::string& XmlWriter::Finish() {
  while (!open_.empty()) EndElement();
  return out_;
}

// Finishes the document first, so elements still open are closed even if saving then fails. The
// text stays in the writer, and another path can be tried.
bool XmlWriter::SaveTo(const std::string& path, std::string* error) {
  const std::string& bytes = Finish();
  const std::string folder = File::Parent(path);
  // A bare file name has no parent folder to create.
  if (!folder.empty() && !File::CreateDirectories(folder)) {
    if (error) *error = "cannot create folder " + folder;
    return false;
  }
  if (!File::WriteAtomic(path, bytes)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace hw
