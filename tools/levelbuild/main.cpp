// levelbuild: expands a level description into scene files.
//   levelbuild LEVEL OUT.scene [--backdrop BACKDROP.scene]   writes them
//   levelbuild --check LEVEL OUT.scene [--backdrop B.scene]  fails when a file is out of date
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
  std::string backdrop;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--check") {
      check = true;
    } else if (args[i] == "--backdrop" && i + 1 < args.size()) {
      backdrop = args[++i];
    } else if (args[i] == "--help" || args[i] == "-h") {
      std::puts("usage: levelbuild [--check] LEVEL OUT.scene [--backdrop BACKDROP.scene]");
      return 0;
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "usage: levelbuild [--check] LEVEL OUT.scene [--backdrop BACKDROP.scene]\n");
    return 2;
  }
  const std::string display = "data/levels/" + BaseName(files[0]);
  struct Job {
    std::string out;
    bool backdrop;
  };
  std::vector<Job> jobs = {{files[1], false}};
  if (!backdrop.empty()) jobs.push_back({backdrop, true});
  int rc = 0;
  for (const Job& j : jobs) {
    levelbuild::BuildOptions o;
    o.backdrop = j.backdrop;
    std::string text, err;
    levelbuild::BuildStats st;
    if (!levelbuild::BuildLevelFile(files[0], display, o, text, err, &st)) {
      std::fprintf(stderr, "%s\n", err.c_str());
      return 1;
    }
    if (check) {
      std::string old;
      if (!ReadAll(j.out, old) || old != text) {
        std::fprintf(stderr, "%s is out of date with %s: rebuild it with the town_scenes target\n", j.out.c_str(),
                     files[0].c_str());
        rc = 1;
      }
      continue;
    }
    if (!WriteAll(j.out, text)) {
      std::fprintf(stderr, "cannot write %s\n", j.out.c_str());
      return 1;
    }
    std::printf("%s: %d objects, %d renderers, %d colliders\n", j.out.c_str(), st.objects, st.renderers, st.colliders);
  }
  return rc;
}
