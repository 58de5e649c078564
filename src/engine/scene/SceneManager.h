#pragma once
// Scene loading by name: data/scenes/<name>.scene, or a scene built in code and
// registered by name. Loading replaces every scene except the persistent one.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace hw {

class Scene;
struct SceneDoc;

struct AsyncSceneLoad {
  std::string sceneName;
  std::atomic<float> progress{0.0f};  // 0..0.9 while reading, 1 when active
  bool allowSceneActivation = true;   // false holds the loaded scene until set
  bool isDone = false;
  std::string error;                  // non-empty when the load failed
};

class SceneManager {
 public:
  // Immediate: unloads the current scenes and loads this one now. Returns null and fills
  // error when the scene cannot be found or its file is wrong.
  static Scene* LoadSceneNow(const std::string& name, std::string* error = nullptr);
  // Deferred to the end of the current frame (what scripts call).
  static void LoadScene(const std::string& name);
  // Reads the file on a worker thread; instantiates on the main thread once read and allowed.
  static std::shared_ptr<AsyncSceneLoad> LoadSceneAsync(const std::string& name);

  // Builds a scene from text without unloading anything (tests, tools).
  static Scene* LoadFromText(const std::string& text, const std::string& sceneName, const std::string& fileName,
                             std::string* error);
  // Builds and binds the scene inactive; beforeActivate runs once everything bound (the
  // immediate and background loads unload the old scenes there), then the roots activate.
  static Scene* Instantiate(const SceneDoc& doc, const std::string& sceneName, std::string* error,
                            const std::function<void(Scene&)>& beforeActivate = nullptr);

  // A scene made in code, loadable by name like a file.
  static void RegisterBuilder(const std::string& name, std::function<void(Scene&)> build);
  static std::string ScenePath(const std::string& name);
  static bool Exists(const std::string& name);
  static std::string ActiveSceneName();
};

}  // namespace hw
