#include "protools/run.hpp"

namespace zimbrel::protools::protools {

Status run(const Commands&) { return fail(Error::Unsupported); }

}  // namespace zimbrel::protools::protools
