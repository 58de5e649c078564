#pragma once
// The basement's trigger volume: while the player is inside, the clock's inBasement is set,
// the neighbour's patrol points change (EnterToBasement / ExitFromBasement), the ambient light
// blends to the basement's, the outdoor ambience is muted and the dark track plays. Leaving
// undoes it all, except that at night the dark track stays.
#include "engine/scene/Component.h"
#include "engine/tasks/Event.h"

class TimeNWeatherController;

class BasementTriggerController : public hw::Component {
 public:
  static inline hw::Event<> EnterToBasement;
  static inline hw::Event<> ExitFromBasement;

  TimeNWeatherController* timeNWeatherController = nullptr;

  void OnCreate() override;
  void OnTriggerEnter(hw::Collider* other) override;
  void OnTriggerExit(hw::Collider* other) override;
};
