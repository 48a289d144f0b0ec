#include "protools/prefs.hpp"

#include "protools/menu_items.hpp"
#include "protools/popups.hpp"
#include "protools/title_views.hpp"

namespace zimbrel::protools::protools {

Status prefs() {
  using menus::menus::ItemState;
  namespace lists = menus::menus;
  auto list_item = [](const char* id, auto item, ItemState state) {
    lists::openMenu(false, id, TitleViews(item).span(), state);
  };
  list_item("SBfb", lists::ClipFilter::Item::IncludeSubsequentlyAddedClips, ItemState::on);
  lists::ClipList::execute(ItemState::toggle, lists::ClipList::Item::SortByFileModificationDate);
  lists::ClipList::execute(ItemState::toggle, lists::ClipList::Item::SortDescending);
  lists::ClipList::execute(ItemState::on, lists::ClipList::Item::SortByClipType);
  lists::ClipList::execute(ItemState::toggle, lists::ClipList::Item::LeftToRight);
  menus::menubar::press(TitleViews(menus::menubar::Options::Item::EditWindowScrollingPage).span(), ItemState::toggle);
  list_item("sta0", lists::TimeValue::Item::HalfFrame, ItemState::toggle);
  return {};
}

}  // namespace zimbrel::protools::protools
