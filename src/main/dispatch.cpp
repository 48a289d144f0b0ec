#include "main/dispatch.hpp"

#include <variant>

namespace zimbrel::main {

Status dispatch(const hotkeys::Command& command, std::pmr::memory_resource& allocator) {
  (void)allocator;
  return std::visit(
      [](const auto&) -> Status { return fail(Error::Unsupported); }, command.value);
}

}  // namespace zimbrel::main
