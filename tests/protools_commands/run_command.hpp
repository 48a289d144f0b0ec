#pragma once
// Pro Tools commands run in this process through the interpreter, given in their JSON form,
// and the journal lines a test looks at.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/arena.hpp"
#include "config/json.hpp"
#include "main/dispatch.hpp"

namespace zimbrel::test {

using Lines = std::vector<std::string>;

// Runs one command given in its JSON form; the command's own result.
inline Status run(std::string_view json) {
  auto command = config::json::read_command(json, config::request_policy);
  EXPECT_TRUE(command) << json;
  if (!command) return fail(command.error());
  return main::dispatch(*command, base::arena());
}

// The journal lines that start with one of the prefixes, in order.
inline Lines only(const Lines& lines, std::initializer_list<std::string_view> prefixes) {
  Lines out;
  for (const auto& l : lines)
    for (auto p : prefixes)
      if (l.starts_with(p)) out.push_back(l);
  return out;
}

}  // namespace zimbrel::test
