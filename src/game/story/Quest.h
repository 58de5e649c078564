#pragma once
// One quest of the quest line and the places its paid hint points at. Both are authored in
// the scene inside StoryLineHelper.questsList; the run-time fields are filled by the quest line.
#include <string>
#include <vector>

#include "engine/tasks/Task.h"

namespace hw {
class GameObject;
class Image;
template <class R> class RecordBuilder;
}  // namespace hw
class HelpSlot;
class PopUp;

struct HintPoint {
  hw::GameObject* hintPointObject = nullptr;  // the marker shows this object's world position
  hw::Image* questHintImage = nullptr;        // the marker: made when the quest starts, gone when it finishes
  hw::TaskHandle markerTask;                  // the paid hint's marker task while it runs

  static void DescribeRecord(hw::RecordBuilder<HintPoint>& r);
};

struct Quest {
  std::string questName;  // also the name of the quest's pop-up, whose text describes it
  int questIndex = 0;     // its place in questsList, set before the first frame
  PopUp* questPopUp = nullptr;
  std::vector<HintPoint> hintPoints;
  HelpSlot* helpSlot = nullptr;  // the quest's entry in the help panel while it runs
  bool singleTimes = false;      // once finished, it never starts again

  static void DescribeRecord(hw::RecordBuilder<Quest>& r);
};
