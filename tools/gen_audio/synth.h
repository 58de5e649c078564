// Building blocks of the sound generator: noise, oscillators, filters, envelopes, mixing.
// Everything is deterministic: the random source is seeded per clip.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace synth {

// All lengths and sample times are derived from this rate: sample i lies at i / kRate seconds.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
using Buf = std::vector<float>;

// Rounds to the nearest sample, so 0.002 s is 44.1 and gives 44. Negative times count as zero.
inline size_t Samples(double seconds) { return size_t(std::max(0.0, seconds) * kRate + 0.5); }
// Note 69 is 440 Hz and 12 steps double it, so 57 gives 220 Hz. Fractional notes are fine.
inline double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// xorshift64*: small, fast and the same everywhere.
struct Rng {
  uint64_t s;
  // An all-zero state would stay zero for good, since Next only shifts and xors it. The added
  // constant gives seed 0 a nonzero start.
  explicit Rng(uint64_t seed) : s(seed * 2654435761u + 0x9E3779B97F4A7C15ull) {}
  uint64_t Next() {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    // The product goes to the caller only; the stored state stays the plain shifted value.
    return s * 2685821657736338717ull;
  }
  // Keeps the top 53 bits, which a double holds exactly, and divides by 2^53, so 1.0 itself can't
  // come out.
  double Uniform() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  double Range(double a, double b) { return a + (b - a) * Uniform(); }
  double Bipolar() { return Uniform() * 2.0 - 1.0; }
};

// ---- noise ---------------------------------------------------------------------------------
enum class Color { White, Pink, Brown };

// Draws one random number per sample whatever the colour. The generator is shared by reference, so
// adding, removing or reordering calls changes the clips made after them.
inline Buf Noise(Rng& rng, double seconds, Color c) {
  Buf b(Samples(seconds));
  double p0 = 0, p1 = 0, p2 = 0, brown = 0;
  for (float& x : b) {
    double w = rng.Bipolar();
    switch (c) {
      case Color::White: x = float(w); break;
      case Color::Pink:  // three leaky integrators: a cheap -3 dB/octave slope
        p0 = 0.99765 * p0 + w * 0.0990460;
        p1 = 0.96300 * p1 + w * 0.2965164;
        p2 = 0.57000 * p2 + w * 1.0526913;
        x = float((p0 + p1 + p2 + w * 0.1848) * 0.25);
        break;
      case Color::Brown:
        // Dividing by 1.02 is the leak that stops the sum from wandering off: with |w| at most 1,
        // a value of 1 goes to 1.02 / 1.02 = 1 at most.
        brown = (brown + 0.02 * w) / 1.02;
        x = float(brown * 3.5);
        break;
    }
  }
  return b;
}

// ---- filters -------------------------------------------------------------------------------
struct Biquad {
  // The defaults pass the input through unchanged.
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1 = 0, z2 = 0;
  static Biquad Make(int kind, double f, double q) {  // 0 low, 1 high, 2 band (0 dB peak)
    // Stays below half the sample rate: the upper limit is 9922.5 Hz against 11025. q isn't
    // limited and must be above zero.
    f = std::clamp(f, 10.0, kRate * 0.45);
    double w = 2 * kPi * f / kRate, cw = std::cos(w), sw = std::sin(w), alpha = sw / (2 * q);
    Biquad r;
    double a0 = 1 + alpha;
    if (kind == 0) {
      r.b0 = (1 - cw) / 2; r.b1 = 1 - cw; r.b2 = (1 - cw) / 2;
    } else if (kind == 1) {
      r.b0 = (1 + cw) / 2; r.b1 = -(1 + cw); r.b2 = (1 + cw) / 2;
    } else {
      r.b0 = alpha; r.b1 = 0; r.b2 = -alpha;
    }
    r.a1 = -2 * cw;
    r.a2 = 1 - alpha;
    // Dividing by a0 here lets Process leave it out of its recurrence.
    r.b0 /= a0; r.b1 /= a0; r.b2 /= a0; r.a1 /= a0; r.a2 /= a0;
    return r;
  }
  static Biquad Low(double f, double q = 0.707) { return Make(0, f, q); }
  static Biquad High(double f, double q = 0.707) { return Make(1, f, q); }
  static Biquad Band(double f, double q) { return Make(2, f, q); }
  // New coefficients, same state: for sweeping filters.
  void Retune(const Biquad& o) { b0 = o.b0; b1 = o.b1; b2 = o.b2; a1 = o.a1; a2 = o.a2; }
  float Process(float x) {
    double y = b0 * x + z1;
    // Needs the z2 of the previous sample, so it must run before z2 is replaced.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return float(y);
  }
};

// Both arguments are copies: the caller's filter keeps its state, and the returned buffer holds
// the result.
inline Buf Filter(Buf b, Biquad f) {
  for (float& x : b) x = f.Process(x);
  return b;
}
inline Buf Low(Buf b, double f, double q = 0.707) { return Filter(std::move(b), Biquad::Low(f, q)); }
inline Buf High(Buf b, double f, double q = 0.707) { return Filter(std::move(b), Biquad::High(f, q)); }
inline Buf Band(Buf b, double f, double q) { return Filter(std::move(b), Biquad::Band(f, q)); }

// A band-pass whose centre follows freq(t), retuned every 32 samples.
inline Buf Sweep(const Buf& in, const std::function<double(double)>& freq, double q, int kind = 2) {
  Buf out(in.size());
  Biquad f = Biquad::Make(kind, freq(0), q);
  for (size_t i = 0; i < in.size(); ++i) {
    // 32 samples are about 1.5 ms. Retune leaves z1 and z2 alone; assigning a new Biquad here
    // would clear them and click at each step.
    if (i % 32 == 0) f.Retune(Biquad::Make(kind, freq(double(i) / kRate), q));
    out[i] = f.Process(in[i]);
  }
  return out;
}

// ---- oscillators ---------------------------------------------------------------------------
enum class Wave { Sine, Triangle, Saw, Square };

// freq and amp are functions of time in seconds.
inline Buf Tone(double seconds, const std::function<double(double)>& freq, Wave w,
                const std::function<double(double)>& amp) {
  Buf b(Samples(seconds));
  // Phase is counted in cycles and summed step by step. Computing it as f * t would make it jump
  // whenever the frequency changes.
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    double t = double(i) / kRate;
    double f = freq(t);
    // The part of a cycle covered by one sample, 440 Hz being about 0.02. It is also the width of
    // the corrected zone beside an edge.
    double dt = f / kRate;
    double v = 0;
    switch (w) {
      case Wave::Sine: v = std::sin(2 * kPi * phase); break;
      case Wave::Triangle: v = 1 - 4 * std::abs(phase - 0.5); break;
      case Wave::Saw: {
        // The ramp drops from 1 to -1 at the wrap. The correction pulls both sides towards the
        // middle: at phase 0, v = -1 - (-1) = 0.
        v = 2 * phase - 1;
        // PolyBLEP keeps the edge from aliasing into a hiss.
        if (phase < dt) { double x = phase / dt; v -= x + x - x * x - 1; }
        else if (phase > 1 - dt) { double x = (phase - 1) / dt; v -= x * x + x + x + 1; }
        break;
      }
      case Wave::Square: {
        v = phase < 0.5 ? 1 : -1;
        auto blep = [dt](double p) {
          if (p < dt) { double x = p / dt; return x + x - x * x - 1; }
          if (p > 1 - dt) { double x = (p - 1) / dt; return x * x + x + x + 1; }
          return 0.0;
        };
        // A square has two edges: the rise at phase 0 adds the correction, the fall at 0.5
        // subtracts it, found by shifting the phase half a cycle.
        v += blep(phase);
        v -= blep(std::fmod(phase + 0.5, 1.0));
        break;
      }
    }
    b[i] = float(v * amp(t));
    phase += dt;
    phase -= std::floor(phase);
  }
  return b;
}

inline std::function<double(double)> Const(double v) { return [v](double) { return v; }; }
// From a to b over seconds, exponentially.
inline std::function<double(double)> Glide(double a, double b, double seconds) {
  // Equal times give equal ratios: from 100 to 400 the halfway value is 200. Both ends must be
  // nonzero with the same sign; after the given time b is held.
  return [=](double t) { return a * std::pow(b / a, std::min(1.0, t / seconds)); };
}

// ---- envelopes -----------------------------------------------------------------------------
// Rises over attack, then decays with time constant tau.
inline std::function<double(double)> Perc(double attack, double tau) {
  // With a zero attack the first branch isn't taken for t >= 0, so nothing is divided by zero and
  // the sound starts at 1.
  return [=](double t) { return t < attack ? t / attack : std::exp(-(t - attack) / tau); };
}
// Attack, hold at 1, release: the whole note lasts length.
inline std::function<double(double)> AR(double attack, double release, double length) {
  return [=](double t) {
    // Attack is tested before release, so the level is continuous only if the two together fit
    // into length.
    if (t < attack) return t / attack;
    if (t > length - release) return std::max(0.0, (length - t) / release);
    return 1.0;
  };
}

inline void Shape(Buf& b, const std::function<double(double)>& env) {
  for (size_t i = 0; i < b.size(); ++i) b[i] *= float(env(double(i) / kRate));
}

// ---- mixing --------------------------------------------------------------------------------
inline void Mix(Buf& dst, const Buf& src, double at, double gain = 1.0) {
  size_t o = Samples(at);
  // Grows the target so that the tail of src is kept. Sums aren't limited and may pass 1.
  if (dst.size() < o + src.size()) dst.resize(o + src.size(), 0.0f);
  for (size_t i = 0; i < src.size(); ++i) dst[o + i] += float(src[i] * gain);
}
// Mixes into a loop: what runs past the end comes round to the start.
inline void MixWrap(Buf& dst, const Buf& src, double at, double gain = 1.0) {
  if (dst.empty()) return;
  size_t o = Samples(at);
  // In a loop of 100 samples, a sound placed at 90 puts its sample 10 at index 0. One longer than
  // the loop overlaps itself.
  for (size_t i = 0; i < src.size(); ++i) dst[(o + i) % dst.size()] += float(src[i] * gain);
}
inline Buf Gain(Buf b, double g) {
  for (float& x : b) x = float(x * g);
  return b;
}
inline Buf Times(Buf a, const Buf& b) {
  // The result keeps a's length; where b has ended it is silent.
  for (size_t i = 0; i < a.size(); ++i) a[i] *= i < b.size() ? b[i] : 0.0f;
  return a;
}
inline Buf Fit(Buf b, double seconds) {
  b.resize(Samples(seconds), 0.0f);
  return b;
}
// Soft saturation, for engines and distortion.
inline Buf Drive(Buf b, double amount) {
  // The division keeps an input of 1 at 1 while quieter parts rise: with amount 2, 0.5 becomes
  // about 0.79. amount must not be zero.
  for (float& x : b) x = float(std::tanh(x * amount) / std::tanh(amount));
  return b;
}

// Short fades at both ends, so no clip starts or stops with a click.
inline void FadeEdges(Buf& b, double inSec = 0.002, double outSec = 0.01) {
  // In a clip shorter than a fade, the fade shrinks to the clip, and the two may overlap and
  // multiply.
  size_t ni = std::min(b.size(), Samples(inSec)), no = std::min(b.size(), Samples(outSec));
  for (size_t i = 0; i < ni; ++i) b[i] *= float(double(i) / double(ni));
  for (size_t i = 0; i < no; ++i) b[b.size() - 1 - i] *= float(double(i) / double(no));
}

// Folds the last `fade` seconds over the start: the clip then loops without a seam.
inline Buf LoopFold(Buf b, double fade) {
  size_t f = Samples(fade);
  // Head and tail must not overlap; a clip this short comes back unfolded and at full length.
  if (b.size() <= 2 * f) return b;
  size_t n = b.size() - f;
  for (size_t i = 0; i < f; ++i) {
    double k = double(i) / double(f);
    // At i = 0 the sample is wholly b[n], which followed b[n - 1], the new last sample, so the
    // wrap is continuous. The result is `fade` shorter than the input.
    b[i] = float(b[i] * k + b[n + i] * (1 - k));
  }
  b.resize(n);
  return b;
}

inline void RemoveDc(Buf& b) {
  double m = 0;
  for (float x : b) m += x;
  // The lower limit of 1 avoids 0 / 0 on an empty buffer.
  m /= double(std::max<size_t>(1, b.size()));
  for (float& x : b) x = float(x - m);
}

inline void Normalize(Buf& b, double peak) {
  float p = 0;
  for (float x : b) p = std::max(p, std::abs(x));
  // Scales up as well as down; silence is left as it is.
  if (p > 0) for (float& x : b) x = float(x * peak / p);
}

// ---- voices --------------------------------------------------------------------------------
struct Formants {
  std::array<double, 3> f;
  std::array<double, 3> gain;
};

// A glottal buzz at pitch(t) through three formant filters that follow formants(t), with
// breath noise mixed in; amp(t) shapes it.
inline Buf Voice(Rng& rng, double seconds, const std::function<double(double)>& pitch,
                 const std::function<Formants(double)>& formants, const std::function<double(double)>& amp,
                 double breath = 0.15) {
  // Adds a vibrato of 1% at 5.5 Hz, so 200 Hz moves between 198 and 202. The level stays at 1
  // because amp is applied after the filters.
  Buf src = Tone(seconds, [&](double t) { return pitch(t) * (1 + 0.01 * std::sin(2 * kPi * 5.5 * t)); }, Wave::Saw,
                 Const(1.0));
  Buf n = Noise(rng, seconds, Color::White);
  for (size_t i = 0; i < src.size(); ++i) src[i] = float(src[i] * (1 - breath) + n[i] * breath);
  Buf out(src.size(), 0.0f);
  std::array<Biquad, 3> bq;
  Formants fm = formants(0);
  // Dividing by 90 makes each band about 90 Hz wide at any centre: 900 Hz gets q = 10.
  for (int k = 0; k < 3; ++k) bq[size_t(k)] = Biquad::Band(fm.f[size_t(k)], fm.f[size_t(k)] / 90.0);
  for (size_t i = 0; i < src.size(); ++i) {
    double t = double(i) / kRate;
    if (i % 32 == 0) {
      fm = formants(t);
      for (int k = 0; k < 3; ++k) bq[size_t(k)].Retune(Biquad::Band(fm.f[size_t(k)], fm.f[size_t(k)] / 90.0));
    }
    double y = 0;
    // The filters run side by side on the same input sample, not one after another, so each gain
    // sets its own peak.
    for (int k = 0; k < 3; ++k) y += bq[size_t(k)].Process(src[i]) * fm.gain[size_t(k)];
    out[i] = float(y * amp(t));
  }
  return out;
}

inline Formants Lerp(const Formants& a, const Formants& b, double k) {
  // Outside 0..1 the nearer end is held instead of running past it.
  k = std::clamp(k, 0.0, 1.0);
  Formants r;
  for (size_t i = 0; i < 3; ++i) {
    r.f[i] = a.f[i] + (b.f[i] - a.f[i]) * k;
    r.gain[i] = a.gain[i] + (b.gain[i] - a.gain[i]) * k;
  }
  return r;
}

}  // namespace synth
