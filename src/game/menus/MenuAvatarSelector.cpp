/*
 * Steps through a list of looks and keeps the stored index, the model's dress and the shown object
 * in step. Creation finds the animator and builds the list if none was given; start and both arrow
 * handlers then go through RunChange, which starts ChangeCor. The changeInProcess flag spans that
 * task, so presses made during a change are dropped, not queued.
 */
#include "game/menus/MenuAvatarSelector.h"

#include "engine/animation/Animator.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Transform.h"
#include "game/story/GlobalSettings.h"

HW_COMPONENT(MenuAvatarSelector) {
  t.Field("avatarNames", &MenuAvatarSelector::avatarNames)
      .Field("avatarObjects", &MenuAvatarSelector::avatarObjects)
      .Field("avatarPresets", &MenuAvatarSelector::avatarPresets)
      .Expose("changeInProcess", &MenuAvatarSelector::changeInProcess)
      .ExposeGetter("shownAvatar", [](const MenuAvatarSelector& m) { return m.ShownAvatar(); })
      .Method("NextAvatarBtn", &MenuAvatarSelector::NextAvatarBtn)
      .Method("PrevAvatarBtn", &MenuAvatarSelector::PrevAvatarBtn);
}

void MenuAvatarSelector::OnCreate() {
  animator = GetComponent<hw::Animator>();
  if (!animator) animator = GetComponentInChildren<hw::Animator>(true);
  if (enemyAvatarsDatas.empty()) enemyAvatarsDatas = MakeEnemyAvatars(avatarObjects, avatarNames, avatarPresets);
}

void MenuAvatarSelector::OnStart() { RunChange(); }

void MenuAvatarSelector::RunChange() {
  if (changeInProcess) return;
  changeInProcess = true;  // set here, so a second press in the same frame is refused too
  StartTask(ChangeCor(), "ChangeCor");
}

void MenuAvatarSelector::NextAvatarBtn() {
  if (changeInProcess || enemyAvatarsDatas.empty()) return;
  const int n = int(enemyAvatarsDatas.size());
  int i = GlobalSettings::GetCurrentEnemyAvatar();
  // With 4 looks, 1 goes to 2 and 3 wraps to 0; a stored index outside the list, such as -1 or 9,
  // also restarts at 0.
  i = (i < 0 || i >= n - 1) ? 0 : i + 1;
  GlobalSettings::SetCurrentEnemyAvatar(i);
  RunChange();
}

void MenuAvatarSelector::PrevAvatarBtn() {
  if (changeInProcess || enemyAvatarsDatas.empty()) return;
  const int n = int(enemyAvatarsDatas.size());
  int i = GlobalSettings::GetCurrentEnemyAvatar();
  // With 4 looks, 2 goes to 1, while 0 and an out-of-range 9 both go to 3.
  i = (i <= 0 || i >= n) ? n - 1 : i - 1;
  GlobalSettings::SetCurrentEnemyAvatar(i);
  RunChange();
}

int MenuAvatarSelector::ShownAvatar() const {
  for (size_t i = 0; i < enemyAvatarsDatas.size(); ++i)
    if (enemyAvatarsDatas[i].avatarGO && enemyAvatarsDatas[i].avatarGO->ActiveSelf()) return int(i);
  return -1;
}

hw::Task MenuAvatarSelector::ChangeCor() {
  changeInProcess = true;
  const int chosen = GlobalSettings::GetCurrentEnemyAvatar();
  for (size_t i = 0; i < enemyAvatarsDatas.size(); ++i) {
    EnemyAvatarsData& d = enemyAvatarsDatas[i];
    if (!d.avatarGO) continue;
    // An index outside the list matches no entry, so every look is hidden and ShownAvatar gives
    // -1.
    if (int(i) != chosen) {
      d.avatarGO->SetActive(false);
      continue;
    }
    d.avatarGO->transform->SetSiblingIndex(0);
    co_await hw::NextFrame();
    // Dressed before it is activated, so the look does not appear with the previous one's figure.
    WearEnemyAvatar(animator, d);
    d.avatarGO->SetActive(true);
  }
  changeInProcess = false;
}
