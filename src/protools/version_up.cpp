/*
 * Versions up a Pro Tools session. next_version_name builds the new stem by splitting at "_" and
 * either incrementing a number or appending "01", with an optional tag. version_up saves the
 * session, reads its path, and splits the path into folder, file and stem. It then saves under the
 * new name in the same folder, creates "zOLD" there, and moves the old file in with a rename that
 * never replaces. Each step is done in order and stops at the first failure.
 */
#include "protools/version_up.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "base/log.hpp"
#include "base/os/rename_no_replace.hpp"
#include "protools/join.hpp"
#include "ptsl/exchange.hpp"
#include "ptsl/operations.hpp"

namespace zimbrel::protools::protools {

namespace {

// The most digits a version number is written with.
constexpr std::size_t max_number_digits = 16;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of a run of decimal digits, plus one, written with at least two digits.
Result<std::string> successor(std::string_view digits) {
  // Digits are trusted; callers pass only runs checked with is_digit. Worked examples: "7" gives
  // "08", "09" gives "10", and "009" gives "10", so leading zeros beyond two digits are not kept.
  std::uint64_t value = 0;
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    // This tests before multiplying, so value*10+d can never wrap past UINT64_MAX.
    if (value > (UINT64_MAX - d) / 10) return fail(Error::Overflow);
    value = value * 10 + d;
  }
  if (value == UINT64_MAX) return fail(Error::Overflow);
  std::string text = fmt::format("{:02}", value + 1);
  // The length limit is checked after formatting because the increment can add a digit.
  if (text.size() > max_number_digits) return fail(Error::NoSpaceLeft);
  return text;
}

// A "zOLD" that is a symbolic link to nothing cannot become a folder, and the error alone does
// not say why (the name is taken, yet no folder is there to see): say it.
void report_dangling_link(const std::string& old_dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Only a zOLD that is itself a link and whose target is missing gets reported. fs::exists
  // follows the link.
  if (!fs::is_symlink(fs::symlink_status(old_dir, ec)) || fs::exists(old_dir, ec)) return;
  const fs::path target = fs::read_symlink(old_dir, ec);
  if (ec) return;
  log::print("version up: {} is a link to {}, which does not exist\n", old_dir, target.string());
}

// The result always has at least one part. An empty text gives one empty part, and "a__b" gives
// "a", "", "b".
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

Result<std::string> next_version_name(std::string_view stem, const std::optional<std::string>& tag) {
  std::vector<std::string> parts = split(stem, '_');
  auto add_number_and_tag = [&] {
    parts.emplace_back("01");
    if (tag) parts.push_back(*tag);
  };
  // Traces, with tag T: "Mix_03_final" becomes "Mix_04_T". "Mix_12" becomes "Mix_13_T".
  // "Mix_final" and "Mix" become "Mix_final_01_T" and "Mix_01_T".
  if (parts.size() >= 2) {
    std::string& second_last = parts[parts.size() - 2];
    std::size_t run = 0;
    while (run < second_last.size() && is_digit(second_last[run])) ++run;
    std::string& last = parts.back();
    if (run > 0) {
      // Only the leading digit run is incremented, and its result replaces the whole
      // second-to-last part.
      auto next = successor(std::string_view(second_last).substr(0, run));
      if (!next) return std::unexpected<Error>(next.error());
      second_last = std::move(*next);
      if (tag) last = *tag;
    } else if (!last.empty() && std::ranges::all_of(last, is_digit)) {
      auto next = successor(last);
      if (!next) return std::unexpected<Error>(next.error());
      last = std::move(*next);
      if (tag) parts.push_back(*tag);
    } else {
      add_number_and_tag();
    }
  } else {
    add_number_and_tag();
  }
  return join("_", parts);
}

Status version_up(const VersionUp& command) {
  // The two-character view puts NUL into the searched set; a plain "/\0" literal would end at the
  // NUL and test only "/".
  if (command.tag && command.tag->find_first_of(std::string_view("/\0", 2)) != std::string::npos)
    return fail(Error::InvalidArgument);
  // The first save makes the file that later moves to zOLD hold the session as it is now.
  if (auto saved = ptsl::sendTyped(ptsl::Command::save_session); !saved) return saved;
  auto session = ptsl::get_session_path();
  if (!session) return std::unexpected<Error>(session.error());
  // A reply without a path becomes "" and fails the absolute-path check below.
  const std::string path = session->path.value_or("");

  // The folder D (empty for the root), the file F and its name S without the extension.
  const auto slash = path.rfind('/');
  // A leading "/" guarantees rfind finds a slash. NUL is rejected because the path is later passed
  // as a C string to rename. Example: "/a/b.ptx" gives slash 2, dir "/a" and file "b.ptx";
  // "/b.ptx" gives dir "" for the root.
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos || slash + 1 == path.size())
    return fail(Error::InvalidArgument);
  const std::string dir = path.substr(0, slash);
  const std::string file = path.substr(slash + 1);
  if (file == "." || file == "..") return fail(Error::InvalidArgument);
  const auto dot = file.rfind('.');
  // A name with no dot, or only a leading one such as ".ptx", keeps the whole name as its stem.
  // "Mix_03.ptx" gives "Mix_03".
  const std::string stem = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);

  auto name = next_version_name(stem, command.tag);
  if (!name) return std::unexpected<Error>(name.error());
  // The location gets a trailing "/", so for the root it becomes "/".
  if (auto saved = ptsl::save_session_as({.session_name = *name, .session_location = dir + "/"}); !saved) return saved;

  const std::string old_dir = dir + "/zOLD";
  std::error_code ec;
  // An existing zOLD directory is fine; a zOLD that is a file or a dangling link sets ec.
  std::filesystem::create_directories(old_dir, ec);
  if (ec) {
    report_dangling_link(old_dir);
    return fail(error_from_errno(ec.value()));
  }
  const std::string to = old_dir + "/" + file;
  // Failures from here on leave the new session saved and the old file in place.
  if (const int err = base::os::rename_no_replace(AT_FDCWD, path.c_str(), AT_FDCWD, to.c_str()); err != 0) {
    return fail(error_from_errno(err));
  }
  return {};
}

}  // namespace zimbrel::protools::protools
