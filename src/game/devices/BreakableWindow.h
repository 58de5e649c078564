#pragma once
// A window pane that shatters when a thrown item hits it: the glass bursts into pieces and
// the opening is left clear. The item's own hit rule makes the noise.
#include <glm/glm.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

class BreakableWindow : public hw::Component {
 public:
  hw::AudioClipRef breakSound;  // optional, played where the pane was
  bool broken = false;

  // Shatters the pane (a broken one stays broken); the pieces fly from `from`.
  void Break(const glm::vec3& from);
  void Break() { Break(transform->Position()); }
};
