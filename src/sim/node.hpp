#pragma once
// One accessibility element of the simulated machine, and the names the journal gives it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.hpp"
#include "sim/popup.hpp"

namespace zimbrel::sim {

// A node that goes away (its window closed, its popup dismissed, its application quit) leaves
// the machine with its subtree; an element handle of it then finds nothing and reads as
// invalid. Ids are never given twice, so a stale handle never finds a newer node.
struct Node {
  std::uint64_t id = 0;
  std::uint64_t parent = 0;
  platform::Pid pid = platform::no_pid;
  std::string role;
  std::optional<std::string> subrole;
  std::optional<std::string> title;
  std::optional<std::string> identifier;
  std::optional<std::string> description;
  std::optional<platform::Value> value;
  bool enabled = true;
  std::optional<std::string> mark;
  std::optional<platform::Point> position;
  std::optional<platform::Size> size;
  std::vector<std::string> actions;
  std::vector<std::uint64_t> children;
  std::map<std::string, platform::Value, std::less<>> extra;
  bool value_settable = false;
  // Behaviour on AXPress.
  bool toggles_mark = false;
  bool closes_window = false;
  std::string opens;  // name of a window template opened by a press
  // AXShowMenu opens this popup of the application.
  std::string popup;
  // A popup window: the trigger it came from; a popup menu item: its item in the fixture.
  std::uint64_t popup_trigger = 0;
  PopupItem* popup_item = nullptr;
  bool show_pending = false;  // a trigger: AXShowMenu asked, its popup not open yet
  double timeout = 0;
};

// The element's label in journal lines: its title, else its identifier, else its description.
std::string label_of(const Node& n);

// A popup trigger in journal lines: its identifier (else title), with "(value)" when it has a
// text value; "?" when there is none.
std::string trigger_label(const Node* trigger);

// Whether the element's frame holds the point (an element without a frame holds none).
bool covers(const Node& n, platform::Point p);

// A path of titles collected from an item up to its menu's top, written top first and joined
// by ">" ("File>Open>Session...").
std::string title_path(const std::vector<std::string>& item_first);

}  // namespace zimbrel::sim
