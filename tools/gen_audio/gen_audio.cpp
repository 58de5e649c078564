// Synthesizes every sound of the game into data/audio/ as 16-bit mono 22050 Hz WAV files,
// and writes data/audio/README.md listing them. Each clip has its own recipe and its own
// seed, so a run always writes the same bytes.
//
//   tools/gen_audio/gen_audio.sh            (builds this file and writes into data/audio)
//   gen_audio OUTPUT_DIR [CLIP_NAME...]     (only the named clips, when given)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "synth.h"

using namespace synth;

namespace {

// ---- small instruments and pieces -----------------------------------------------------------

// Decaying sine partials: struck wood, metal, glass.
Buf Modal(double seconds, std::initializer_list<std::array<double, 3>> partials) {  // {freq, amp, tau}
  Buf b(Samples(seconds), 0.0f);
  for (auto& p : partials) {
    double f = p[0], a = p[1], tau = p[2];
    for (size_t i = 0; i < b.size(); ++i) {
      double t = double(i) / kRate;
      b[i] += float(a * std::sin(2 * kPi * f * t) * std::exp(-t / tau));
    }
  }
  return b;
}

Buf Thud(Rng& rng, double f0, double f1, double tau, double noiseCut, double noiseGain = 0.6) {
  double len = tau * 6 + 0.02;
  Buf b = Tone(len, Glide(f0, f1, tau * 2), Wave::Sine, Perc(0.002, tau));
  Buf n = Low(Noise(rng, len, Color::White), noiseCut);
  Shape(n, Perc(0.001, tau * 0.8));
  Mix(b, n, 0, noiseGain);
  return b;
}

Buf Click(Rng& rng, double freq, double tau, double q = 2.0) {
  Buf n = Band(Noise(rng, tau * 8 + 0.005, Color::White), freq, q);
  Shape(n, Perc(0.0005, tau));
  return Gain(n, 3.0);
}

Buf NoiseBurst(Rng& rng, double seconds, Color c, double lo, double hi, const std::function<double(double)>& env) {
  Buf n = Noise(rng, seconds, c);
  if (hi > 0) n = Low(std::move(n), hi);
  if (lo > 0) n = High(std::move(n), lo);
  Shape(n, env);
  return n;
}

// An impulse train whose rate follows rate(t): stick-slip friction (creaks, squeaks).
Buf Impulses(Rng& rng, double seconds, const std::function<double(double)>& rate) {
  Buf b(Samples(seconds), 0.0f);
  double phase = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    phase += rate(double(i) / kRate) / kRate;
    if (phase >= 1) {
      phase -= 1;
      b[i] = float(rng.Range(0.6, 1.0));
    }
  }
  return b;
}

// A slowly wandering value in [lo, hi] (smoothed random steps).
std::function<double(double)> Wander(Rng& rng, double lo, double hi, double stepSeconds, double seconds) {
  auto pts = std::make_shared<std::vector<double>>();
  for (double t = 0; t <= seconds + 2 * stepSeconds; t += stepSeconds) pts->push_back(rng.Range(lo, hi));
  return [pts, stepSeconds](double t) {
    double x = t / stepSeconds;
    size_t i = std::min(pts->size() - 2, size_t(x));
    double k = x - double(i);
    k = k * k * (3 - 2 * k);
    return (*pts)[i] + ((*pts)[i + 1] - (*pts)[i]) * k;
  };
}

const Formants kA{{750, 1200, 2600}, {1.0, 0.55, 0.25}};
const Formants kE{{530, 1850, 2500}, {1.0, 0.5, 0.3}};
const Formants kI{{300, 2250, 3000}, {1.0, 0.4, 0.3}};
const Formants kO{{500, 850, 2450}, {1.0, 0.5, 0.2}};
const Formants kU{{320, 800, 2300}, {1.0, 0.35, 0.15}};

// ---- music instruments ----------------------------------------------------------------------

Buf Marimba(double note, double gain = 1.0) {
  double f = MidiHz(note);
  Buf b = Tone(1.2, Const(f), Wave::Sine, Perc(0.003, 0.32));
  Mix(b, Tone(0.3, Const(f * 4), Wave::Sine, Perc(0.001, 0.05)), 0, 0.3);
  return Gain(b, gain);
}

Buf Pad(std::initializer_list<double> notes, double seconds, double cutoff = 1100) {
  Buf b(Samples(seconds), 0.0f);
  for (double n : notes) {
    double f = MidiHz(n);
    Mix(b, Tone(seconds, Const(f * 1.003), Wave::Saw, Const(1.0)), 0, 0.5);
    Mix(b, Tone(seconds, Const(f * 0.997), Wave::Saw, Const(1.0)), 0, 0.5);
  }
  b = Low(std::move(b), cutoff);
  Shape(b, AR(seconds * 0.25, seconds * 0.3, seconds));
  return b;
}

Buf Bass(double note, double seconds) {
  double f = MidiHz(note);
  Buf b = Tone(seconds, Const(f), Wave::Triangle, Const(1.0));
  Mix(b, Tone(seconds, Const(f), Wave::Sine, Const(1.0)), 0, 0.6);
  Shape(b, [seconds](double t) { return AR(0.005, 0.05, seconds)(t) * std::exp(-t / 0.6); });
  return b;
}

Buf Bell(double note) {
  double f = MidiHz(note);
  return Modal(3.0, {{f, 1.0, 1.2}, {f * 2.0, 0.5, 0.7}, {f * 2.76, 0.45, 0.5}, {f * 5.4, 0.2, 0.2}});
}

Buf MusicBox(double note) {
  double f = MidiHz(note);
  Buf b = Tone(1.5, [f](double t) { return f * (1 + 0.003 * std::sin(2 * kPi * 4 * t)); }, Wave::Sine, Perc(0.002, 0.45));
  Mix(b, Tone(1.0, Const(f * 3), Wave::Sine, Perc(0.001, 0.12)), 0, 0.2);
  Mix(b, Tone(0.2, Const(f * 6.02), Wave::Sine, Perc(0.001, 0.03)), 0, 0.15);
  return b;
}

Buf Stab(std::initializer_list<double> notes, double seconds = 0.16) {
  Buf b(Samples(seconds), 0.0f);
  for (double n : notes) Mix(b, Tone(seconds, Const(MidiHz(n)), Wave::Saw, Const(1.0)), 0, 0.4);
  b = Low(std::move(b), 2200);
  Shape(b, AR(0.004, 0.07, seconds));
  return b;
}

Buf Kick() { return Tone(0.35, Glide(130, 45, 0.12), Wave::Sine, Perc(0.001, 0.12)); }

Buf Snare(Rng& rng) {
  Buf b = NoiseBurst(rng, 0.25, Color::White, 900, 7000, Perc(0.001, 0.06));
  Mix(b, Tone(0.2, Glide(220, 160, 0.05), Wave::Sine, Perc(0.001, 0.05)), 0, 0.6);
  return b;
}

Buf Hat(Rng& rng, double tau = 0.025) { return Gain(NoiseBurst(rng, 0.12, Color::White, 6000, 0, Perc(0.0005, tau)), 0.7); }

// ---- the clips ------------------------------------------------------------------------------

Buf WalkStep(int variant) {
  Rng rng(100 + uint64_t(variant));
  double pitch = rng.Range(0.85, 1.15);
  Buf b = Thud(rng, 95 * pitch, 60 * pitch, 0.035, rng.Range(600, 900), 0.7);
  Buf toe = Thud(rng, 140 * pitch, 90 * pitch, 0.02, rng.Range(1200, 1800), 0.9);
  Mix(b, toe, rng.Range(0.06, 0.085), 0.6);
  Mix(b, NoiseBurst(rng, 0.08, Color::White, 2500, 6000, Perc(0.002, 0.02)), 0.07, 0.15);  // grit
  return Fit(b, 0.22);
}

Buf CrouchStep(int variant) {
  Rng rng(200 + uint64_t(variant));
  Buf b = NoiseBurst(rng, 0.28, Color::Pink, 80, rng.Range(380, 520), AR(0.05, 0.14, 0.28));
  Mix(b, Thud(rng, 80, 55, 0.03, 300, 0.3), 0.04, 0.25);
  return b;
}

Buf EnemyStep(int variant) {
  Rng rng(300 + uint64_t(variant));
  double pitch = rng.Range(0.9, 1.1);
  Buf b = Thud(rng, 75 * pitch, 42 * pitch, 0.06, rng.Range(420, 560), 0.8);
  Mix(b, Thud(rng, 110 * pitch, 70 * pitch, 0.03, 900, 0.6), rng.Range(0.09, 0.11), 0.55);
  Mix(b, Modal(0.08, {{rng.Range(1100, 1400), 1.0, 0.012}, {2600, 0.4, 0.006}}), 0.02, 0.12);  // leather creak
  return Fit(b, 0.32);
}

Buf Jump() {
  Rng rng(11);
  Buf b = Thud(rng, 110, 80, 0.025, 800, 0.5);
  Buf whoosh = Sweep(Noise(rng, 0.3, Color::White), Glide(400, 1600, 0.25), 1.2);
  Shape(whoosh, AR(0.06, 0.15, 0.3));
  Mix(b, whoosh, 0.02, 0.8);
  return Fit(b, 0.32);
}

Buf Landing() {
  Rng rng(12);
  Buf b = Thud(rng, 85, 34, 0.09, 320, 0.9);
  Mix(b, Thud(rng, 150, 90, 0.03, 1500, 0.5), 0.0, 0.5);
  Mix(b, NoiseBurst(rng, 0.2, Color::White, 1800, 5000, Perc(0.002, 0.04)), 0.01, 0.1);
  return Fit(b, 0.45);
}

Buf Laugh() {
  Rng rng(21);
  const int n = 6;
  const double period = 0.19, len = n * period + 0.25;
  auto pitch = [&](double t) {
    double k = t / len;
    double within = std::fmod(t, period) / period;
    return (165 - 45 * k) * (1.05 - 0.1 * within);
  };
  auto amp = [&](double t) {
    int s = std::min(n - 1, int(t / period));
    double start = s * period + 0.045, vlen = (s == n - 1) ? 0.33 : 0.12;
    double u = t - start;
    if (u < 0 || u > vlen) return 0.0;
    return std::sin(kPi * u / vlen) * (1.0 - 0.08 * s);
  };
  Buf b = Voice(rng, len, pitch, [](double t) { return Lerp(kA, kO, 0.15 + 0.1 * std::sin(t * 9)); }, amp, 0.12);
  for (int s = 0; s < n; ++s)  // the h before each "ha"
    Mix(b, NoiseBurst(rng, 0.06, Color::White, 800, 3000, AR(0.01, 0.03, 0.06)), s * period, 0.05);
  return b;
}

Buf GetOut() {
  Rng rng(22);
  const double len = 0.95;
  auto pitch = [](double t) { return t < 0.35 ? 150.0 : 150.0 * std::pow(0.72, (t - 0.35) / 0.45); };
  auto formants = [](double t) { return t < 0.32 ? kE : Lerp(kA, kU, (t - 0.4) / 0.35); };
  auto amp = [](double t) {
    if (t > 0.03 && t < 0.2) return std::sin(kPi * (t - 0.03) / 0.17);
    if (t > 0.34 && t < 0.82) return std::sin(kPi * (t - 0.34) / 0.48) * 1.2;
    return 0.0;
  };
  Buf b = Voice(rng, len, pitch, formants, amp, 0.2);
  Mix(b, NoiseBurst(rng, 0.03, Color::White, 200, 900, Perc(0.002, 0.01)), 0.0, 0.6);   // g
  Mix(b, NoiseBurst(rng, 0.04, Color::White, 3000, 0, Perc(0.001, 0.012)), 0.24, 0.5);  // t
  Mix(b, NoiseBurst(rng, 0.05, Color::White, 3000, 0, Perc(0.001, 0.015)), 0.86, 0.6);  // t
  return Fit(b, len);
}

Buf Snoring() {
  Rng rng(23);
  const double len = 4.0;
  Buf b(Samples(len), 0.0f);
  // Breathing in: the soft palate flutters.
  Buf in = Low(Noise(rng, 1.6, Color::Pink), 900);
  Buf flutter = Tone(1.6, Const(27), Wave::Sine, Const(1.0));
  for (size_t i = 0; i < in.size(); ++i) in[i] *= float(0.55 + 0.45 * flutter[i]);
  Buf voiced = Voice(rng, 1.6, Const(68), [](double) { return Formants{{420, 950, 2200}, {1.0, 0.3, 0.05}}; },
                     Const(1.0), 0.3);
  Mix(in, voiced, 0, 0.9);
  Shape(in, [](double t) { return std::pow(std::sin(kPi * t / 1.6), 1.5); });
  Mix(b, in, 0.3, 1.0);
  // Breathing out through the lips.
  Buf out = Band(Noise(rng, 1.3, Color::Pink), 600, 0.8);
  Shape(out, [](double t) { return std::sin(kPi * t / 1.3) * (t < 0.1 ? t / 0.1 : 1.0); });
  Mix(b, out, 2.2, 0.45);
  return b;
}

Buf DogBark() {
  Rng rng(31);
  Buf b(Samples(0.6), 0.0f);
  for (double at : {0.0, 0.27}) {
    Buf bark = Voice(rng, 0.2, Glide(480, 300, 0.12), [](double) { return Formants{{1000, 1750, 3100}, {1.0, 0.7, 0.35}}; },
                     Perc(0.008, 0.06), 0.35);
    Mix(b, Drive(Gain(bark, 2.0), 2.0), at, at == 0 ? 1.0 : 0.85);
  }
  return b;
}

Buf DogChew() {
  Rng rng(32);
  Buf b(Samples(0.9), 0.0f);
  double t = 0.02;
  while (t < 0.8) {
    Mix(b, Gain(Band(NoiseBurst(rng, 0.06, Color::White, 0, 0, Perc(0.002, 0.018)), rng.Range(1800, 2800), 1.5), 2.0), t,
        rng.Range(0.6, 1.0));
    Mix(b, NoiseBurst(rng, 0.08, Color::Brown, 0, 400, Perc(0.004, 0.03)), t + 0.01, 0.5);  // wet smack
    t += rng.Range(0.11, 0.2);
  }
  return b;
}

Buf DogEat() {
  Rng rng(33);
  Buf b(Samples(1.1), 0.0f);
  for (int i = 0; i < 3; ++i) {  // muffled munching
    Buf m = Voice(rng, 0.18, Const(rng.Range(180, 230)), [](double) { return Formants{{300, 1000, 2400}, {1.0, 0.2, 0.05}}; },
                  AR(0.03, 0.08, 0.18), 0.4);
    Mix(b, m, 0.05 + i * 0.25, 0.9);
  }
  for (int i = 0; i < 3; ++i)  // sniffing
    Mix(b, NoiseBurst(rng, 0.07, Color::White, 2200, 6000, AR(0.01, 0.04, 0.07)), 0.8 + i * 0.09, 0.5);
  return b;
}

Buf FallWood() {
  Rng rng(41);
  Buf b(Samples(0.5), 0.0f);
  double gains[] = {1.0, 0.45, 0.2};
  double times[] = {0.0, 0.16, 0.27};
  for (int i = 0; i < 3; ++i) {
    Mix(b, Modal(0.2, {{320 * (1 + 0.02 * i), 1.0, 0.05}, {760, 0.6, 0.035}, {1330, 0.35, 0.02}}), times[i], gains[i]);
    Mix(b, Click(rng, 2500, 0.004), times[i], 0.3 * gains[i]);
  }
  return b;
}

Buf FallMetal() {
  Rng rng(42);
  Buf b = Modal(1.2, {{523, 1.0, 0.6}, {1287, 0.7, 0.4}, {2211, 0.5, 0.25}, {3490, 0.35, 0.15}, {4810, 0.2, 0.1}});
  Mix(b, Modal(0.9, {{540, 0.8, 0.4}, {1321, 0.6, 0.3}, {2260, 0.4, 0.2}}), 0.22, 0.4);
  Mix(b, Click(rng, 4000, 0.003), 0, 0.5);
  return b;
}

Buf FallSoft() {
  Rng rng(43);
  Buf b = NoiseBurst(rng, 0.3, Color::White, 60, 350, Perc(0.004, 0.05));
  Mix(b, Tone(0.25, Glide(100, 60, 0.1), Wave::Sine, Perc(0.003, 0.05)), 0, 0.5);
  return b;
}

Buf FallGlass() {
  Rng rng(44);
  Buf b = NoiseBurst(rng, 0.3, Color::White, 2000, 0, Perc(0.001, 0.05));
  for (int i = 0; i < 22; ++i) {
    double at = 0.01 + std::pow(rng.Uniform(), 1.8) * 0.75;
    double f = rng.Range(2600, 7500);
    Mix(b, Modal(0.3, {{f, 1.0, rng.Range(0.03, 0.12)}, {f * 1.51, 0.4, 0.03}}), at, rng.Range(0.15, 0.45) * (1 - at));
  }
  return Fit(b, 1.0);
}

Buf DoorOpen() {
  Rng rng(51);
  Buf b(Samples(1.3), 0.0f);
  Mix(b, Click(rng, 2500, 0.008), 0.0, 0.15);  // the latch
  Mix(b, Modal(0.1, {{1800, 1.0, 0.02}}), 0.0, 0.1);
  auto rate = Wander(rng, 35, 95, 0.12, 1.2);
  Buf imp = Impulses(rng, 1.15, rate);
  Buf creak(imp.size(), 0.0f);
  Mix(creak, Band(imp, 650, 12), 0, 1.0);
  Mix(creak, Band(imp, 1400, 14), 0, 0.7);
  Mix(creak, Band(imp, 2300, 16), 0, 0.35);
  Shape(creak, AR(0.12, 0.25, 1.15));
  Mix(b, Gain(creak, 6.0), 0.12, 1.0);
  return b;
}

Buf DoorClose() {
  Rng rng(52);
  Buf b = Sweep(Noise(rng, 0.22, Color::Pink), Glide(900, 300, 0.2), 1.0);
  Shape(b, AR(0.08, 0.05, 0.22));
  b = Gain(b, 0.3);
  Mix(b, Thud(rng, 90, 48, 0.07, 420, 0.9), 0.2, 1.0);
  Mix(b, Click(rng, 3000, 0.006), 0.23, 0.4);
  return Fit(b, 0.7);
}

Buf DoorLocked() {
  Rng rng(53);
  Buf b(Samples(0.6), 0.0f);
  for (double at : {0.0, 0.07, 0.13, 0.22, 0.3}) {
    Mix(b, Modal(0.06, {{rng.Range(2000, 2400), 1.0, 0.015}, {3400, 0.5, 0.01}}), at, rng.Range(0.5, 1.0));
    Mix(b, Modal(0.08, {{400, 1.0, 0.03}}), at + 0.005, 0.5);
  }
  return b;
}

Buf KeyTurn() {
  Rng rng(54);
  Buf b = Band(Noise(rng, 0.3, Color::White), 3500, 2.0);
  Shape(b, AR(0.05, 0.08, 0.3));
  b = Gain(b, 0.7);
  for (int i = 0; i < 4; ++i) Mix(b, Click(rng, 4500, 0.003), rng.Range(0.03, 0.28), 0.2);
  Mix(b, Modal(0.1, {{1500, 1.0, 0.02}, {2800, 0.6, 0.015}}), 0.45, 0.8);
  Mix(b, Modal(0.15, {{500, 1.0, 0.04}, {900, 0.6, 0.03}}), 0.6, 1.0);
  Mix(b, NoiseBurst(rng, 0.1, Color::White, 0, 800, Perc(0.002, 0.02)), 0.6, 0.4);
  return Fit(b, 0.8);
}

Buf KeypadClick() {
  Rng rng(61);
  Buf b = Tone(0.09, Const(1400), Wave::Sine, AR(0.002, 0.03, 0.08));
  Mix(b, Click(rng, 3500, 0.003), 0, 0.3);
  return b;
}

Buf CodeRight() {
  Buf b = Tone(0.18, Const(880), Wave::Triangle, AR(0.005, 0.03, 0.18));
  Mix(b, Tone(0.3, Const(1320), Wave::Triangle, AR(0.005, 0.1, 0.3)), 0.2, 1.0);
  return Fit(b, 0.55);
}

Buf CodeWrong() {
  Buf b(Samples(0.6), 0.0f);
  for (double at : {0.0, 0.3}) Mix(b, Low(Tone(0.24, Const(190), Wave::Square, AR(0.005, 0.03, 0.24)), 1500), at, 1.0);
  return b;
}

Buf ShelterPanel() {
  Rng rng(63);
  const double len = 2.2;
  Buf b = Low(Noise(rng, len, Color::Brown), 300);
  Mix(b, Band(Noise(rng, len, Color::White), 120, 2.0), 0, 1.5);
  Buf grind = Band(Noise(rng, len, Color::White), 1800, 1.5);
  auto ripple = Wander(rng, 0.2, 1.0, 0.07, len);
  Shape(grind, ripple);
  Mix(b, grind, 0, 0.4);
  return LoopFold(b, 0.2);
}

Buf GeneratorHum() {
  Rng rng(71);
  const double len = 2.3;
  Buf fire = Impulses(rng, len, Const(25));
  Buf b(fire.size(), 0.0f);
  Mix(b, Band(fire, 80, 3), 0, 3.0);
  Mix(b, Band(fire, 160, 4), 0, 2.0);
  b = Drive(std::move(b), 1.5);
  Mix(b, Tone(len, Const(100), Wave::Sine, Const(0.25)), 0, 1.0);
  Mix(b, Tone(len, Const(200), Wave::Sine, Const(0.1)), 0, 1.0);
  Buf rattle = Band(Noise(rng, len, Color::White), 2000, 1.0);
  Buf am = Low(Buf(fire), 60);
  for (size_t i = 0; i < rattle.size(); ++i) rattle[i] *= 0.3f + 6.0f * std::abs(am[i]);
  Mix(b, rattle, 0, 0.15);
  return LoopFold(b, 0.3);
}

Buf RefuelPour() {
  Rng rng(72);
  const double len = 1.8;
  Buf b = Band(Noise(rng, len, Color::Pink), 900, 0.8);
  Shape(b, Wander(rng, 0.3, 0.7, 0.15, len));
  for (double t = 0; t < len - 0.1; t += rng.Range(0.02, 0.07)) {
    double f = rng.Range(300, 750);
    Mix(b, Tone(0.06, Glide(f, f * 1.6, 0.05), Wave::Sine, Perc(0.003, 0.02)), t, rng.Range(0.3, 0.8));
  }
  return LoopFold(b, 0.2);
}

Buf Alarm() {
  // The pitch completes whole sweeps in the loop, so its end meets its start.
  const double len = 2.0;
  auto f = [](double t) { return 900 + 350 * std::sin(2 * kPi * t / 1.0); };
  Buf b = Tone(len, f, Wave::Triangle, Const(1.0));
  Mix(b, Tone(len, [&](double t) { return 2 * f(t); }, Wave::Sine, Const(0.25)), 0, 1.0);
  return b;
}

Buf SwitchClick() {
  Rng rng(74);
  Buf b = Modal(0.08, {{2500, 1.0, 0.006}, {600, 0.6, 0.015}});
  Mix(b, Modal(0.06, {{2200, 0.5, 0.005}}), 0.04, 1.0);
  Mix(b, Click(rng, 5000, 0.002), 0, 0.3);
  return Fit(b, 0.12);
}

Buf ElevatorDoors() {
  Rng rng(81);
  const double len = 1.7;
  Buf b = Low(Noise(rng, len, Color::Brown), 250);
  Mix(b, Tone(len, Const(140), Wave::Sine, Const(0.2)), 0, 1.0);
  Mix(b, Tone(len, Const(280), Wave::Sine, Const(0.08)), 0, 1.0);
  Mix(b, Band(Noise(rng, len, Color::White), 3000, 2.0), 0, 0.15);
  return LoopFold(b, 0.2);
}

Buf ElevatorMove() {
  Rng rng(82);
  const double len = 2.0;
  Buf b = Low(Tone(len + 0.2, Const(100), Wave::Saw, Const(0.5)), 400);
  Mix(b, Low(Noise(rng, len + 0.2, Color::Brown), 150), 0, 0.6);
  b = LoopFold(std::move(b), 0.2);  // the filters' start-up folds away
  Mix(b, Tone(len, Const(300), Wave::Sine, Const(0.1)), 0, 1.0);
  for (int i = 0; i < 16; ++i) MixWrap(b, Modal(0.05, {{1800, 1.0, 0.008}}), i / 8.0, 0.15);  // cable ticks
  return b;
}

Buf ValveSqueak() {
  Rng rng(91);
  const double len = 1.2;
  auto jitter = Wander(rng, -80, 80, 0.05, len);
  Buf b = Tone(len, [&](double t) { return 1900 + 200 * std::sin(2 * kPi * 3 * t) + jitter(t); }, Wave::Sine,
               [](double t) { return std::sqrt(std::abs(std::sin(2 * kPi * 6 * t))); });
  Mix(b, Low(Tone(len, Const(300), Wave::Saw, Const(0.3)), 800), 0, 1.0);
  Shape(b, AR(0.05, 0.1, len));
  return b;
}

Buf BoilerSteam() {
  Rng rng(92);
  Buf b = High(Noise(rng, 1.6, Color::White), 2500);
  Mix(b, Band(Noise(rng, 1.6, Color::White), 5000, 2.0), 0, 0.6);
  Shape(b, [&, w = Wander(rng, 0.6, 1.0, 0.08, 1.6)](double t) { return AR(0.15, 0.5, 1.6)(t) * w(t); });
  return b;
}

Buf Explosion() {
  Rng rng(93);
  const double len = 2.8;
  Buf b = Tone(len, Glide(58, 26, 0.8), Wave::Sine, Perc(0.002, 0.5));
  Mix(b, NoiseBurst(rng, len, Color::Brown, 0, 600, Perc(0.003, 0.45)), 0, 1.5);
  Mix(b, NoiseBurst(rng, 0.2, Color::White, 0, 0, Perc(0.0005, 0.02)), 0, 0.8);
  for (int i = 0; i < 40; ++i) {
    double at = 0.15 + std::pow(rng.Uniform(), 1.5) * 2.0;
    Mix(b, Click(rng, rng.Range(800, 4000), rng.Range(0.003, 0.01)), at, 0.25 * (1.2 - at / 2.4));
  }
  return Drive(std::move(b), 2.0);
}

Buf HackSaw() {
  Rng rng(94);
  const double len = 1.2;
  Buf b(Samples(len), 0.0f);
  struct Stroke { double at, dur, teeth, centre; };
  for (const Stroke& s : {Stroke{0.02, 0.55, 90, 3200}, Stroke{0.62, 0.55, 70, 2600}}) {
    Buf n = Band(Noise(rng, s.dur, Color::White), s.centre, 2.0);
    Buf t = Tone(s.dur, Const(s.teeth), Wave::Saw, Const(1.0));
    for (size_t i = 0; i < n.size(); ++i) n[i] *= float(0.5 + 0.5 * t[i]);
    Shape(n, [d = s.dur](double x) { return std::sin(kPi * x / d); });
    Mix(b, n, s.at, 1.0);
  }
  return b;
}

Buf LatticeRing() {
  Rng rng(95);
  Buf b = Modal(1.6, {{190, 1.0, 0.8}, {520, 0.8, 0.6}, {1010, 0.6, 0.4}, {1660, 0.4, 0.3}, {2480, 0.25, 0.2}});
  Mix(b, Modal(0.6, {{205, 0.6, 0.3}, {560, 0.5, 0.25}, {1100, 0.3, 0.2}}), 0.25, 0.5);
  Mix(b, Modal(0.4, {{215, 0.4, 0.2}, {600, 0.3, 0.15}}), 0.4, 0.35);
  Mix(b, Click(rng, 3000, 0.004), 0, 0.5);
  return b;
}

Buf TreeChop() {
  Rng rng(96);
  Buf b = Modal(0.5, {{180, 1.0, 0.08}, {420, 0.7, 0.05}, {900, 0.4, 0.03}});
  Mix(b, Click(rng, 2500, 0.01, 1.5), 0, 0.8);
  Mix(b, Tone(0.3, Glide(110, 70, 0.1), Wave::Sine, Perc(0.002, 0.06)), 0, 0.7);
  Mix(b, NoiseBurst(rng, 0.3, Color::White, 3000, 0, Perc(0.01, 0.06)), 0.03, 0.15);  // chips
  return b;
}

Buf TreeSaw() {
  // A chainsaw: the engine note and its vibrato both repeat whole cycles in the loop.
  Rng rng(97);
  const double len = 1.0;
  Buf b = Tone(len + 0.1, [](double t) { return 95 + 5 * std::sin(2 * kPi * 2 * t); }, Wave::Saw, Const(1.0));
  b = Drive(Low(std::move(b), 1800), 3.0);
  Mix(b, Band(Noise(rng, len + 0.1, Color::White), 4000, 1.5), 0, 0.3);
  return LoopFold(std::move(b), 0.1);
}

Buf TreeFall() {
  Rng rng(98);
  const double len = 2.8;
  Buf b(Samples(len), 0.0f);
  for (int i = 0; i < 30; ++i) {  // the trunk cracking, faster and faster
    double at = 0.6 * std::sqrt(rng.Uniform());
    Mix(b, Modal(0.1, {{rng.Range(300, 900), 1.0, 0.02}}), at, rng.Range(0.2, 0.6));
    Mix(b, Click(rng, rng.Range(1500, 3500), 0.004), at, 0.3);
  }
  Buf whoosh = Sweep(Noise(rng, 1.0, Color::Pink), Glide(300, 1200, 0.9), 1.0);
  Shape(whoosh, AR(0.3, 0.2, 1.0));
  Mix(b, whoosh, 0.6, 0.8);
  Mix(b, Tone(1.2, Glide(62, 30, 0.5), Wave::Sine, Perc(0.003, 0.35)), 1.65, 1.2);
  Mix(b, NoiseBurst(rng, 1.1, Color::Brown, 0, 500, Perc(0.003, 0.3)), 1.65, 1.4);
  for (int i = 0; i < 15; ++i) Mix(b, Click(rng, rng.Range(1000, 3000), 0.005), 1.7 + rng.Uniform() * 0.8, 0.2);
  return b;
}

Buf WireSpark() {
  Rng rng(99);
  const double len = 1.0;
  Buf b = LoopFold(Low(Tone(len + 0.1, Const(100), Wave::Square, Const(0.4)), 2000), 0.1);
  auto w = Wander(rng, 0.5, 1.0, 0.05, len);
  Shape(b, [&](double t) {  // the flicker eases back to where it began
    double k = std::min(1.0, std::min(t, len - t) / 0.1);
    return (w(t) * k + w(0) * (1 - k)) * 0.8 + 0.2;
  });
  for (int i = 0; i < 14; ++i) {
    double at = rng.Uniform() * len;
    MixWrap(b, NoiseBurst(rng, 0.04, Color::White, 3000, 0, Perc(0.0005, 0.004)), at, rng.Range(0.5, 1.2));
  }
  return b;
}

Buf DrawerOpen() {
  Rng rng(101);
  Buf b = Band(Noise(rng, 0.5, Color::Pink), 900, 1.2);
  Shape(b, [w = Wander(rng, 0.4, 1.0, 0.025, 0.5)](double t) { return AR(0.03, 0.1, 0.45)(t) * w(t); });
  Mix(b, Modal(0.12, {{250, 1.0, 0.03}, {600, 0.5, 0.02}}), 0.47, 0.7);
  return Fit(b, 0.6);
}

Buf DrawerClose() {
  Rng rng(102);
  Buf b = Band(Noise(rng, 0.3, Color::Pink), 700, 1.2);
  Shape(b, AR(0.02, 0.06, 0.3));
  b = Gain(b, 0.7);
  Mix(b, Modal(0.15, {{180, 1.0, 0.04}, {420, 0.6, 0.025}}), 0.31, 1.0);
  Mix(b, Thud(rng, 90, 60, 0.03, 400, 0.5), 0.31, 0.5);
  return Fit(b, 0.5);
}

Buf ChargeUp() {
  Buf b = Tone(1.0, Glide(200, 1200, 0.95), Wave::Saw, AR(0.05, 0.1, 1.0));
  b = Sweep(b, Glide(400, 3000, 0.95), 0.8, 0);
  Mix(b, Modal(0.3, {{1568, 1.0, 0.2}, {2349, 0.6, 0.15}}), 1.0, 0.8);
  return Fit(b, 1.3);
}

Buf TvSpeaker(Buf b) { return Low(High(std::move(b), 300), 3400); }

Buf TvNews() {
  Rng rng(111);
  const double len = 3.0;
  Buf b(Samples(len), 0.0f);
  const Formants vowels[] = {kA, kE, kI, kO, kU};
  double t = 0.1, pitch = 130;
  while (t < len - 0.3) {
    int words = 2 + int(rng.Uniform() * 4);
    for (int w = 0; w < words && t < len - 0.3; ++w) {
      double d = rng.Range(0.1, 0.2);
      Formants a = vowels[int(rng.Uniform() * 5)], c = vowels[int(rng.Uniform() * 5)];
      pitch = std::clamp(pitch + rng.Range(-15, 15), 105.0, 170.0);
      Buf syl = Voice(rng, d, Glide(pitch, pitch * 0.92, d), [&](double x) { return Lerp(a, c, x / d); },
                      [d](double x) { return std::sin(kPi * x / d); }, 0.15);
      Mix(b, syl, t, 1.0);
      t += d + 0.02;
    }
    t += rng.Range(0.15, 0.35);
  }
  return TvSpeaker(std::move(b));
}

Buf TvMusic() {
  Rng rng(112);
  const double beat = 0.5, len = 4.0;
  Buf b(Samples(len), 0.0f);
  const double melody[] = {72, 76, 79, 84, 83, 79, 76, 79, 77, 81, 84, 81, 79, 76, 74, 72};
  for (int i = 0; i < 16; ++i) {
    Buf n = Low(Tone(0.22, Const(MidiHz(melody[i])), Wave::Square, AR(0.005, 0.05, 0.22)), 2500);
    MixWrap(b, n, i * beat / 2, 0.35);
  }
  const double bass[] = {48, 55, 53, 55, 48, 55, 53, 43};
  for (int i = 0; i < 8; ++i) MixWrap(b, Bass(bass[i], 0.45), i * beat, 0.7);
  for (int i = 0; i < 8; ++i) MixWrap(b, Hat(rng), i * beat + beat / 2, 0.4);
  return TvSpeaker(std::move(b));
}

Buf TvStatic() {
  Rng rng(113);
  const double len = 2.2;
  Buf b = High(Noise(rng, len, Color::White), 1000);
  Mix(b, Tone(len, Const(50), Wave::Square, Const(0.1)), 0, 1.0);
  return LoopFold(TvSpeaker(std::move(b)), 0.2);
}

Buf UiClick() {
  Rng rng(121);
  Buf b = Modal(0.06, {{3000, 1.0, 0.004}, {1200, 0.5, 0.01}});
  Mix(b, Click(rng, 6000, 0.0015), 0, 0.2);
  return b;
}

Buf AmbienceDay() {
  Rng rng(131);
  const double len = 6.0;
  Buf wind = Low(Noise(rng, len + 0.5, Color::Pink), 600);
  Shape(wind, [](double t) { return 0.6 + 0.4 * std::sin(2 * kPi * t / 3.0); });
  Buf b = LoopFold(wind, 0.5);
  b = Gain(b, 0.5);
  for (int bird = 0; bird < 8; ++bird) {  // chirps: a few quick rising and falling whistles
    double at = rng.Uniform() * len, base = rng.Range(2500, 4200);
    int notes = 2 + int(rng.Uniform() * 4);
    for (int k = 0; k < notes; ++k) {
      double d = rng.Range(0.04, 0.09);
      Buf c = Tone(d, Glide(base, base * rng.Range(0.7, 1.4), d), Wave::Sine,
                   [d](double x) { return std::sin(kPi * x / d); });
      MixWrap(b, c, at + k * (d + 0.03), rng.Range(0.08, 0.2));
    }
  }
  return b;
}

Buf AmbienceNight() {
  Rng rng(132);
  const double len = 6.0;
  Buf wind = Low(Noise(rng, len + 0.5, Color::Pink), 350);
  Shape(wind, [](double t) { return 0.5 + 0.5 * std::sin(2 * kPi * t / 6.0 + 1); });
  Buf b = Gain(LoopFold(wind, 0.5), 0.5);
  struct Cricket { double carrier, every, gain; };
  for (const Cricket& c : {Cricket{4400, 0.5, 0.06}, Cricket{4900, 0.8, 0.04}, Cricket{3900, 0.4, 0.03}}) {
    for (double t = rng.Uniform() * c.every; t < len; t += c.every) {
      for (int p = 0; p < 3; ++p) {
        Buf pulse = Tone(0.015, Const(c.carrier), Wave::Sine, [](double x) { return std::sin(kPi * x / 0.015); });
        MixWrap(b, pulse, t + p * 0.03, c.gain);
      }
    }
  }
  return b;
}

// The three outdoor ambiences the sky plays by the hour: each loops on its own, so the mix
// of a dawn or a dusk is two of them fading over each other.
Buf AmbienceBirds() {
  Rng rng(133);
  const double len = 8.0;
  Buf leaves = High(Low(Noise(rng, len + 0.5, Color::Pink), 1800), 300);  // a faint rustle
  Buf b = Gain(LoopFold(leaves, 0.5), 0.08);
  for (int bird = 0; bird < 14; ++bird) {
    double at = rng.Uniform() * len, base = rng.Range(2200, 4600);
    int notes = 2 + int(rng.Uniform() * 5);
    for (int k = 0; k < notes; ++k) {
      double d = rng.Range(0.035, 0.1);
      Buf c = Tone(d, Glide(base, base * rng.Range(0.65, 1.5), d), Wave::Sine,
                   [d](double x) { return std::sin(kPi * x / d); });
      MixWrap(b, c, at + k * (d + rng.Range(0.02, 0.06)), rng.Range(0.08, 0.22));
    }
  }
  return b;
}

Buf AmbienceCrickets() {
  Rng rng(134);
  const double len = 6.0;
  Buf b(Samples(len), 0.0f);
  struct Cricket { double carrier, every, gain; };
  for (const Cricket& c : {Cricket{4400, 0.5, 0.07}, Cricket{4900, 0.75, 0.05}, Cricket{3900, 0.4, 0.035},
                           Cricket{5200, 1.2, 0.03}}) {
    for (double t = rng.Uniform() * c.every; t < len; t += c.every) {
      for (int p = 0; p < 3; ++p) {
        Buf pulse = Tone(0.015, Const(c.carrier), Wave::Sine, [](double x) { return std::sin(kPi * x / 0.015); });
        MixWrap(b, pulse, t + p * 0.03, c.gain);
      }
    }
  }
  return b;
}

Buf AmbienceWind() {
  Rng rng(135);
  const double len = 8.0;
  Buf wind = Low(Noise(rng, len + 0.5, Color::Pink), 420);
  // Slow gusts: two swells that do not repeat within the loop.
  Shape(wind, [](double t) { return 0.45 + 0.35 * std::sin(2 * kPi * t / 8.0) + 0.2 * std::sin(2 * kPi * t / 2.7 + 1.3); });
  Buf howl = Sweep(Noise(rng, len + 0.5, Color::White), [](double t) { return 520 + 140 * std::sin(2 * kPi * t / 4.0); }, 6.0);
  Mix(wind, Gain(howl, 0.12), 0.0);
  return LoopFold(wind, 0.5);
}

Buf MusicMain() {
  Rng rng(141);
  const double beat = 0.75, bar = 4 * beat, len = 4 * bar;  // 80 BPM, four bars
  Buf b(Samples(len), 0.0f);
  const double chords[4][3] = {{48, 52, 55}, {45, 48, 52}, {41, 45, 48}, {43, 47, 50}};
  const double roots[4] = {36, 33, 29, 31};
  const double melody[4][8] = {{72, 76, 79, 76, 74, 72, 74, 76},
                               {72, 69, 72, 76, 74, 72, 69, -1},
                               {69, 72, 77, 76, 74, 72, 74, -1},
                               {71, 74, 79, 77, 74, 71, 74, 71}};
  for (int i = 0; i < 4; ++i) {
    double t0 = i * bar;
    MixWrap(b, Pad({chords[i][0], chords[i][1], chords[i][2]}, bar + 0.4), t0, 0.12);
    MixWrap(b, Bass(roots[i], beat * 1.8), t0, 0.6);
    MixWrap(b, Bass(roots[i] + 7, beat * 1.8), t0 + 2 * beat, 0.45);
    for (int k = 0; k < 8; ++k)
      if (melody[i][k] > 0) MixWrap(b, Marimba(melody[i][k]), t0 + k * beat / 2, k % 2 ? 0.35 : 0.45);
    for (int k = 0; k < 4; ++k) MixWrap(b, Hat(rng, 0.04), t0 + k * beat + beat / 2, 0.12);
  }
  return b;
}

Buf MusicDark() {
  Rng rng(142);
  const double len = 12.0;
  Buf drone = Low(Tone(len + 0.5, Const(MidiHz(33)), Wave::Saw, Const(1.0)), 300);
  Mix(drone, Low(Tone(len + 0.5, Const(MidiHz(40) * 1.002), Wave::Saw, Const(1.0)), 350), 0, 0.7);
  Shape(drone, [](double t) { return 0.7 + 0.3 * std::sin(2 * kPi * t / 6.0); });
  Buf b = Gain(LoopFold(drone, 0.5), 0.3);
  const std::pair<double, double> bells[] = {{0.0, 76}, {1.5, 77}, {3.0, 72}, {4.5, 71},
                                             {6.0, 76}, {7.5, 75}, {9.0, 69}, {10.5, 70}};
  for (auto [t, n] : bells) MixWrap(b, Bell(n), t, 0.35);
  for (double t = 0; t < len; t += 2.0) {  // a slow heartbeat
    MixWrap(b, Tone(0.3, Glide(60, 40, 0.1), Wave::Sine, Perc(0.003, 0.08)), t + 0.5, 0.5);
    MixWrap(b, Tone(0.3, Glide(55, 38, 0.1), Wave::Sine, Perc(0.003, 0.08)), t + 0.75, 0.35);
  }
  for (double t : {3.0, 9.0}) {  // a breath of high noise
    Buf w = Band(Noise(rng, 3.0, Color::Pink), 2200, 2.0);
    Shape(w, AR(1.2, 1.5, 3.0));
    MixWrap(b, w, t, 0.15);
  }
  return b;
}

Buf MusicPursuit() {
  Rng rng(143);
  const double beat = 0.4, bar = 4 * beat;  // 150 BPM, six bars
  const int bars = 6;
  Buf b(Samples(bars * bar), 0.0f);
  const double roots[bars] = {38, 38, 34, 36, 38, 41};
  const double pattern[8] = {0, 0, 3, 0, 0, -5, -2, 0};
  for (int i = 0; i < bars; ++i) {
    double t0 = i * bar, r = roots[i];
    for (int k = 0; k < 8; ++k) MixWrap(b, Bass(r + pattern[k], beat / 2 * 0.9), t0 + k * beat / 2, 0.55);
    for (double at : {0.0, 1.5, 3.0}) MixWrap(b, Stab({r + 24, r + 27, r + 31}), t0 + at * beat, 0.3);
    for (int k = 0; k < 4; ++k) MixWrap(b, Kick(), t0 + k * beat, 0.7);
    for (int k : {1, 3}) MixWrap(b, Snare(rng), t0 + k * beat, 0.45);
    for (int k = 0; k < 8; ++k) MixWrap(b, Hat(rng), t0 + k * beat / 2 + beat / 4, 0.25);
    if (i >= 2) {
      const double arp[4] = {36, 39, 43, 39};
      for (int k = 0; k < 16; ++k)
        MixWrap(b, Stab({r + arp[k % 4]}, 0.08), t0 + k * beat / 4, 0.18);
    }
  }
  return b;
}

Buf MusicMenu() {
  const double beat = 2.0 / 3.0, bar = 3 * beat;  // a waltz at 90 BPM, six bars
  Buf b(Samples(6 * bar), 0.0f);
  const double roots[6] = {40, 36, 33, 35, 40, 35};
  const double chords[6][3] = {{52, 55, 59}, {48, 52, 55}, {45, 48, 52}, {47, 51, 54}, {52, 55, 59}, {47, 51, 54}};
  const double melody[6][3] = {{71, 67, 64}, {72, 71, 67}, {69, 72, 76}, {75, 71, 66}, {71, 74, 79}, {78, 75, 71}};
  for (int i = 0; i < 6; ++i) {
    double t0 = i * bar;
    MixWrap(b, Bass(roots[i], beat * 0.9), t0, 0.45);
    for (int k : {1, 2})
      for (double n : chords[i]) MixWrap(b, MusicBox(n), t0 + k * beat, 0.12);
    for (int k = 0; k < 3; ++k) MixWrap(b, MusicBox(melody[i][k] + 12), t0 + k * beat, 0.4);
  }
  return b;
}

// ---- the list -------------------------------------------------------------------------------

struct Clip {
  const char* file;
  const char* use;  // what plays it
  double peak;      // loudness relative to full scale
  bool loop;
  std::function<Buf()> make;
};

std::vector<Clip> Clips() {
  return {
      {"step_walk_1.wav", "player footsteps walking (`walk_footsteps`)", 0.7, false, [] { return WalkStep(1); }},
      {"step_walk_2.wav", "player footsteps walking (`walk_footsteps`)", 0.7, false, [] { return WalkStep(2); }},
      {"step_walk_3.wav", "player footsteps walking (`walk_footsteps`)", 0.7, false, [] { return WalkStep(3); }},
      {"step_walk_4.wav", "player footsteps walking (`walk_footsteps`)", 0.7, false, [] { return WalkStep(4); }},
      {"step_crouch_1.wav", "player footsteps crouched (`crouch_footsteps`)", 0.45, false, [] { return CrouchStep(1); }},
      {"step_crouch_2.wav", "player footsteps crouched (`crouch_footsteps`)", 0.45, false, [] { return CrouchStep(2); }},
      {"step_crouch_3.wav", "player footsteps crouched (`crouch_footsteps`)", 0.45, false, [] { return CrouchStep(3); }},
      {"jump.wav", "player jump (`jumpSound`)", 0.7, false, Jump},
      {"landing.wav", "player landing (`landingSound`)", 0.85, false, Landing},
      {"enemy_step_1.wav", "neighbour footsteps (`stepClips`)", 0.85, false, [] { return EnemyStep(1); }},
      {"enemy_step_2.wav", "neighbour footsteps (`stepClips`)", 0.85, false, [] { return EnemyStep(2); }},
      {"enemy_step_3.wav", "neighbour footsteps (`stepClips`)", 0.85, false, [] { return EnemyStep(3); }},
      {"enemy_step_4.wav", "neighbour footsteps (`stepClips`)", 0.85, false, [] { return EnemyStep(4); }},
      {"laugh.wav", "the neighbour's laugh when he catches the player (`haha`)", 0.9, false, Laugh},
      {"get_out.wav", "the neighbour's shout at the end of a chase (`getOut`)", 0.9, false, GetOut},
      {"snoring.wav", "the sleeping neighbour, looped (`sleepClip`)", 0.6, true, Snoring},
      {"dog_bark.wav", "guard animal chasing (`detectSound`)", 0.9, false, DogBark},
      {"dog_chew.wav", "guard animal eating (`defaultSound`)", 0.7, false, DogChew},
      {"dog_eat.wav", "guard animal eating a thrown treat (`distractingSound`)", 0.7, false, DogEat},
      {"fall_wood.wav", "an item hitting something, wood (`fallSound`)", 0.8, false, FallWood},
      {"fall_metal.wav", "an item hitting something, metal (`fallSound`)", 0.8, false, FallMetal},
      {"fall_soft.wav", "an item hitting something, soft (`fallSound`)", 0.7, false, FallSoft},
      {"fall_glass.wav", "a bottle or a window breaking (`fallSound`)", 0.8, false, FallGlass},
      {"door_open.wav", "door opening, latch and creak (`openDoorSound`)", 0.8, false, DoorOpen},
      {"door_close.wav", "door shutting (`closeDoorSound`)", 0.85, false, DoorClose},
      {"door_locked.wav", "rattle of a locked door (`closedSound`)", 0.8, false, DoorLocked},
      {"key_turn.wav", "key turning in a lock (`useKeySound`)", 0.8, false, KeyTurn},
      {"keypad_click.wav", "code lock key (`buttoClick`)", 0.45, false, KeypadClick},
      {"code_right.wav", "code lock, right code (`rightCode`)", 0.5, false, CodeRight},
      {"code_wrong.wav", "code lock, wrong code (`wrongCode`)", 0.4, false, CodeWrong},
      {"shelter_panel.wav", "the shelter panel sliding, looped (`openDoorSound`, `closeDoorSound`)", 0.75, true,
       ShelterPanel},
      {"generator_hum.wav", "the fuel generator running, looped (`workSound`)", 0.5, true, GeneratorHum},
      {"refuel_pour.wav", "pouring fuel, looped (`refuelSound`)", 0.6, true, RefuelPour},
      {"alarm.wav", "the alarm siren, looped", 0.45, true, Alarm},
      {"switch_click.wav", "switches and the power button", 0.6, false, SwitchClick},
      {"elevator_doors.wav", "elevator doors moving, looped (`doorSound`)", 0.6, true, ElevatorDoors},
      {"elevator_move.wav", "elevator cabin moving, looped (`moveSound`)", 0.6, true, ElevatorMove},
      {"valve_squeak.wav", "a valve turning (`squeakSound`)", 0.4, false, ValveSqueak},
      {"boiler_steam.wav", "steam from the boiler (`steamClip`)", 0.6, false, BoilerSteam},
      {"explosion.wav", "the boiler exploding (`explosionClip`)", 0.95, false, Explosion},
      {"saw.wav", "sawing the lattice with the hacksaw, looped (`workSound`)", 0.7, true, HackSaw},
      {"lattice_ring.wav", "the sawn lattice falling (`ringingSound`)", 0.8, false, LatticeRing},
      {"tree_chop.wav", "cutting the tree with the first tool (`firstSound`)", 0.85, false, TreeChop},
      {"tree_saw.wav", "cutting the tree with the second tool, looped (`secondSound`)", 0.45, true, TreeSaw},
      {"tree_fall.wav", "the tree falling (`fallSound`)", 0.95, false, TreeFall},
      {"wire_spark.wav", "live wires buzzing, looped (`electricNoise`)", 0.55, true, WireSpark},
      {"drawer_open.wav", "drawer opening (`openClip`)", 0.7, false, DrawerOpen},
      {"drawer_close.wav", "drawer closing (`closeClip`)", 0.75, false, DrawerClose},
      {"charge_up.wav", "the universal charger (`chargeUpSound`)", 0.6, false, ChargeUp},
      {"tv_news.wav", "television programme: talk, looped (`audioClips`)", 0.55, true, TvNews},
      {"tv_music.wav", "television programme: a jingle, looped (`audioClips`)", 0.55, true, TvMusic},
      {"tv_static.wav", "television programme: static, looped (`audioClips`)", 0.35, true, TvStatic},
      {"ui_click.wav", "menu and HUD buttons", 0.5, false, UiClick},
      {"ambience_day.wav", "outdoor ambience by day, looped", 0.4, true, AmbienceDay},
      {"ambience_night.wav", "outdoor ambience by night, looped", 0.4, true, AmbienceNight},
      {"ambience_birds.wav", "birds by day, looped (the sky's `Ambience_Birds`)", 0.35, true, AmbienceBirds},
      {"ambience_crickets.wav", "crickets at night, looped (the sky's `Ambience_Crickets`)", 0.3, true, AmbienceCrickets},
      {"ambience_wind.wav", "wind at night, looped (the sky's `Ambience_Wind`)", 0.35, true, AmbienceWind},
      {"music_main.wav", "day music, looped (`mainTheme`)", 0.6, true, MusicMain},
      {"music_dark.wav", "night and basement music, looped (`darkTheme`)", 0.6, true, MusicDark},
      {"music_pursuit.wav", "chase music, looped (`pursuitTheme`)", 0.65, true, MusicPursuit},
      {"music_menu.wav", "main menu music, looped", 0.6, true, MusicMenu},
  };
}

bool WriteWav(const std::string& path, const Buf& b) {
  std::string s = "RIFF";
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff)); };
  auto put16 = [&](uint16_t v) { s.push_back(char(v & 0xff)); s.push_back(char(v >> 8)); };
  uint32_t data = uint32_t(b.size() * 2);
  put32(36 + data);
  s += "WAVEfmt ";
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(kRate);
  put32(kRate * 2);
  put16(2);
  put16(16);
  s += "data";
  put32(data);
  for (float x : b) {
    long v = std::lround(std::clamp(double(x), -1.0, 1.0) * 32767.0);
    put16(uint16_t(int16_t(v)));
  }
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(s.data(), std::streamsize(s.size()));
  return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_audio OUTPUT_DIR [CLIP_NAME...]\n");
    return 2;
  }
  std::string dir = argv[1];
  std::vector<std::string> only(argv + 2, argv + argc);
  std::string readme =
      "# Sounds\n\n"
      "Every clip here is made by `tools/gen_audio/gen_audio.sh` (do not edit them by hand; change the\n"
      "recipe in `tools/gen_audio/gen_audio.cpp` and run it again). All are 16-bit mono WAV at 22050 Hz.\n"
      "Clips marked looped end where they begin, so a looping source plays them without a seam.\n\n"
      "| file | seconds | looped | plays as |\n|---|---|---|---|\n";
  size_t total = 0;
  for (const Clip& c : Clips()) {
    Buf b = c.make();
    if (c.loop)
      RemoveDc(b);
    else
      b = High(std::move(b), 20);  // no offset, and silence stays silent
    Normalize(b, c.peak);
    if (!c.loop) FadeEdges(b);
    char line[512];
    std::snprintf(line, sizeof line, "| `%s` | %.2f | %s | %s |\n", c.file, double(b.size()) / kRate,
                  c.loop ? "yes" : "no", c.use);
    readme += line;
    total += 44 + b.size() * 2;
    bool wanted = only.empty();
    for (auto& o : only) wanted = wanted || o == c.file;
    if (!wanted) continue;
    if (!WriteWav(dir + "/" + c.file, b)) {
      std::fprintf(stderr, "gen_audio: cannot write %s/%s\n", dir.c_str(), c.file);
      return 1;
    }
    std::printf("%-22s %6.2f s\n", c.file, double(b.size()) / kRate);
  }
  if (only.empty()) {
    std::ofstream f(dir + "/README.md", std::ios::trunc);
    f << readme;
    std::printf("%zu clips, %.2f MB\n", Clips().size(), double(total) / (1024.0 * 1024.0));
  }
  return 0;
}
