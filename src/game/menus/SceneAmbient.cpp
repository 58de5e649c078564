/*
 * Copies one object's authored light and fog into the global render settings as the object is
 * created. Apply can also be called by name to write the authored values again, which overwrites
 * any tint made since.
 */
#include "game/menus/SceneAmbient.h"

#include "engine/render/RenderSettings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Registry.h"
#include "engine/scene/Scene.h"

HW_COMPONENT(SceneAmbient) {
  t.Field("trilight", &SceneAmbient::trilight)
      .Field("skyColor", &SceneAmbient::skyColor)
      .Field("equatorColor", &SceneAmbient::equatorColor)
      .Field("groundColor", &SceneAmbient::groundColor)
      .Field("intensity", &SceneAmbient::intensity)
      .Field("fog", &SceneAmbient::fog)
      .Field("fogColor", &SceneAmbient::fogColor)
      .Field("fogStart", &SceneAmbient::fogStart)
      .Field("fogEnd", &SceneAmbient::fogEnd)
      .Method("Apply", &SceneAmbient::Apply);
}

void SceneAmbient::Apply() {
  using hw::RenderSettings;
  RenderSettings::ambientMode = trilight ? hw::AmbientMode::Trilight : hw::AmbientMode::Flat;
  // Flat and sky colours both take skyColor, so either mode finds its colour set; the vec3
  // conversion drops the alpha.
  RenderSettings::ambientColor = glm::vec3(skyColor);
  RenderSettings::ambientSkyColor = glm::vec3(skyColor);
  RenderSettings::ambientEquatorColor = glm::vec3(equatorColor);
  RenderSettings::ambientGroundColor = glm::vec3(groundColor);
  RenderSettings::ambientIntensity = intensity;
  RenderSettings::fogEnabled = fog;
  // Linear fog grows evenly between the two distances: with 40 and 190, a point at 115 is half
  // fogged.
  RenderSettings::fogMode = hw::FogMode::Linear;
  RenderSettings::fogColor = glm::vec3(fogColor);
  RenderSettings::fogStart = fogStart;
  RenderSettings::fogEnd = fogEnd;
}

void SceneAmbient::OnCreate() {
  Apply();  // the settings are Statics: they go back when the scene unloads
}
