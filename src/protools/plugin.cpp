#include "protools/plugin.hpp"

#include <string>
#include <string_view>

#include "base/log.hpp"
#include "event_tap_multitap/audiosuite.hpp"
#include "macos/app.hpp"
#include "macos/app_bundle.hpp"
#include "macos/input.hpp"
#include "macos/waits.hpp"
#include "macos/windows.hpp"
#include "platform/modifier_flags.hpp"
#include "protools/bring_forward.hpp"

namespace zimbrel::protools::plugin {

namespace {

namespace mt = event_tap::multitap;
using macos::actions::App;

using event_tap::keys::Code;
using platform::flag_command;
using platform::flag_control;

// An external editor reached through a bridge plug-in under "AudioSuite" > `parent`.
struct Bridge {
  const char* plugin;
  const char* parent;
  App editor;
  std::uint64_t send_back;                    // the flags of Return that sends the result back
  bool (*returned)(std::string_view editor);  // waits for the result to reach Pro Tools
  const char* done;
  const char* timed_out;
};

const Bridge rx{
    "RX 11 Connect",
    "iZotope",
    App::Rx,
    flag_command,
    [](std::string_view editor) { return macos::waitForElementToClose(editor, "TaskProgressView Cancel", 10000); },
    "Element Closed\n",
    "Element Timeout\n"};
const Bridge spectralayers{"SpectraLayers Bridge: Edit",
                           "Steinberg",
                           App::Spectralayers,
                           flag_command | flag_control,
                           [](std::string_view) { return macos::waitForFocus(pro_tools, 500); },
                           "Protools is focused\n",
                           "Timeout, Protools did not focus\n"};

// From Pro Tools: the plug-in opened and analysed (left open). From the editor: its result
// sent back and, once it has arrived, rendered.
Status round_trip(const Bridge& b) {
  const std::string_view front = macos::get_frontmost_bundle_id();
  const std::string_view editor = macos::actions::bundle_id(b.editor);
  if (front == pro_tools)
    return mt::open_plugin(mt::TapItem{.name = b.plugin, .parent_menu = b.parent, .analyze = true});
  if (front != editor) return {};
  macos::actions::keypress(event_tap::keys::code_value(Code::return_key), b.send_back, b.editor, true);
  if (b.returned(editor)) {
    log::write(b.done);
    macos::pressButton(pro_tools, mt::window(b.plugin), "Render");
  } else {
    log::write(b.timed_out);
  }
  return {};
}

}  // namespace

Status run(protools::Plugin command) {
  using P = protools::Plugin;
  macos::focusWindow(pro_tools, "Audio Suite:");
  switch (command) {
    case P::Render: macos::pressButton(pro_tools, "", "Render"); return {};
    case P::Preview: macos::pressButton(pro_tools, "", "Preview Processing"); return {};
    case P::RXConnect: return round_trip(rx);
    case P::Spectralayers: return round_trip(spectralayers);
  }
  return {};
}

}  // namespace zimbrel::protools::plugin
