/*
 * Turns the command line into an Options value in one pass from left to right, and holds the help
 * text. Each flag is matched by name; one that needs a value takes the next argument, and numbers
 * must parse whole and fit their range before they are stored. The first bad argument ends the
 * pass with nullopt and a one-line reason. A repeated flag overwrites the earlier one, so the last
 * wins. How flags combine is not looked at here.
 */
#include "app/Options.h"

#include "engine/render/Screen.h"

#include <charconv>
#include <cmath>

namespace hw::app {

// The defaults quoted in this text are typed by hand: 1/60 and 1 repeat the initializers in
// Options, so change both together.
const char* UsageText() {
  return R"(Usage: hushwood [options]
  --help                 show this text
  --version              print the version
  --scene NAME           start in scene NAME (default: the game's start scene)
  --headless             no window, no audio device; fixed frame time
  --frames N             stop after N frames
  --seconds S            stop after S game seconds
  --frame-time S         the fixed frame time of a headless run (default 1/60)
  --seed N               seed of the random source (default 1)
  --user-dir DIR         save file, settings store and log go to DIR
  --data-dir DIR         read game data from DIR
  --screenshot FILE      write a PNG of the last frame
  --script FILE          run a scripted play (with --headless)
  --screenshot-dir DIR   where a script's screenshots go
  --dump-state FILE      write every object's state as JSON at the end
  --window               run a script in a real window at real speed
  --tour DIR             save one screenshot per place of the town
  --size WxH             the window (or a headless picture) in pixels, e.g. 2400x1080
  --gles                 draw with OpenGL ES 3.0, as a phone does (default: OpenGL 3.3 core)
  --safe-area L,T,R,B    pixels at each edge a phone's notch or corners hide (also HW_SAFE_AREA)
  --density D            pixels per window unit, as a phone's screen reports (e.g. 3)
)";
}

namespace {
// True only when the whole string is the number, so "12x" and "" fail. out may already hold 12
// when "12x" is refused, so use it only after true.
template <class T> bool ParseNum(const std::string& s, T& out) {
  if constexpr (std::is_floating_point_v<T>) {
    // std::stod throws on text without a number and on overflow; both become a plain false.
    try {
      size_t n = 0;
      out = T(std::stod(s, &n));
      // stod also reads "inf" and "nan". A NaN would slip past a caller's `s <= 0` test, so only
      // finite values pass.
      return n == s.size() && std::isfinite(out);
    } catch (...) {
      return false;
    }
  } else {
    // For an unsigned type from_chars takes no minus sign, so "-5" is refused instead of wrapping
    // to a huge count.
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
  }
}
}  // namespace

// args holds the options alone; a program name in front would be refused as an unknown option.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves i past it, so the loop does not read it as a flag. A next
    // word starting with "--" counts as a missing value, while "-5" is passed on to the number
    // check.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || args[i + 1].starts_with("--")) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--window") {
      o.window = true;
    } else if (a == "--gles") {
      o.gles = true;
    } else if (a == "--scene") {
      if (!value(o.scene)) return std::nullopt;
    } else if (a == "--frames") {
      uint64_t n;
      if (!value(v)) return std::nullopt;
      // The comma operator fills error first and then yields nullopt; the checks below use the
      // same form.
      if (!ParseNum(v, n) || n == 0) return error = "--frames expects a whole number above 0, got '" + v + "'", std::nullopt;
      o.frames = n;
    } else if (a == "--seconds") {
      double s;
      if (!value(v)) return std::nullopt;
      if (!ParseNum(v, s) || s <= 0) return error = "--seconds expects a number above 0, got '" + v + "'", std::nullopt;
      o.seconds = s;
    } else if (a == "--frame-time") {
      double s;
      if (!value(v)) return std::nullopt;
      if (!ParseNum(v, s) || s <= 0 || s > 1) return error = "--frame-time expects seconds in (0, 1], got '" + v + "'", std::nullopt;
      o.frameTime = s;
    } else if (a == "--seed") {
      if (!value(v)) return std::nullopt;
      if (!ParseNum(v, o.seed)) return error = "--seed expects a whole number, got '" + v + "'", std::nullopt;
    } else if (a == "--user-dir") {
      if (!value(o.userDir)) return std::nullopt;
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return std::nullopt;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return std::nullopt;
    } else if (a == "--screenshot-dir") {
      if (!value(o.screenshotDir)) return std::nullopt;
    } else if (a == "--script") {
      if (!value(o.script)) return std::nullopt;
    } else if (a == "--dump-state") {
      if (!value(o.dumpState)) return std::nullopt;
    } else if (a == "--tour") {
      if (!value(o.tourDir)) return std::nullopt;
    } else if (a == "--size") {
      if (!value(v)) return std::nullopt;
      const size_t x = v.find('x');
      int w = 0, h = 0;
      // "2400x1080" splits at index 4 into 2400 and 1080. The npos test must come first: npos + 1
      // wraps to 0, so "640" would otherwise be read as both width and height.
      if (x == std::string::npos || !ParseNum(v.substr(0, x), w) || !ParseNum(v.substr(x + 1), h) || w < 64 || h < 64 ||
          w > 8192 || h > 8192)
        return error = "--size expects WIDTHxHEIGHT in pixels (64 to 8192), got '" + v + "'", std::nullopt;
      o.width = w;
      o.height = h;
    } else if (a == "--safe-area") {
      if (!value(o.safeArea)) return std::nullopt;
      // SetSafeArea serves as the format check but writes Screen's edges too, so they are kept
      // here and put back whether or not the text was good.
      const int saved[4] = {Screen::safeLeft, Screen::safeTop, Screen::safeRight, Screen::safeBottom};
      const bool ok = Screen::SetSafeArea(o.safeArea);
      Screen::safeLeft = saved[0];  // parsing only: the game applies it once its window is open
      Screen::safeTop = saved[1];
      Screen::safeRight = saved[2];
      Screen::safeBottom = saved[3];
      if (!ok) return error = "--safe-area expects LEFT,TOP,RIGHT,BOTTOM pixels, got '" + o.safeArea + "'", std::nullopt;
    } else if (a == "--density") {
      if (!value(v)) return std::nullopt;
      // 0 stands for the window's own density in Options and lies below the range, so it can be
      // had only by leaving the flag out.
      if (!ParseNum(v, o.density) || o.density < 0.5 || o.density > 8)
        return error = "--density expects pixels per unit from 0.5 to 8, got '" + v + "'", std::nullopt;
    } else {
      // Bare words end here too, as there are no positional arguments.
      error = "unknown option '" + a + "' (see --help)";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace hw::app
