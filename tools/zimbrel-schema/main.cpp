// Prints the command schema, one line.
#include <cstdio>

#include "config/schema.hpp"

int main() {
  const auto text = zimbrel::config::schema();
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
