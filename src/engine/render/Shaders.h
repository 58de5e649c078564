/*
 * Holds the GLSL text of four programs: the lit surfaces, a depth-only pass, world-space sprites
 * and lines, and the 2D list. The C++ side finds uniforms by their names as strings, so a rename
 * here must be made there too; GL reports an unknown name as -1 and silently ignores values set
 * through it. Attribute locations are fixed in the text and differ between programs (location 1 is
 * a normal for lit meshes, a uv for sprites), so each vertex layout must match its own shader.
 * kMaxLights also sizes the renderer's light arrays and must not fall below the largest LIGHTS
 * value compiled.
 */
#pragma once
// Private to the render module: the GLSL sources, one text for desktop GL 3.3 and GLES 3.0.
// The compiler puts the API's #version line and precisions in front (ShaderPreamble).
namespace hw::render::shaders {

// Lights shaded per draw: the renderer picks each draw's nearest few.
inline constexpr int kMaxLights = 4;

// Works in world space: the fragment stage needs vWorld for the distance to lights and to the
// camera for fog. Normals have a matrix of their own, because uneven scaling through uModel would
// tilt them off the surface. vShadow is passed on undivided; the fragment stage divides by w and
// maps -1..1 to 0..1, so 0.5 becomes 0.75 in the shadow map.
inline constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;  // white unless the mesh has colours of its own
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uShadowVP;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vShadow;
out vec4 vColor;
invariant gl_Position;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = uNormalMat * aNormal;
  vUV = aUV;
  vColor = aColor;
  vShadow = uShadowVP * w;
  gl_Position = uViewProj * w;
}
)";

// Compiled in variants (the software driver runs both sides of a branch, so what a draw does
// not use is left out rather than skipped): LIGHTS lights (0, 2 or 4), SHADOWS, FOG (0 none,
// 1 linear, 2 exponential, 3 exponential squared), TEX.
// The renderer puts the defines in front.
inline constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vShadow;
in vec4 vColor;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform sampler2D uTex;
uniform vec2 uTexScale;
uniform bool uUnlit;
uniform vec3 uAmbSky;
uniform vec3 uAmbEquator;
uniform vec3 uAmbGround;
uniform vec3 uSunDir;    // the way the sunlight travels
uniform vec3 uSunColor;  // colour times intensity; black without a sun
uniform sampler2DShadow uShadowMap;
#if LIGHTS > 0
uniform vec4 uLightPosRange[LIGHTS];  // position, 1 / range squared
uniform vec3 uLightColor[LIGHTS];     // colour times intensity
uniform vec4 uLightDirCos[LIGHTS];    // the cone: the spot's back direction and offset, scaled
                                      // to its soft edge; (0, 0, 0, 1) for a point light
#endif
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec3 uFogParams;  // start, end, density
out vec4 oColor;

float SunShadow(vec3 n) {
#if SHADOWS
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  float bias = 0.0015 + 0.003 * (1.0 - max(dot(n, -uSunDir), 0.0));
  // One filtered tap (a 2x2 comparison, blended): the software driver pays for every tap.
  float lit = texture(uShadowMap, vec3(p.xy, p.z - bias));
  // Outside the map is in the sun.
  bool outside = p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0;
  return outside ? 1.0 : lit;
#else
  return 1.0;
#endif
}

void main() {
  vec4 base = uColor * vColor;
#if TEX
  base *= texture(uTex, vUV * uTexScale);
#endif
  vec3 col = base.rgb;
  if (!uUnlit) {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 amb = n.y >= 0.0 ? mix(uAmbEquator, uAmbSky, n.y) : mix(uAmbEquator, uAmbGround, -n.y);
    vec3 light = amb + uSunColor * max(dot(n, -uSunDir), 0.0) * SunShadow(n);
#if LIGHTS > 0
    // Every light takes the same straight-line math, a spot's cone included: the driver
    // would pay for both sides of a branch. The falloff needs the squared distance only.
    for (int i = 0; i < LIGHTS; ++i) {
      vec3 d = uLightPosRange[i].xyz - vWorld;
      float d2 = dot(d, d);
      float inv = inversesqrt(max(d2, 1e-8));
      float x2 = min(d2 * uLightPosRange[i].w, 1.0);
      float fall = 1.0 - x2;
      float att = fall * fall / (1.0 + 4.0 * x2);
      float t = clamp(dot(d, uLightDirCos[i].xyz) * inv + uLightDirCos[i].w, 0.0, 1.0);
      att *= t * t * (3.0 - 2.0 * t);
      light += uLightColor[i] * (max(dot(n, d), 0.0) * inv * att);
    }
#endif
    col *= light;
  }
  col += uEmission;
#if FOG
  float dist = length(vWorld - uCamPos);
#if FOG == 1
  float f = clamp((uFogParams.y - dist) / max(uFogParams.y - uFogParams.x, 1e-4), 0.0, 1.0);
#elif FOG == 2
  float f = exp(-uFogParams.z * dist);
#else
  float f = exp(-(uFogParams.z * dist) * (uFogParams.z * dist));
#endif
  col = mix(uFogColor, col, f);
#endif
  oColor = vec4(col, base.a);
}
)";

// The position is computed in the same two steps as in kLitVertex, and must stay so: invariant
// promises equal results only for the same expressions on the same inputs. Multiplying the
// matrices together first could round differently, and lit pixels that land slightly behind the
// stored depth would fail the LEQUAL test and leave holes.
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
invariant gl_Position;  // the same depth as the lit pass, which draws over it with LEQUAL
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  gl_Position = uViewProj * w;
}
)";

// Depth is written by the rasteriser without any output here. The empty main is still needed,
// since GLES 3.0 does not link a program that lacks a fragment shader.
inline constexpr const char* kDepthFragment = R"(
void main() {}
)";

// Particles and debug lines: world-space points with a colour and uv.
inline constexpr const char* kSpriteVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vUV = aUV;
  vColor = aColor;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The fog mode is a uniform here rather than a compiled variant, but its numbers mean the same as
// FOG in kLitFragment and must change together with them. Linear fog from 10 to 50 at distance 20
// gives (50 - 20) / 40, so alpha is scaled by 0.75. The 1e-4 floor avoids a division by zero when
// start and end are equal. With uUseTex off, the vertex colour is used alone.
inline constexpr const char* kSpriteFragment = R"(
in vec2 vUV;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTex;
uniform bool uUseTex;
uniform vec3 uCamPos;
uniform int uFogMode;
uniform vec3 uFogParams;
out vec4 oColor;
void main() {
  vec4 c = vColor;
  if (uUseTex) c *= texture(uTex, vUV);
  if (uFogMode != 0) {
    // Sprites fade into the fog rather than take its colour, so additive ones stay right.
    float dist = length(vWorld - uCamPos);
    float f;
    if (uFogMode == 1) f = clamp((uFogParams.y - dist) / max(uFogParams.y - uFogParams.x, 1e-4), 0.0, 1.0);
    else if (uFogMode == 2) f = exp(-uFogParams.z * dist);
    else f = exp(-(uFogParams.z * dist) * (uFogParams.z * dist));
    c.a *= f;
  }
  oColor = c;
}
)";

// Takes pixels with the origin at the top left and turns y over for GL. On a 1280 by 720 screen,
// the point (320, 540) becomes (-0.5, -0.5), and (0, 0) becomes (-1, 1). Neither part of uScreen
// may be zero, as both are divisors. uFlipV is for textures whose first row is the bottom one, as
// in an image GL has rendered itself.
inline constexpr const char* k2DVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
uniform bool uFlipV;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = uFlipV ? vec2(aUV.x, 1.0 - aUV.y) : aUV;
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// There is no switch to turn the texture off as the sprites have, so a plain coloured shape must
// sample a white texel to keep its colour.
inline constexpr const char* k2DFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = vColor * texture(uTex, vUV); }
)";

}  // namespace hw::render::shaders
