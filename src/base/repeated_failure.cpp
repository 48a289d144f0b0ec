/*
 * Both entry points hand the failure to the log's writer thread and differ only in the warning
 * flag.
 */
#include "base/repeated_failure.hpp"

#include "base/log_writer.hpp"

namespace zimbrel::log {

void repeated_failure(std::string_view prefix, Error e, std::string_view preface) noexcept {
  writer::failed(prefix, e, false, preface);
}

void repeated_warning(std::string_view prefix, Error e) noexcept { writer::failed(prefix, e, true, {}); }

}  // namespace zimbrel::log
