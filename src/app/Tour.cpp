/*
 * Takes one picture per viewpoint: the scene's cameras are disabled, a single new one is moved to
 * each view in turn, and after a frame has run the result is saved as a PNG in dir.
 */
#include "app/Tour.h"

#include <cstdio>
#include <vector>

#include "app/Game.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/storage/File.h"

namespace hw::app {

int RunTour(Game& game, const std::vector<TourView>& views, const std::string& dir, double frameTime) {
  if (!game.GetRenderer() || !game.GetRenderer()->Available()) {
    std::fprintf(stderr, "hushwood: the tour needs offscreen drawing, which is not available here\n");
    return 2;
  }
  File::CreateDirectories(dir);
  // The scene's own cameras step aside for the tour's.
  std::vector<Camera*> others = Camera::All();
  for (Camera* c : others) c->SetEnabled(false);
  GameObject* go = GameObject::Create("TourCamera");
  go->tag = "MainCamera";
  auto* cam = go->AddComponent<Camera>();
  cam->farClip = 400.0f;
  game.Frame(frameTime);  // settle the scene's first frame
  int failed = 0;
  for (const TourView& p : views) {
    go->transform->SetPosition(p.position);
    go->transform->LookAt(p.target);
    // The frame has to run after the move, or the saved picture would still show the previous
    // view.
    game.Frame(frameTime);
    std::string path = File::Join(dir, p.name + ".png");
    if (game.SaveScreenshot(path)) {
      std::printf("tour: %s\n", path.c_str());
    } else {
      std::fprintf(stderr, "hushwood: cannot write %s\n", path.c_str());
      // A failed write is only counted, so the remaining views are still taken.
      ++failed;
    }
  }
  return failed ? 2 : 0;
}

}  // namespace hw::app
