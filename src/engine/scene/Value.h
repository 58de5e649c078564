#pragma once
// Values on both sides of the component registry: authored values parsed from scene files,
// and state values read out of live components (scripted play, state dumps).
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace hw {

struct SceneAtom {
  enum class Kind { Number, String, Ident, Ref, Color };
  Kind kind = Kind::Number;
  double number = 0.0;
  std::string text;       // string contents, identifier, or reference path
  std::string component;  // "@path:Type" names a component type
  glm::vec4 color{0.0f};
};

// An authored value: a run of atoms ("0 1.5 0", "Wait", @"Points/A"), a list "[a, b, c]",
// or a record "{ name "A", points [@B, @C] }" whose field values are items, named by fieldNames.
struct SceneValue {
  int line = 0;
  bool isList = false;
  bool isRecord = false;
  std::vector<SceneAtom> atoms;
  std::vector<SceneValue> items;
  std::vector<std::string> fieldNames;  // a record's, one per item
  std::string Describe() const;  // for error messages
};

struct StateValue {
  enum class Kind { Null, Bool, Number, String, Vector, Enum, List };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0.0;      // also the enum's value
  std::string text;         // string, enum name, or reference path
  std::vector<double> vec;  // 2..4 components
  std::vector<StateValue> list;
  std::vector<std::string> names;  // a record read out: a list whose items have these names

  static StateValue Null() { return {}; }
  static StateValue Bool(bool b) { StateValue v; v.kind = Kind::Bool; v.boolean = b; return v; }
  static StateValue Number(double n) { StateValue v; v.kind = Kind::Number; v.number = n; return v; }
  static StateValue String(std::string s) { StateValue v; v.kind = Kind::String; v.text = std::move(s); return v; }
  static StateValue Enum(std::string name, int value) {
    StateValue v; v.kind = Kind::Enum; v.text = std::move(name); v.number = value; return v;
  }
  static StateValue Vector(std::vector<double> c) { StateValue v; v.kind = Kind::Vector; v.vec = std::move(c); return v; }
  bool IsRecord() const { return kind == Kind::List && !names.empty(); }
  std::string ToString() const;  // "3", "true", "Wait", "(1, 2, 3)", "[a, b]", "{name: a, n: 2}"
  std::string ToJson() const;
};

}  // namespace hw
