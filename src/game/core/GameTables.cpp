// The game's authored tables that engine modules read, named before anything runs: the
// animators' parameters, postures and poses, and the figures' named looks (both under data/).
#include "engine/animation/AnimationTable.h"
#include "engine/animation/Figures.h"

namespace {

[[maybe_unused]] const bool kRegistered = [] {
  hw::AnimationTable::SetSource("animation/postures.anim");
  hw::Figures::SetLooksFolder("figures");
  return true;
}();

}  // namespace
