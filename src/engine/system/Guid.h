#pragma once
#include <string>

namespace hw {

// A new random GUID as 36 lowercase characters, 8-4-4-4-12 hex digits, laid out as
// version 4 (random) RFC 4122. Drawn from a stream of its own that starts over from
// the global Random seed, so a seeded run makes the same GUIDs without disturbing
// the numbers other code draws from the global stream.
std::string NewGuid();

}  // namespace hw
