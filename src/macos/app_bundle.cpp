#include "macos/app_bundle.hpp"

#include "macos/app.hpp"

namespace zimbrel::macos::actions {

namespace {
// The newer identifier when that version is installed, else the older one.
const char* newer_if_installed(const char* newer, const char* older) {
  return is_app_installed(newer) ? newer : older;
}
}  // namespace

const char* bundle_id(App app) {
  switch (app) {
    case App::Protools: return "com.avid.ProTools";
    case App::Reaper: return "com.cockos.reaper";
    case App::Soundminer: return newer_if_installed("com.soundminer.v7", "com.soundminer.v6");
    case App::Rx: return newer_if_installed("com.izotope.RX11", "com.izotope.RX10");
    case App::Sorvane: return "com.tamberlin.sorvane";
    case App::Matchbox: return "com.thecargocult.matchbox";
    case App::Envy: return "com.thecargocult.envyeditor";
    case App::Spectralayers: return newer_if_installed("com.Steinberg.SpectraLayers13", "com.Steinberg.SpectraLayers12");
    case App::None: return "";
  }
  return "";
}

}  // namespace zimbrel::macos::actions
