#include "macos/app_bundle.hpp"

#include "macos/app.hpp"

namespace zimbrel::macos::actions {

const char* bundle_id(App app) {
  const AppBundle ids = app_bundle(app);
  // The newer identifier when that version is installed, else the older one.
  if (ids.older == nullptr || is_app_installed(ids.newer)) return ids.newer;
  return ids.older;
}

}  // namespace zimbrel::macos::actions
