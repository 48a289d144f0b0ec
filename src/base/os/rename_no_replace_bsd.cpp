#include "base/os/rename_no_replace.hpp"

namespace zimbrel::base::os {

int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to) {
  return portable::rename_no_replace(from_dir, from, to_dir, to);
}

}  // namespace zimbrel::base::os
