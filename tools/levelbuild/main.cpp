// levelbuild: expands a level description into a scene file.
//   levelbuild LEVEL OUT.scene           writes it
//   levelbuild --check LEVEL OUT.scene   fails when the file is out of date
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LevelBuild.h"

namespace {

bool ReadAll(const std::string& path, std::string& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  out = ss.str();
  return true;
}

// Written next to the target and renamed over it, so a build never sees half a scene.
bool WriteAll(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << text;
    if (!f.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::string BaseName(const std::string& p) {
  size_t s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool check = false;
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (a == "--check") {
      check = true;
    } else if (a == "--help" || a == "-h") {
      std::puts("usage: levelbuild [--check] LEVEL OUT.scene");
      return 0;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "usage: levelbuild [--check] LEVEL OUT.scene\n");
    return 2;
  }
  const std::string display = "data/levels/" + BaseName(files[0]);
  std::string text, err;
  levelbuild::BuildStats st;
  if (!levelbuild::BuildLevelFile(files[0], display, text, err, &st)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  if (check) {
    std::string old;
    if (!ReadAll(files[1], old) || old != text) {
      std::fprintf(stderr, "%s is out of date with %s: rebuild it with the town_scenes target\n", files[1].c_str(),
                   files[0].c_str());
      return 1;
    }
    return 0;
  }
  if (!WriteAll(files[1], text)) {
    std::fprintf(stderr, "cannot write %s\n", files[1].c_str());
    return 1;
  }
  std::printf("%s: %d objects, %d renderers, %d colliders\n", files[1].c_str(), st.objects, st.renderers, st.colliders);
  return 0;
}
