// The sky pass: one full-screen triangle at the far plane, shaded from SkyDome, for a clearing
// camera. It runs after the opaque pass and before the blended one, tests depth and writes
// none, so only the pixels the scene left empty pay for its shading.
#include "engine/render/RendererInternal.h"
#include "engine/render/SkyDome.h"

namespace hw {

namespace {

// Needs no vertex buffer, as each corner comes from gl_VertexID: for 1, the bits give (2, 0),
// which scales to (3, -1). Writing z equal to w puts the triangle exactly on the far plane.
const char* kSkyVertex = R"(
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
out vec3 vRay;
void main() {
  // Three corners that cover the screen: (-1,-1), (3,-1), (-1,3). Points of the far plane are
  // affine in the screen's x and y, so the view ray is worked out here, not per pixel.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
  vRay = far.xyz / far.w - uCamPos;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Colour depends only on the ray's direction, so stars stay put as the camera moves. The square
// root brings the zenith colour in quickly: at a height of 0.25 the mix is already half. Below the
// horizon, the ground colour is complete at -1/6. Sun and moon are added on top, faded out across
// the horizon by `above`, and the sum is capped at 1.
const char* kSkyFragment = R"(
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uMoonDir;
uniform vec3 uMoonColor;
uniform vec3 uShape;  // cos of the sun's radius, cos of the moon's radius, stars 0..1
out vec4 oColor;

float Hash(vec3 p) {
  p = fract(p * 0.3183099 + vec3(0.1, 0.2, 0.3));
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

void main() {
  vec3 d = normalize(vRay);
  float h = d.y;
  vec3 c = h >= 0.0 ? mix(uHorizon, uZenith, sqrt(clamp(h, 0.0, 1.0)))
                    : mix(uHorizon, uGround, clamp(-h * 6.0, 0.0, 1.0));
  float above = smoothstep(-0.02, 0.02, h);
  if (uShape.z > 0.0 && h > 0.0) {
    // A star in a few of the cells the view ray passes through, fading towards the horizon.
    vec3 p = d * 160.0;
    float r = Hash(floor(p));
    if (r > 0.985) {
      float star = smoothstep(0.4, 0.05, length(fract(p) - 0.5));
      c += vec3(0.85, 0.9, 1.0) * star * uShape.z * smoothstep(0.0, 0.2, h) * (0.45 + 0.55 * fract(r * 73.0));
    }
  }
  float s = max(dot(d, uSunDir), 0.0);
  float disc = smoothstep(uShape.x - 0.00005, uShape.x + 0.00005, s);
  c += uSunColor * (disc * 3.0 + pow(s, 300.0) * 0.8 + pow(s, 12.0) * 0.18) * above;
  float m = dot(d, uMoonDir);
  c += uMoonColor * smoothstep(uShape.y - 0.00005, uShape.y + 0.00005, m) * above;
  oColor = vec4(min(c, vec3(1.0)), 1.0);
}
)";

}  // namespace

// Builds its program on the first call with the sky enabled, then reuses it. The scissor rectangle
// is set here but the scissor test is not switched on, so limiting the sky to the openings relies
// on the caller having enabled it.
void Renderer::Impl::DrawSky(const Camera& cam, const glm::ivec4& viewport) {
  if (!SkyDome::enabled) return;
  SkyPassGL& P = skyPass;
  if (!P.prog) {
    // Without this flag a failed build would be tried and logged again on every call.
    if (P.failed) return;
    std::string err;
    P.prog = render_detail::Link(kSkyVertex, kSkyFragment, err);
    if (!P.prog) {
      P.failed = true;  // said once; the camera keeps its background colour
      LogError("Renderer: the sky's shaders did not build: " + err);
      return;
    }
    auto u = [&P](const char* n) { return glGetUniformLocation(P.prog, n); };
    P.invViewProj = u("uInvViewProj");
    P.camPos = u("uCamPos");
    P.zenith = u("uZenith");
    P.horizon = u("uHorizon");
    P.ground = u("uGround");
    P.sunDir = u("uSunDir");
    P.sunColor = u("uSunColor");
    P.moonDir = u("uMoonDir");
    P.moonColor = u("uMoonColor");
    P.shape = u("uShape");
    // Holds no attributes, but a core profile context refuses to draw without a vertex array
    // bound.
    glGenVertexArrays(1, &P.vao);
  }
  const glm::mat4 inv = glm::inverse(cam.ViewProjectionMatrix());
  const glm::vec3 camPos = cam.transform->Position();
  // A zero-length direction would divide to NaN and spoil every pixel. Straight down is a harmless
  // substitute, since the shader hides discs below the horizon.
  auto unit = [](glm::vec3 v) {
    float l = glm::length(v);
    return l > 1e-6f ? v / l : glm::vec3(0, -1, 0);
  };
  const glm::vec3 sunDir = unit(SkyDome::sunDirection), moonDir = unit(SkyDome::moonDirection);
  // Radii are in degrees. Their cosines are taken once here, so the shader can compare them
  // directly with a dot product; a wider disc means a smaller cosine, about 0.985 at the 10 degree
  // limit.
  const glm::vec3 shape(std::cos(glm::radians(std::clamp(SkyDome::sunRadius.Get(), 0.05f, 10.0f))),
                        std::cos(glm::radians(std::clamp(SkyDome::moonRadius.Get(), 0.05f, 10.0f))),
                        std::clamp(SkyDome::stars.Get(), 0.0f, 1.0f));
  glUseProgram(P.prog);
  glUniformMatrix4fv(P.invViewProj, 1, GL_FALSE, glm::value_ptr(inv));
  glUniform3fv(P.camPos, 1, glm::value_ptr(camPos));
  glUniform3fv(P.zenith, 1, glm::value_ptr(SkyDome::zenithColor.Get()));
  glUniform3fv(P.horizon, 1, glm::value_ptr(SkyDome::horizonColor.Get()));
  glUniform3fv(P.ground, 1, glm::value_ptr(SkyDome::groundColor.Get()));
  glUniform3fv(P.sunDir, 1, glm::value_ptr(sunDir));
  glUniform3fv(P.sunColor, 1, glm::value_ptr(SkyDome::sunColor.Get()));
  glUniform3fv(P.moonDir, 1, glm::value_ptr(moonDir));
  glUniform3fv(P.moonColor, 1, glm::value_ptr(SkyDome::moonColor.Get()));
  glUniform3fv(P.shape, 1, glm::value_ptr(shape));
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);  // the cleared depth is the far plane, where the triangle lies
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // From a room, only the rectangle its openings show the outside through.
  const glm::vec4 seen = glm::clamp(regionRect[size_t(OutsideRegion())], glm::vec4(-1.0f), glm::vec4(1.0f));
  // From -1..1 to pixels, rounded outwards so no partly covered edge pixel is lost. In an 800
  // pixel wide viewport at 0, -0.5 to 0.5 becomes 200 to 600.
  const GLint x0 = viewport.x + GLint(std::floor((seen.x * 0.5f + 0.5f) * float(viewport.z)));
  const GLint y0 = viewport.y + GLint(std::floor((seen.y * 0.5f + 0.5f) * float(viewport.w)));
  const GLint x1 = viewport.x + GLint(std::ceil((seen.z * 0.5f + 0.5f) * float(viewport.z)));
  const GLint y1 = viewport.y + GLint(std::ceil((seen.w * 0.5f + 0.5f) * float(viewport.w)));
  // An inverted rectangle becomes an empty one, because glScissor rejects negative sizes.
  glScissor(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
  glBindVertexArray(P.vao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // Back to the whole viewport, or later passes would stay cut to the openings.
  glScissor(viewport.x, viewport.y, viewport.z, viewport.w);
  ++stats->drawCalls;
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  // The lit pass's state for what follows; its program is set again on its next draw.
  glEnable(GL_CULL_FACE);
  // These remember what was last bound, which this pass has changed; left alone, the next draw
  // could skip setting its own program.
  lit = nullptr;
  currentMaterial = nullptr;
}

// Needs the GL context that made these objects to be current. Resetting the whole struct also
// clears `failed`, so a later DrawSky builds everything afresh.
void Renderer::Impl::ReleaseSky() {
  if (skyPass.prog) glDeleteProgram(skyPass.prog);
  if (skyPass.vao) glDeleteVertexArrays(1, &skyPass.vao);
  skyPass = {};
}

}  // namespace hw
