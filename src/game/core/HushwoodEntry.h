#pragma once
// The game as the program sees it (see engine/system/GameEntry.h).
#include "engine/system/GameEntry.h"

namespace hw::game {

class HushwoodEntry : public hw::GameEntry {
 public:
  std::string StartScene() const override;
  std::string TourScene() const override;
  std::vector<hw::TourView> TourViews() const override;
  void BeginTour() override;
  hw::NavMeshBuildSettings NavSettings() const override;
  std::string WindowTitle() const override { return "Hushwood"; }
  std::string WindowIcon() const override { return "icons/app/Hushwood.png"; }
};

// The one entry of this game.
hw::GameEntry& Entry();

}  // namespace hw::game
