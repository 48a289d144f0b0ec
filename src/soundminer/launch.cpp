/*
 * Switches Soundminer to a preference profile by relinking its preference files while it is not
 * running. launch checks that the support folder and the profile's three files are there, asks
 * Soundminer to quit and polls until it has gone, and turns each preference into a symbolic link
 * through link_preference, which hands anything that is not a link to move_aside. It then swaps
 * the facility-links file with a no-replace rename and relaunches Soundminer. The folder is opened
 * once, and every later change is made relative to that descriptor.
 */
#include "soundminer/launch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "base/log.hpp"
#include "base/os/rename_no_replace.hpp"
#include "base/path.hpp"
#include "base/unique_fd.hpp"
#include "config/file_io.hpp"
#include "config/paths.hpp"
#include "macos/app.hpp"
#include "platform/platform.hpp"
#include "soundminer/version.hpp"

namespace zimbrel::soundminer::soundminer {

namespace {

// Waits until no Soundminer of that identifier runs.
bool wait_until_quit(const char* bundle_id) {
  auto& clock = platform::get().clock;
  // With quit_timeout_ms at 10000 and 20 ms sleeps, the pid is checked about 500 times before
  // giving up.
  const std::int64_t end = clock.now_ms() + quit_timeout_ms;
  while (macos::get_pid_for_bundle_id(bundle_id) != -1) {
    if (clock.now_ms() >= end) return false;
    clock.sleep_ms(20);
  }
  return true;
}

// Moves the entry aside under the first free name "<name>.moved-aside[-N]".
Status move_aside(int dir, const std::string& name) {
  // Tries at most 100 names, for example prefs.xml.moved-aside, then prefs.xml.moved-aside-2 and
  // so on up to -100. Only EEXIST moves on to the next name.
  for (int n = 1; n <= 100; ++n) {
    std::string aside = name + ".moved-aside";
    if (n > 1) aside += "-" + std::to_string(n);
    const int err = base::os::rename_no_replace(dir, name.c_str(), dir, aside.c_str());
    if (err == 0) {
      log::print("soundminer launch: {} moved aside to {}\n", name, aside);
      return {};
    }
    if (err != EEXIST) return fail(error_from_errno(err));
  }
  return fail(Error::PathAlreadyExists);
}

// Makes `name` a symbolic link to `target`: a link there is replaced, anything else moved aside.
Status link_preference(int dir, const std::string& name, const std::string& target) {
  struct stat st {};
  // AT_SYMLINK_NOFOLLOW inspects the link itself, so an existing link is removed rather than
  // followed; an ENOENT from unlinkat means the entry is already gone, which is accepted.
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(st.st_mode)) {
      if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) return fail(error_from_errno(errno));
    } else if (auto moved = move_aside(dir, name); !moved) {
      return moved;
    }
  } else if (errno != ENOENT) {
    return fail(error_from_errno(errno));
  }
  if (::symlinkat(target.c_str(), dir, name.c_str()) != 0) return fail(error_from_errno(errno));
  return {};
}

// The failure `e` of a file or folder the profile needs; a missing one is named, since the
// command's failure line names only the error.
Status needed(const std::string& path, Error e) {
  if (e == Error::FileNotFound) log::print("soundminer launch: missing {}\n", path);
  return fail(e);
}

}  // namespace

std::string_view profile_name(LaunchProfile profile) {
  switch (profile) {
    case LaunchProfile::Ambrisk: return "Ambrisk";
    case LaunchProfile::Quorrel: return "Quorrel";
    case LaunchProfile::Velt: return "Velt";
  }
  return "";
}

Status launch(LaunchProfile profile) {
  const Version sm = installed_version();
  const std::string folder =
      base::join_path({config::home_dir(), std::string("Library/Application Support/SoundminerV") + sm.digit});
  const std::string profile_dir = base::join_path({folder, "Preferences", profile_name(profile)});
  const std::array<std::string, 3> files{std::string("v") + sm.digit + "Prefs.xml", "facilityprefs.xml",
                                         "_categorylist.csv"};

  base::UniqueFd dir;
  if (auto opened = config::file_io::open_dir(folder, dir); !opened) return needed(folder, opened.error());
  for (const auto& name : files) {
    struct stat st {};
    const std::string path = base::join_path({profile_dir, name});
    // All three files are checked before Soundminer is asked to quit, so a missing one leaves it
    // running.
    if (::stat(path.c_str(), &st) != 0) return needed(path, error_from_errno(errno));
  }

  macos::quit_app(sm.bundle_id);
  if (!wait_until_quit(sm.bundle_id)) return fail(Error::Timeout);

  for (const auto& name : files) {
    if (auto st = link_preference(dir.get(), name, base::join_path({profile_dir, name})); !st) return st;
  }

  const bool ambrisk = profile == LaunchProfile::Ambrisk;
  const char* from = ambrisk ? "ambrisk_facilitylinks.txt" : "facilitylinks.txt";
  const char* to = ambrisk ? "facilitylinks.txt" : "ambrisk_facilitylinks.txt";
  // Only EEXIST gets a line; any other outcome of the rename, such as a missing source, passes
  // without one.
  if (base::os::rename_no_replace(dir.get(), from, dir.get(), to) == EEXIST) {
    log::print("soundminer launch: {} not renamed: {} is there\n", from, to);
  }

  (void)macos::focus_or_launch_app(sm.bundle_id, true);
  return {};
}

}  // namespace zimbrel::soundminer::soundminer
