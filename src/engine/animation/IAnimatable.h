#pragma once
// Float properties that clips can animate on any component, beyond the transform: an
// image's alpha, a light's intensity... A clip track `track "Panel" float alpha` hands every
// sampled value to each IAnimatable component of the object at "Panel".
#include <cstdint>
#include <string_view>

namespace hw {

// FNV-1a of the name, the same hash as Animator::ParamId.
constexpr uint32_t AnimatedPropertyId(std::string_view name) {
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
  return h;
}

struct AnimatedProperty {
  std::string_view name;
  uint32_t id;  // AnimatedPropertyId(name): compare against a constant instead of the text
};

class IAnimatable {
 public:
  virtual ~IAnimatable() = default;
  // Returns whether this component has the property (the value was taken).
  virtual bool SetAnimatedFloat(const AnimatedProperty& property, float value) = 0;
};

}  // namespace hw
