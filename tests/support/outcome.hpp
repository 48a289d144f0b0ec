#pragma once
// A call's result as one comparable text, so that a table of cases can hold what each call
// should give: "ok", or "error." and the error's name.
#include <string>

#include "base/error.hpp"

namespace zimbrel::test {

inline std::string error_text(Error e) { return "error." + std::string(error_name(e)); }

template <class T>
std::string outcome(const Result<T>& r) {
  return r ? "ok" : error_text(r.error());
}

}  // namespace zimbrel::test
