// The tool devices' cost per frame: the live wire and the boiler near the player with an idle
// valve, lattice and tree (Arg 0), and the same while the lattice is being sawn (Arg 1: its
// task fills the ring, keeps the saw going on the 2D source and sets the noise meter).
#include <benchmark/benchmark.h>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/World.h"
#include "engine/tasks/Time.h"
#include "engine/ui/Image.h"
#include "game/atmosphere/AudioController.h"
#include "game/atmosphere/TimeNWeatherController.h"
#include "game/devices/BoilerHelper.h"
#include "game/devices/CutDownTreeController.h"
#include "game/devices/LatticeController.h"
#include "game/devices/ValveController.h"
#include "game/devices/WireController.h"
#include "game/enemy/NoiseMeterController.h"
#include "game/inventory/InventoryItem.h"
#include "game/inventory/M_Inventory.h"
#include "game/player/M_FPSController.h"
#include "game/player/M_UIElementsController.h"

namespace {

hw::AudioClipRef Clip(const char* name) {
  return std::make_shared<hw::AudioClip>(name, std::vector<int16_t>(22050, 0), 1, 22050);
}

void BM_ToolDevicesFrame(benchmark::State& state) {
  hw::Audio::Init(hw::AudioMode::Silent);
  hw::Registry::Get().ResetStatics();
  hw::Time::fixedDeltaTime = 1.0f;  // no physics steps in this measurement
  {
    hw::World world;
    world.CreateScene("Bench");
    // The player: a stand-in whose script never runs, at the wire.
    hw::GameObject* player = hw::GameObject::Create("Player");
    player->SetActive(false);
    M_FPSController::Instance = player->AddComponent<M_FPSController>();
    auto* hud = hw::GameObject::Create("HUD")->AddComponent<M_UIElementsController>();
    hud->circle = hw::GameObject::Create("Circle")->AddComponent<hw::Image>();
    hw::GameObject::Create("NoiseMeter")->AddComponent<NoiseMeterController>();
    hw::GameObject::Create("Audio")->AddComponent<AudioController>();

    hw::GameObject* boiler = hw::GameObject::Create("Boiler");
    hw::GameObject::Create("SmokeBurstWhite", boiler->transform)->AddComponent<hw::ParticleSystem>()->ApplyPreset(hw::ParticlePreset::Smoke);
    boiler->AddComponent<BoilerHelper>()->frameCount = 1;  // its distance check every frame
    hw::GameObject::Create("Valve")->AddComponent<ValveController>();
    auto* lattice = hw::GameObject::Create("Lattice")->AddComponent<LatticeController>();
    lattice->workSound = Clip("saw");
    lattice->maxProgress = 1e9f;
    hw::GameObject::Create("Tree")->AddComponent<CutDownTreeController>();
    hw::GameObject* wire = hw::GameObject::Create("ElectricWire");
    hw::GameObject::Create("BombFuse2", wire->transform)->AddComponent<hw::ParticleSystem>()->ApplyPreset(hw::ParticlePreset::Sparks);
    wire->AddComponent<WireController>()->electricNoise = Clip("crackle");
    TimeNWeatherController::inBasement = true;

    InventoryItem hacksaw;
    hacksaw.name = "Hacksaw";
    M_Inventory::currentInvItem = &hacksaw;
    for (int i = 0; i < 3; ++i) world.Step(1.0 / 60.0);
    if (state.range(0) == 1) lattice->UsedProcess();
    for (auto _ : state) world.Step(1.0 / 60.0);
    M_Inventory::currentInvItem = nullptr;
    state.SetLabel(state.range(0) == 1 ? "sawing" : "idle devices, wire sparking");
  }
  hw::Registry::Get().ResetStatics();
}
BENCHMARK(BM_ToolDevicesFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
