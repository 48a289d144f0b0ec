/*
 * Drives Pro Tools' "Save Copy In..." dialog: it links track and edit selection, opens the dialog
 * from the File menu, ticks check boxes and confirms with OK. None of the menu presses, check box
 * settings or button presses has its result checked, so the only early end is a dialog that does
 * not appear, and that too returns success.
 */
#include "protools/export_selected.hpp"

#include "macos/waits.hpp"
#include "macos/windows.hpp"
#include "protools/bring_forward.hpp"
#include "protools/menu_items.hpp"
#include "protools/title_views.hpp"

namespace zimbrel::protools::protools {

namespace {

namespace menubar = menus::menubar;

constexpr std::string_view dialog = "Save Copy In...";
constexpr int dialog_wait = 5000;  // a budget of macos/waits.hpp, not milliseconds

template <class Item>
void press_item(Item item, menus::menus::ItemState state) {
  menubar::press(TitleViews(item).span(), state);
}

}  // namespace

Status export_selected(ExportSelected what) {
  // Linking is forced on, whereas the "Save Session Copy In" item is pressed with toggle.
  press_item(menubar::Options::Item::LinkTrackAndEditSelection, menus::menus::ItemState::on);
  press_item(menubar::File::Item::SaveSessionCopyIn, menus::menus::ItemState::toggle);
  if (!macos::waitForWindow(pro_tools, dialog, dialog_wait)) return {};
  // "Audio Files" is only ever ticked, never cleared, so for any other choice it keeps the state
  // it already had.
  if (what == ExportSelected::CopyAudio) macos::setCheckbox(pro_tools, dialog, "Audio Files", true);
  for (const char* box : {"Main Playlist Only", "Selected Tracks Only", "Selected Timeline Range Only"})
    macos::setCheckbox(pro_tools, dialog, box, true);
  macos::pressButton(pro_tools, dialog, "OK");
  return {};
}

}  // namespace zimbrel::protools::protools
