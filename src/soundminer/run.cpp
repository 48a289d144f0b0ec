#include "soundminer/run.hpp"

namespace zimbrel::soundminer::soundminer {

Status run(const Commands&) { return fail(Error::Unsupported); }

}  // namespace zimbrel::soundminer::soundminer
