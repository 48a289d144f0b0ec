#pragma once
// Which Soundminer the commands address: version 7 when it is installed, else version 6
// (installed or not). Asked again at every use, never cached.
#include <string_view>

namespace zimbrel::soundminer::soundminer {

struct Version {
  char digit;             // '7' or '6'
  const char* bundle_id;  // "com.soundminer.v7" or "com.soundminer.v6", NUL-terminated
};

Version installed_version();

}  // namespace zimbrel::soundminer::soundminer
