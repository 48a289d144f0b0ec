#pragma once
// The end of a flood of shows: the window ends on the last request's show.
#include <functional>
#include <string>
#include <string_view>

#include "support/daemon.hpp"
#include "windows/window_text.hpp"

namespace zimbrel::test {

// Sends `request` until the window that `read` reads shows what `shows` accepts. A show of the
// flood that was answered but whose command has not reached the window yet (a thread held up
// by a busy machine) may still land after a show asked later, as any two commands that run at
// once may; once the flood's commands are done, the next one asked is the one that stays.
inline bool asked_until_shown(Daemon& d, std::string_view request, const std::function<WindowText()>& read,
                              const std::function<bool(const WindowText&)>& shows) {
  return eventually(
      [&] {
        if (d.request(request) != "OK\n") return false;
        return eventually([&] { return shows(read()); }, 2s, 10ms);
      },
      30s, 0ms);
}

}  // namespace zimbrel::test
