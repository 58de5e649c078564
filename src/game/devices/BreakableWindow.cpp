/*
 * Shatters a pane once: Break sets the flag, switches off the colliders on the pane's own object,
 * then bursts the mesh and plays the optional sound.
 */
#include "game/devices/BreakableWindow.h"

#include <vector>

#include "engine/physics/Collider.h"
#include "engine/render/MeshExplosion.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "game/atmosphere/AudioController.h"

HW_COMPONENT(BreakableWindow) {
  t.Field("breakSound", &BreakableWindow::breakSound).Expose("broken", &BreakableWindow::broken);
}

void BreakableWindow::Break(const glm::vec3& from) {
  if (broken) return;
  broken = true;
  std::vector<hw::Collider*> colliders;
  gameObject->GetComponents(colliders);
  for (hw::Collider* c : colliders) c->SetEnabled(false);
  // Made only now, so the town's unbroken panes cost nothing per frame.
  hw::MeshExplosion* burst = GetComponent<hw::MeshExplosion>();
  // A MeshExplosion already on the object keeps its own tuning; these values go only to one added
  // here, and are set before Explode starts it.
  if (!burst) {
    burst = gameObject->AddComponent<hw::MeshExplosion>();
    burst->force = 2.0f;
    burst->upwardBias = 0.2f;
    burst->fadeTime = 2.0f;
  }
  burst->Explode(from);
  if (breakSound)
    if (AudioController* audio = AudioController::Instance) audio->Play3DSoundOneShoot(breakSound, transform->Position());
}
