#include "ucs/run.hpp"

namespace zimbrel::ucs::ucs {

Status run(const Command&) { return fail(Error::Unsupported); }

}  // namespace zimbrel::ucs::ucs
