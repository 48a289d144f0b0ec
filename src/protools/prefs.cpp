/*
 * Puts Pro Tools into a fixed working state through a sequence of popup-list choices and one
 * menu-bar press, made in this order with no result checked.
 */
#include "protools/prefs.hpp"

#include "protools/menu_items.hpp"
#include "protools/popups.hpp"
#include "protools/title_views.hpp"

namespace zimbrel::protools::protools {

Status prefs() {
  using menus::menus::ItemState;
  namespace lists = menus::menus;
  constexpr const lists::PopupList& clip_list = lists::list_named("clip_list");
  lists::choose(lists::list_named("clip_filter"), lists::ClipFilter::Item::IncludeSubsequentlyAddedClips,
                ItemState::on);
  lists::choose(clip_list, lists::ClipList::Item::SortByFileModificationDate, ItemState::toggle);
  lists::choose(clip_list, lists::ClipList::Item::SortDescending, ItemState::toggle);
  lists::choose(clip_list, lists::ClipList::Item::SortByClipType, ItemState::on);
  lists::choose(clip_list, lists::ClipList::Item::LeftToRight, ItemState::toggle);
  // With toggle, press clicks without reading the check mark, so running prefs a second time turns
  // page scrolling back to how it was.
  menus::menubar::press(TitleViews(menus::menubar::Options::Item::EditWindowScrollingPage).span(), ItemState::toggle);
  lists::choose(lists::list_named("nudge_value"), lists::TimeValue::Item::HalfFrame, ItemState::toggle);
  return {};
}

}  // namespace zimbrel::protools::protools
