// The HUD's CPU cost per frame: layout, button states and triangles for 60 elements, 20 of
// them texts. Headless, so Draw2D only counts: what is measured is the UI's own work.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/render/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

namespace {

const char* const kLines[] = {
    "Find the key to the basement", "Найди ключ от подвала", "¿Dónde está la llave?", "12:45",
    "Press and hold to hide",       "Съешь ещё этих булок",   "¡Mañana será otro día!", "x3",
};

struct Hud {
  hw::World world;
  hw::UISystem* ui = nullptr;
  hw::Text* timeText = nullptr;
  hw::Image* ring = nullptr;

  Hud() {
    hw::Screen::width = 1920;
    hw::Screen::height = 1080;
    hw::Screen::dpiScale = 1;
    world.CreateScene("Bench");
    ui = world.AddModule<hw::UISystem>();
    ui->readInput = false;
    hw::GameObject* c = hw::GameObject::Create("HUD");
    c->AddComponent<hw::Canvas>();
    c->AddComponent<hw::RectTransform>();
    // 40 pictures and colours (a third of them buttons, some with fills), 20 texts.
    for (int i = 0; i < 40; ++i) {
      auto* g = hw::GameObject::Create("Img" + std::to_string(i), c->transform);
      auto* rt = g->AddComponent<hw::RectTransform>();
      rt->anchorMin = rt->anchorMax = {float(i % 8) / 8.0f + 0.06f, float(i / 8) / 5.0f + 0.1f};
      rt->sizeDelta = {90, 60};
      auto* img = g->AddComponent<hw::Image>();
      img->color = {0.2f, 0.4f, 0.9f, 0.8f};
      if (i % 5 == 1) {
        img->fillMethod = hw::FillMethod::Radial360;
        img->fillAmount = 0.6f;
        ring = img;
      } else if (i % 5 == 2) {
        img->fillMethod = hw::FillMethod::Horizontal;
        img->fillAmount = 0.4f;
      }
      if (i % 3 == 0) g->AddComponent<hw::Button>();
    }
    for (int i = 0; i < 20; ++i) {
      auto* g = hw::GameObject::Create("Text" + std::to_string(i), c->transform);
      auto* rt = g->AddComponent<hw::RectTransform>();
      rt->anchorMin = rt->anchorMax = {float(i % 4) / 4.0f + 0.12f, float(i / 4) / 5.0f + 0.1f};
      rt->sizeDelta = {260, 50};
      auto* t = g->AddComponent<hw::Text>();
      t->text = kLines[i % 8];
      t->fontSize = 22;
      if (i == 3) timeText = t;
    }
    world.Step(1.0 / 60);
  }
};

void Report(benchmark::State& state, const Hud& hud) {
  state.counters["elements"] = double(hud.ui->Elements().size());
  state.counters["triangles"] = double(hud.ui->DrawList().Triangles());
  state.counters["submissions"] = double(hud.ui->DrawList().Submissions());
}

// A steady HUD: nothing changes but the charge ring's fill.
void BM_Hud60Elements20Texts(benchmark::State& state) {
  Hud hud;
  float f = 0;
  for (auto _ : state) {
    f = f > 1 ? 0 : f + 0.01f;
    hud.ring->fillAmount = f;
    hud.ui->UpdateLayout();
    hud.ui->Draw();
  }
  Report(state, hud);
}
BENCHMARK(BM_Hud60Elements20Texts)->Unit(benchmark::kMicrosecond);

// The same with the clock text rewritten every frame (its layout is redone, the others kept).
void BM_Hud60Elements20TextsClockTicking(benchmark::State& state) {
  Hud hud;
  static const char* const kTimes[] = {"12:45", "12:46", "12:47", "12:48"};
  int n = 0;
  for (auto _ : state) {
    hud.timeText->text = kTimes[++n & 3];
    hud.ui->UpdateLayout();
    hud.ui->Draw();
  }
  Report(state, hud);
}
BENCHMARK(BM_Hud60Elements20TextsClockTicking)->Unit(benchmark::kMicrosecond);

}  // namespace
