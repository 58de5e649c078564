#pragma once
// XML documents in the shape a standard object serializer gives a list of records:
// a reader with element-path selection ("ArrayOfX/X", then "Items/Item" below each),
// and a writer that lays the elements out the way such a serializer does, so files
// written here and files written by hand in that layout are the same bytes.
//
// The reader trusts nothing it reads: size limit, no DOCTYPE (so no entities), and
// every failure is a message, never an exception or a crash.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hw {

// One element of a loaded XmlDocument; valid while the document lives. An empty
// element (from a failed selection) answers every query with nothing.
class XmlElement {
 public:
  XmlElement() = default;
  explicit operator bool() const { return node_ != nullptr; }

  std::string_view Name() const;
  // The attribute's value, nullopt when the element has no such attribute.
  std::optional<std::string> Attribute(std::string_view name) const;
  // The element's text content: all character data below it, in document order.
  std::string Text() const;

  // Elements reached by a path of child names, "A/B/C": the children named A, then
  // their children named B, and so on, in document order. An empty step matches nothing.
  std::vector<XmlElement> Select(std::string_view path) const;
  std::vector<XmlElement> Children() const;

 private:
  friend class XmlDocument;
  explicit XmlElement(void* node) : node_(node) {}
  void* node_ = nullptr;  // pugixml's node, kept opaque
};

class XmlDocument {
 public:
  // Larger inputs are refused: the game's authored files are a few kilobytes.
  static constexpr size_t kMaxBytes = 8u << 20;

  XmlDocument();
  ~XmlDocument();
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Parses a whole document. On failure the document is empty and error (when given)
  // says why, with the byte offset for syntax errors.
  bool Parse(std::string_view xml, std::string* error = nullptr);
  bool LoadFile(const std::string& path, std::string* error = nullptr);

  bool Loaded() const;
  XmlElement Root() const;  // the document element
  // Path from the document: the first step names the root element ("ArrayOfPopUp/PopUp").
  std::vector<XmlElement> Select(std::string_view path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes one document: the declaration line, then elements indented by two spaces, an
// element with text content kept on one line with its text, an element with nothing in
// it closed as <Name attr="v" />. No newline after the root's end tag.
class XmlWriter {
 public:
  XmlWriter();

  XmlWriter& StartElement(std::string_view name);
  // Only between StartElement and the element's first content.
  XmlWriter& Attribute(std::string_view name, std::string_view value);
  // The namespace declarations the serializer puts on a list's root element.
  XmlWriter& SerializerNamespaces();
  XmlWriter& Text(std::string_view text);
  XmlWriter& EndElement();
  // A whole element holding just text, <Name attr="value">text</Name>.
  XmlWriter& TextElement(std::string_view name, std::string_view attrName, std::string_view attrValue,
                         std::string_view text);

  // The document so far, with every open element closed.
  const std::string& Finish();
  // Finish() and replace the file at path atomically; false (and error) when it fails.
  bool SaveTo(const std::string& path, std::string* error = nullptr);

  // Character data and attribute values escaped as the writer writes them.
  static std::string EscapeText(std::string_view text);
  static std::string EscapeAttribute(std::string_view value);

 private:
  struct Open {
    std::string name;
    bool startTagOpen = true;  // "<Name attr" written, ">" not yet
    bool hasChildren = false;
    bool hasText = false;
  };
  void CloseStartTag();
  void NewLine(size_t depth);
  std::string out_;
  std::vector<Open> open_;
  bool rootWritten_ = false;
};

}  // namespace hw
