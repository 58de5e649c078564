#include "engine/ui/Sprite.h"

#include <cctype>
#include <map>
#include <memory>

#include "engine/render/Draw2D.h"
#include "engine/system/Log.h"

namespace hw {

namespace {

// Misses are cached as null so a missing icon costs one warning and one disk probe.
std::map<std::string, std::unique_ptr<Sprite>, std::less<>>& Cache() {
  static std::map<std::string, std::unique_ptr<Sprite>, std::less<>> c;
  return c;
}

bool HasExtension(std::string_view p) {
  size_t slash = p.find_last_of('/');
  size_t dot = p.find_last_of('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

}  // namespace

Sprite* Sprite::Find(std::string_view path) {
  auto it = Cache().find(path);
  return it == Cache().end() ? nullptr : it->second.get();
}

Sprite* Sprite::Load(std::string_view path) {
  // Pictures come from the data folder only: item names from a save file end up in these
  // paths, so absolute paths and ".." never reach the file system.
  if (path.empty() || path.front() == '/' || path == ".." || path.starts_with("../") ||
      path.find("/../") != std::string_view::npos || path.ends_with("/.."))
    return nullptr;
  auto& cache = Cache();
  if (auto it = cache.find(path); it != cache.end()) return it->second.get();
  std::string file(path);
  if (!HasExtension(file)) file += ".png";
  uint32_t tex = Draw2D::LoadTexture(file);
  std::unique_ptr<Sprite> s;
  if (tex != 0) {
    s = std::make_unique<Sprite>();
    s->path = std::string(path);
    s->texture = tex;
    s->size = Draw2D::TextureSize(tex);
  } else {
    LogWarning("UI: no picture '" + std::string(path) + "'");
  }
  Sprite* raw = s.get();
  cache.emplace(std::string(path), std::move(s));
  return raw;
}

Sprite* Sprite::Resource(std::string_view resourcePath) {
  std::string p(resourcePath);
  size_t slash = p.find('/');
  if (slash != std::string::npos)
    for (size_t i = 0; i < slash; ++i) p[i] = char(std::tolower(static_cast<unsigned char>(p[i])));
  return Load(p);
}

Sprite* Sprite::FromPixels(std::string_view name, int width, int height, const uint8_t* rgba) {
  auto& cache = Cache();
  auto s = std::make_unique<Sprite>();
  s->path = std::string(name);
  s->texture = Draw2D::CreateTexture(width, height, rgba);
  s->size = {width, height};
  Sprite* raw = s.get();
  auto it = cache.find(name);
  if (it != cache.end()) {
    // The old sprite stays alive for anyone still holding it; only the name moves on.
    static std::vector<std::unique_ptr<Sprite>> replaced;
    if (it->second) replaced.push_back(std::move(it->second));
    it->second = std::move(s);
  } else {
    cache.emplace(std::string(name), std::move(s));
  }
  return raw;
}

bool FieldCodec<Sprite*>::Bind(Sprite*& out, const SceneValue& v, BindContext&, std::string& err) {
  if (!v.isList && v.atoms.size() == 1 && v.atoms[0].kind == SceneAtom::Kind::Ident && v.atoms[0].text == "null") {
    out = nullptr;
    return true;
  }
  if (v.isList || v.atoms.size() != 1 || v.atoms[0].kind != SceneAtom::Kind::String) {
    err = "expected a picture path \"icons/Name.png\" or null, got " + v.Describe();
    return false;
  }
  out = Sprite::Load(v.atoms[0].text);
  if (!out) {
    err = "no picture at '" + v.atoms[0].text + "' under the data folder";
    return false;
  }
  return true;
}

}  // namespace hw
