/*
 * Picks version 7 when its bundle is installed, and otherwise version 6 without checking it.
 */
#include "soundminer/version.hpp"

#include "macos/app.hpp"

namespace zimbrel::soundminer::soundminer {

Version installed_version() {
  if (macos::is_app_installed("com.soundminer.v7")) return {'7', "com.soundminer.v7"};
  return {'6', "com.soundminer.v6"};
}

}  // namespace zimbrel::soundminer::soundminer
