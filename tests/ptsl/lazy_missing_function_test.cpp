// The daemon's side of the C interface (ptsl/lazy.cpp, built here to load the library
// PTSL_LIBRARY names, one without ptsl_free): a library that lacks one of the two functions
// is not used. The try says which function is missing, the library is closed again rather
// than left open for the life of the process, and a request fails as a transport failure would.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "ptsl.h"
#include "support/stderr_capture.hpp"

namespace zimbrel::test {
namespace {

TEST(PtslLazyLoad, ALibraryWithoutOneOfTheFunctionsIsNamedAndClosed) {
  StderrCapture err;
  const std::string body = "{}";
  size_t len = 99;
  int32_t is_error = 0;
  EXPECT_EQ(ptsl_send(38, reinterpret_cast<const uint8_t*>(body.data()), body.size(), &len, &is_error), nullptr);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(is_error, 1);

  const std::string said = err.text();
  const std::string line = "ptsl: cannot load " PTSL_LIBRARY ": ";
  EXPECT_EQ(said.rfind(line, 0), 0u) << said;
  EXPECT_NE(said.find("ptsl_free"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;  // one line
  EXPECT_EQ(::dlopen(PTSL_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library was left open";
}

}  // namespace
}  // namespace zimbrel::test
