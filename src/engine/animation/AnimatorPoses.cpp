// The table's poses on the bound rig, and the procedural motions they start from.
#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"

namespace hw {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kDeg = 180.0f / kPi;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Smoothstep: flat at 0 below e0 and at 1 above e1, with no slope at either end, so gaits blended
// by it start and stop without a jerk. Smooth(0.55, 0.95, 0.75) gives t = 0.5 and returns 0.5. The
// edges must differ, since their distance is the divisor.
float Smooth(float e0, float e1, float v) {
  float t = Clamp01((v - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}
float Smooth01(float t) { return Smooth(0.0f, 1.0f, t); }
// Floor rather than truncation, so a negative phase still wraps into the cycle: -0.25 becomes
// 0.75.
float Fract(float v) { return v - std::floor(v); }

// Thigh pitch and knee bend (degrees) that put the ankle at (z, y) from the hip joint in the
// pelvis' frame; the knee always bends forwards.
void SolveLeg(float l1, float l2, float z, float y, float& thigh, float& knee) {
  float d = std::sqrt(z * z + y * y);
  // Keeps the target within what the two bones can reach, so the triangle below exists and the
  // divisor is not zero. A target too far away is approached along the same direction. The 0.9999
  // also leaves a slight bend: two bones of 0.41 asked for 0.82 still get a knee of about 1.6
  // degrees.
  d = std::clamp(d, std::abs(l1 - l2) + 1e-4f, (l1 + l2) * 0.9999f);
  // phi is the pitch of the line from hip to ankle, 0 straight down and negative towards +z. The
  // law of cosines then gives delta, the angle between that line and the thigh, and gamma, the
  // inner angle at the knee.
  const float phi = std::atan2(-z, -y);
  const float delta = std::acos(std::clamp((l1 * l1 + d * d - l2 * l2) / (2.0f * l1 * d), -1.0f, 1.0f));
  const float gamma = std::acos(std::clamp((l1 * l1 + l2 * l2 - d * d) / (2.0f * l1 * l2), -1.0f, 1.0f));
  thigh = (phi - delta) * kDeg;
  knee = (kPi - gamma) * kDeg;
}

// freq is in cycles per second of t, phase in radians. The result has no amplitude yet; the caller
// multiplies it in.
float WaveValue(const AnimationTable::Wave& w, float t) {
  const float s = kTwoPi * w.freq * t + w.phase;
  switch (w.kind) {
    case AnimationTable::Wave::Kind::Cos: return std::cos(s);
    case AnimationTable::Wave::Kind::SinPositive: return std::max(0.0f, std::sin(s));
    case AnimationTable::Wave::Kind::Sin: break;
  }
  return std::sin(s);
}

using H = HumanBone;
using Q = QuadBone;
constexpr H kUpperArm[2] = {H::LeftUpperArm, H::RightUpperArm};
constexpr H kLowerArm[2] = {H::LeftLowerArm, H::RightLowerArm};
constexpr H kUpperLeg[2] = {H::LeftUpperLeg, H::RightUpperLeg};
constexpr H kLowerLeg[2] = {H::LeftLowerLeg, H::RightLowerLeg};
constexpr H kFoot[2] = {H::LeftFoot, H::RightFoot};
constexpr float kSide[2] = {-1.0f, 1.0f};  // left, right

}  // namespace

// Layers a table pose onto o: the motion first, then playing gestures, then the pose's own
// offsets. The motion has to come first because ArmsMotion assigns the root offset and arm angles
// instead of adding, and would wipe out anything written before it.
void Animator::BuildTablePose(const AnimationTable::Pose& pose, Pose& o) const {
  const float k = scale_;
  switch (pose.motion) {
    case Motion::Walk: WalkMotion(o, pose.drop * k, 0.0f); break;
    case Motion::Ladder: LadderMotion(o); break;
    case Motion::Gait: GaitMotion(o); break;
    case Motion::Arms: ArmsMotion(o, pose.climbPosture); break;
    case Motion::None: break;
  }
  const size_t rig = size_t(boundRig_);
  for (int gi : pose.gestures) {
    const float at = gesture_[size_t(gi)];
    if (at < 0.0f) continue;
    const AnimationTable::Gesture& g = table_->gestures[size_t(gi)];
    // The gesture has no pose for the bound rig, so it moves nothing on this figure.
    if (g.pose[rig] < 0) continue;
    // Half a sine over the gesture's length: it rises from 0, peaks halfway and is back at 0 by
    // the end, so no separate blend is needed. At 0.5 s of a 2 s gesture the weight is sin(45
    // degrees), about 0.71. Only the constant offsets of the gesture's pose are used, not its
    // motion or waves.
    const float w = std::sin(kPi * Clamp01(at / g.seconds));
    for (const AnimationTable::Offset& off : table_->poses[size_t(g.pose[rig])].offsets) {
      if (off.slot < 0)
        o.rootOffset += off.value * w * k;
      else
        o.euler[size_t(off.slot)] += off.value * w;
    }
  }
  const float t = clock_;
  for (const AnimationTable::Offset& off : pose.offsets) {
    glm::vec3 v = off.value;
    for (const AnimationTable::Wave& w : off.waves) v += w.amplitude * WaveValue(w, t);
    // A negative slot means the root. Root offsets are lengths and scale with the figure; bone
    // offsets are angles and do not.
    if (off.slot < 0)
      o.rootOffset += v * k;
    else
      o.euler[size_t(off.slot)] += v;
  }
}

// Legs planted under the hips, the pelvis lowered by drop (metres), for the poses that stand.
void Animator::WalkMotion(Pose& o, float drop, float extraLift) const {
  const float k = scale_;
  const float m = std::min(std::abs(move_), 1.5f);
  const float mc = std::min(m, 1.0f);
  const float run = Smooth(0.55f, 0.95f, m);
  const float c = Smooth01(crouch_);  // eased, so the knees leave the straight leg gently
  const float turn = turn_;
  const float p = phase_;
  const float breathe = std::sin(kTwoPi * 0.25f * clock_);

  // At scale 1, m = 1 and no crouch the stride is 0.87 m; a full crouch shortens it to about 0.48
  // m.
  const float stride = k * m * (0.62f + 0.25f * mc) * (1.0f - 0.45f * c);
  // 1 when standing, 0 from m = 0.15 on. It lets the feet lift and the legs twist while turning on
  // the spot, and fades both out once real steps take over.
  const float still = 1.0f - Clamp01(m / 0.15f);
  const float lift = k * m * (0.07f + 0.07f * run) * (1.0f - 0.3f * c) +
                     k * 0.05f * still * Clamp01(std::abs(turn) / 0.5f) + extraLift;
  // The pelvis dips when the feet are furthest apart, by what keeps both of them down.
  const float half = 0.5f * stride, legLength = thigh_ + shin_;
  // half² / (2 * legLength) approximates how much lower the hip sits when a straight leg reaches
  // half a stride out. With a stride of 0.87 and a leg of 0.82 that is about 0.115 m. The cosine
  // runs twice per cycle, once for each foot's step, and peaks at p = 0 and 0.5.
  const float bob = (half * half / (2.0f * legLength) + k * 0.01f * m) * (0.5f + 0.5f * std::cos(2.0f * kTwoPi * p));
  // Knees never lock straight: a relaxed stance also keeps the leg solution smooth.
  const float hipDrop = k * (0.012f + 0.36f * c) + drop;

  o.rootOffset += glm::vec3(k * 0.015f * mc * std::sin(kTwoPi * p), -(hipDrop + bob), 0.0f);
  o[H::Hips] += glm::vec3(0.0f, 3.0f * m * std::cos(kTwoPi * p), 0.0f);

  // Share of the cycle a foot spends on the ground. The legs are half a cycle apart, so 0.58 at a
  // walk overlaps both feet on the ground, while 0.45 at a full run leaves moments with neither
  // down.
  const float stance = 0.58f - 0.13f * run;
  for (int s = 0; s < 2; ++s) {
    const float lp = Fract(p + 0.5f * float(s));
    float z, yl = 0.0f, toe = 0.0f;
    if (lp < stance) {
      // A planted foot slides back under the pelvis at constant speed, from half a stride ahead to
      // half a stride behind. The swing below starts and ends at those same points with zero lift,
      // so the path has no jump.
      z = stride * (0.5f - lp / stance);
    } else {
      const float u = (lp - stance) / (1.0f - stance);
      z = stride * (-0.5f + Smooth01(u));
      yl = lift * std::sin(kPi * u);
      toe = 12.0f * mc * std::sin(kPi * u);
    }
    // The root was lowered by hipDrop + bob, so the ankle target is raised by the same amount
    // relative to the hip. That keeps a planted foot at ground height while the pelvis moves.
    const float y = -(thigh_ + shin_) + hipDrop + bob + yl;
    float th, kn;
    SolveLeg(thigh_, shin_, z, y, th, kn);
    o[kUpperLeg[s]] += glm::vec3(th, kSide[s] * 2.0f + 4.0f * turn * still, 0.0f);
    o[kLowerLeg[s]] += glm::vec3(kn, 0.0f, 0.0f);
    // Cancels the pitch of thigh and knee so the sole stays level; only the swing's toe angle
    // remains.
    o[kFoot[s]] += glm::vec3(-(th + kn) + toe, 0.0f, 0.0f);
  }

  o[H::Spine] += glm::vec3(2.0f + 4.0f * m + 8.0f * run + 18.0f * c, 8.0f * turn, -4.0f * turn * mc);
  o[H::Chest] += glm::vec3(8.0f * c + 1.2f * (1.0f - mc) * breathe, 6.0f * turn - 5.0f * m * std::cos(kTwoPi * p), 0.0f);
  o[H::Neck] += glm::vec3(-4.0f * c - 2.0f * run, 8.0f * turn, 0.0f);
  o[H::Head] += glm::vec3(-(3.0f * m + 4.0f * run + 14.0f * c), 18.0f * turn, 0.0f);

  // The last factor fades the swing out below m = 0.1. Without it a standing figure would hold its
  // arms at whatever angle the stopped phase left.
  const float swing = (6.0f + 32.0f * mc) * Clamp01(m / 0.1f);
  for (int s = 0; s < 2; ++s) {
    const float side = kSide[s];
    // An arm swings back while the leg on its side swings forward.
    const float a = swing * std::cos(kTwoPi * p) * (s == 0 ? 1.0f : -1.0f);
    o[kUpperArm[s]] += glm::vec3(a - 15.0f * c + 1.0f * (1.0f - mc) * breathe, 0.0f, side * (7.0f + 4.0f * run));
    o[kLowerArm[s]] += glm::vec3(-(8.0f + 8.0f * m + 70.0f * run) - 20.0f * c, 0.0f, 0.0f);
  }
}

// Hand over hand on the rungs, blending to bending over the top (ladderTop) and to getting on
// from the top (ladderEntry).
void Animator::LadderMotion(Pose& o) const {
  const float k = scale_;
  // Three weights that sum to 1: on the rungs, over the top, and getting on from the top. Each of
  // the latter two is reduced by up to half as the other rises, so with both inputs at 1 they
  // share the pose at 0.5 each and the rung pose has no part.
  const float a = std::max(0.0f, 1.0f - toTop_ - fromTop_);
  const float b = toTop_ * (1.0f - 0.5f * fromTop_), cF = fromTop_ * (1.0f - 0.5f * toTop_);
  const float n = std::max(1e-4f, a + b + cF);
  const float wa = a / n, wb = b / n, wc = cF / n;
  for (int s = 0; s < 2; ++s) {
    const float side = kSide[s];
    const float legS = 0.5f + 0.5f * std::sin(kTwoPi * (climbPhase_ + 0.5f * float(s)));
    // The index is flipped against legS, so each hand reaches up together with the opposite leg.
    const float armS = 0.5f + 0.5f * std::sin(kTwoPi * (climbPhase_ + 0.5f * float(1 - s)));
    // On the rungs: hands high and alternating, one knee up.
    glm::vec3 thigh(-(38.0f + 34.0f * legS), 0, 0), knee(62.0f + 44.0f * legS, 0, 0);
    glm::vec3 upper(-(140.0f + 28.0f * armS), 0, side * 8.0f), lower(-(20.0f + 35.0f * (1.0f - armS)), 0, 0);
    // Over the top: bent forward, stepping off.
    glm::vec3 thighB(s == 0 ? -55.0f : -20.0f, 0, 0), kneeB(s == 0 ? 80.0f : 30.0f, 0, 0);
    glm::vec3 upperB(-65.0f, 0, side * 12.0f), lowerB(-15.0f, 0, 0);
    // Onto the ladder from the top: crouched at the edge, looking down.
    glm::vec3 thighC(s == 0 ? -30.0f : -70.0f, 0, 0), kneeC(s == 0 ? 60.0f : 90.0f, 0, 0);
    glm::vec3 upperC(-80.0f, 0, side * 12.0f), lowerC(-10.0f, 0, 0);
    glm::vec3 th = thigh * wa + thighB * wb + thighC * wc, kn = knee * wa + kneeB * wb + kneeC * wc;
    o[kUpperLeg[s]] += th;
    o[kLowerLeg[s]] += kn;
    o[kFoot[s]] += glm::vec3(-(th.x + kn.x), 0, 0);
    o[kUpperArm[s]] += upper * wa + upperB * wb + upperC * wc;
    o[kLowerArm[s]] += lower * wa + lowerB * wb + lowerC * wc;
  }
  o[H::Spine] += glm::vec3(-4.0f * wa + 38.0f * wb + 30.0f * wc, 0, 0);
  o[H::Chest] += glm::vec3(14.0f * wb, 0, 0);
  o[H::Head] += glm::vec3(-14.0f * wa - 10.0f * wb + 28.0f * wc, 0, 0);
  o.rootOffset += glm::vec3(0.0f, -0.06f * k, 0.05f * k);
}

// ---- first-person arms ----------------------------------------------------------------------

void Animator::ArmsMotion(Pose& o, int climbPosture) const {
  const float k = scale_;
  const float m = std::min(std::abs(move_), 1.5f);
  const float mc = std::min(m, 1.0f);
  const float p = phase_;
  const float c = crouch_;
  // A table pose without a climb posture passes a negative index, which leaves the climbing arms
  // out altogether.
  const float wc = climbPosture >= 0 ? Smooth01(weight_[size_t(climbPosture)]) : 0.0f;
  const float bob = k * mc * (0.01f + 0.012f * Smooth(0.55f, 0.95f, m)) * (0.5f - 0.5f * std::cos(2.0f * kTwoPi * p));
  const float breathe = std::sin(kTwoPi * 0.25f * clock_);
  // Assigned, not added, like the arm angles below, so this motion must be the first thing written
  // to the pose. Walking sway and bob fade out as the climb weight rises; crouch and breathing
  // stay.
  o.rootOffset = glm::vec3(k * 0.012f * mc * std::sin(kTwoPi * p) * (1.0f - wc),
                           -bob * (1.0f - wc) - 0.03f * k * c + 0.05f * k * wc + 0.003f * k * breathe, 0.0f);
  const float edge = std::clamp(toTop_ + fromTop_, 0.0f, 1.0f);
  for (int s = 0; s < 2; ++s) {
    const float side = kSide[s];
    const float swing = 4.0f * mc * std::cos(kTwoPi * p) * (s == 0 ? 1.0f : -1.0f);
    const float armS = 0.5f + 0.5f * std::sin(kTwoPi * (climbPhase_ + 0.5f * float(1 - s)));
    glm::vec3 upper(swing + 6.0f * c, 0, 0), lower(0, 0, 0);
    glm::vec3 climbUpper(-(35.0f + 25.0f * armS) * (1.0f - edge) + 20.0f * edge, 0, side * 4.0f);
    glm::vec3 climbLower(-(10.0f + 20.0f * (1.0f - armS)) * (1.0f - edge), 0, 0);
    upper = upper * (1.0f - wc) + climbUpper * wc;
    lower = lower * (1.0f - wc) + climbLower * wc;
    o[kUpperArm[s]] = upper;
    o[kLowerArm[s]] = lower;
  }
}

// ---- four legs --------------------------------------------------------------------------------

void Animator::GaitMotion(Pose& o) const {
  const float k = scale_;
  const float t = clock_;
  const float g = std::abs(move_);
  // walk is full at 0.6, and run only then begins, reaching 1 at 4.0. At g = 2.3 walk is 1 and run
  // is 0.5. Walk stays at 1 during a run, so the two amplitudes add up to 36 degrees.
  const float walk = Clamp01(g / 0.6f), run = Clamp01((g - 0.6f) / 3.4f);
  const float wag = std::sin(kTwoPi * 1.6f * t);
  constexpr Q upper[4] = {Q::FrontLeftUpperLeg, Q::FrontRightUpperLeg, Q::HindLeftUpperLeg, Q::HindRightUpperLeg};
  constexpr Q lower[4] = {Q::FrontLeftLowerLeg, Q::FrontRightLowerLeg, Q::HindLeftLowerLeg, Q::HindRightLowerLeg};
  constexpr Q paw[4] = {Q::FrontLeftPaw, Q::FrontRightPaw, Q::HindLeftPaw, Q::HindRightPaw};
  // Trot at a walk (diagonal pairs together), bound at a run (front pair, then hind pair).
  constexpr float trot[4] = {0.0f, 0.5f, 0.5f, 0.0f};
  constexpr float bound[4] = {0.0f, 0.08f, 0.55f, 0.63f};
  const float amp = 16.0f * walk + 20.0f * run;
  const float p = phase_;
  for (int i = 0; i < 4; ++i) {
    // Slides each leg's place in the cycle from trot to bound as run rises. The front right leg
    // goes from 0.5 to 0.08 and sits at 0.29 when run is 0.5.
    const float lp = kTwoPi * (p + trot[i] + (bound[i] - trot[i]) * run);
    const float up = -amp * std::sin(lp);
    // The lower leg bends only while the cosine is positive, which is when the upper leg's pitch
    // is falling and the leg swings forward. It is straight again for the push back.
    const float bend = (12.0f * walk + 25.0f * run) * std::max(0.0f, std::cos(lp));
    o[upper[i]] += glm::vec3(up, 0, 0);
    o[lower[i]] += glm::vec3(bend, 0, 0);
    o[paw[i]] += glm::vec3(-(up + bend), 0, 0);
  }
  const float breathe = std::sin(kTwoPi * 0.4f * t);
  // The dip vanishes with walk and run, so a standing animal keeps only its breathing.
  o.rootOffset += glm::vec3(0.0f, -0.015f * k * (walk + run) * (0.5f - 0.5f * std::cos(2.0f * kTwoPi * p)) +
                                     0.003f * k * breathe,
                            0.0f);
  o[Q::Body] += glm::vec3(5.0f * run * std::sin(kTwoPi * p), 0, 2.0f * walk * std::sin(kTwoPi * p));
  o[Q::Neck] += glm::vec3(-5.0f * run + 3.0f * walk * std::sin(2.0f * kTwoPi * p), 10.0f * turn_, 0);
  o[Q::Head] += glm::vec3(4.0f * run, 12.0f * turn_, 0);
  o[Q::Tail] += glm::vec3(15.0f * run, 14.0f * wag * (1.0f - 0.5f * run), 0);
}

}  // namespace hw
