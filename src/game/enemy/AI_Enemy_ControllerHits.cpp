// The neighbour hit by a thrown item or a dart. Counted only, for now: the reactions
// (dizziness, paralysis, sleep) plug in here.
#include "game/enemy/AI_Enemy_Controller.h"

namespace {
void Count(AI_Enemy_Controller& e, const glm::vec3& v) {
  ++e.hitsTaken;
  e.lastHitMomentum = v;
}
}  // namespace

void AI_Enemy_Controller::TranquilizerAttack() { Count(*this, glm::vec3(0.0f)); }
void AI_Enemy_Controller::BodyAttackReactions(const glm::vec3& v) { Count(*this, v); }
void AI_Enemy_Controller::HeadAttackReactions(const glm::vec3& v) { Count(*this, v); }
void AI_Enemy_Controller::StickyDartAttackBodyReactions(const glm::vec3& v) { Count(*this, v); }
void AI_Enemy_Controller::StickyDartAttackHeadReactions(const glm::vec3& v) { Count(*this, v); }
