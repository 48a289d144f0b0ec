/*
 * Runs the Pro Tools edit commands: run dispatches a Commands value by tag for the field-less ones
 * and by payload type otherwise. Selection-based commands read the timeline selection, move or
 * widen it through marker navigation and time code arithmetic, then send scripting requests, menu
 * presses and key presses in a fixed order. Each Status-returning step stops the command at the
 * first error, while menu and key presses are sent without any result being checked.
 */
#include "protools/edit.hpp"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "macos/input.hpp"
#include "macos/menu_bar.hpp"
#include "platform/modifier_flags.hpp"
#include "protools/bring_forward.hpp"
#include "protools/markers.hpp"
#include "protools/selection.hpp"
#include "ptsl/operations.hpp"

namespace zimbrel::protools::edit {

namespace {

using timecode::Selection;
using timecode::Timecode;

using event_tap::keys::Code;
using platform::flag_command;
using platform::flag_shift;

// The titles name a menu path from the menu bar downward, e.g. {"Edit", "Fades", "Delete"}.
void press(std::initializer_list<std::string_view> titles) {
  macos::click_menu_item_for_app(pro_tools, std::span<const std::string_view>(titles.begin(), titles.size()));
}

// The items under "Edit" > "Trim Clip".
void trim_clip(std::string_view item) { press({"Edit", "Trim Clip", item}); }

// Every key goes to Pro Tools, with no modifier flags unless they are given.
void key(Code code, std::uint64_t flags = 0) {
  macos::actions::keypress(event_tap::keys::code_value(code), flags, macos::actions::App::Protools, true);
}

// Fades the current selection with the named preset; only the error of the response is kept.
Status fade(const std::string& preset) {
  auto r = ptsl::apply_fade_preset(ptsl::FadePresetRequest{.fade_preset_name = preset, .auto_adjust_bounds = true});
  if (!r) return std::unexpected<Error>(r.error());
  return {};
}

Status clear_automation(ptsl::ADOptions option) {
  return ptsl::clear_automation_data(ptsl::AutomationDataRequest{.automation_data_option = option});
}

// Moves a time code by `frames` (either sign) and carries it back into range.
Status shift(Timecode& t, double frames) {
  t.frames += frames;
  return t.normalize();
}

// Widens the selection by `a` frames at each end (snapped first when asked) and writes it back,
// unless there is nothing to change.
Status adjust(Selection& sel, bool snap_to_grid, double a) {
  // With no snapping and zero frames the selection would be written back unchanged, so the write
  // is skipped.
  if (!snap_to_grid && a == 0) return {};
  if (auto st = sel.widen(snap_to_grid, a); !st) return st;
  return sel.set();
}

// A selection request in time code from `in` to `out`, nothing else set.
Status select(const std::string& in, const std::string& out) {
  return ptsl::set_timeline_selection(ptsl::timeline_selection(ptsl::TLType::TimeCode, {.in = in, .out = out}));
}

// Clears the span, then lays a fade of twice `adjust` frames across each of its outer edges.
Status clear_between(const Selection& span, const BetweenMarkers& b) {
  // The clear acts on whatever is selected at this point, which is the span that between_markers
  // has just adjusted.
  if (auto st = ptsl::sendTyped(ptsl::Command::clear_selection); !st) return st;
  // E.g. adjust_selection 3 gives d = 6, so the fades cover the 6 frames before the in point and
  // the 6 frames after the out point.
  const double d = static_cast<double>(b.adjust_selection * 2.0f);
  auto a = span.in.to_str();
  if (!a) return std::unexpected<Error>(a.error());
  auto bt = span.out.to_str();
  if (!bt) return std::unexpected<Error>(bt.error());
  Timecode before_in = span.in;
  if (auto st = shift(before_in, -d); !st) return st;
  auto c = before_in.to_str();
  if (!c) return std::unexpected<Error>(c.error());
  Timecode after_out = span.out;
  if (auto st = shift(after_out, d); !st) return st;
  auto dt = after_out.to_str();
  if (!dt) return std::unexpected<Error>(dt.error());

  // Left edge first: d frames before the in point up to the in point, then the out point up to d
  // frames past it; the last select leaves that right-hand region selected.
  if (auto st = select(*c, *a); !st) return st;
  if (auto st = fade(b.preset); !st) return st;
  if (auto st = select(*bt, *dt); !st) return st;
  if (auto st = fade(b.preset); !st) return st;
  return select(*bt, *dt);
}

// Maps each payload type of Commands to its command, turning the void steps into success.
struct Branches {
  Status operator()(const BetweenMarkers& b) const { return between_markers(b); }
  Status operator()(Conform c) const {
    conform(c);
    return {};
  }
  Status operator()(const describe::NoFields&) const { return {}; }  // not reached: by tag below
  Status operator()(const Crossfade& c) const { return crossfade(c); }
  Status operator()(const HoverMode& h) const {
    hover_mode(h);
    return {};
  }
};

}  // namespace

Status between_markers(const BetweenMarkers& b) {
  using A = BetweenMarkers::Action;
  // The selection before marker navigation is kept so that Copy can put it back after copying.
  auto before = Selection::get();
  if (!before) return std::unexpected<Error>(before.error());
  // Goto Between moves the selection to the span between the markers of b.lane, which is read back
  // on the next line.
  if (auto st = markers::execute(markers::Goto{.direction = markers::Goto::Direction::Between, .ruler = b.lane}); !st)
    return st;
  auto sel = Selection::get();
  if (!sel) return std::unexpected<Error>(sel.error());
  const double a = static_cast<double>(b.adjust_selection);
  // Clear narrows the span by a frames at each end while every other action widens it; e.g. a = 2
  // with Clear takes 2 frames off each side.
  if (auto st = adjust(*sel, b.snap_to_grid, b.command == A::Clear ? -a : a); !st) return st;

  switch (b.command) {
    case A::Copy:
      if (auto st = ptsl::sendTyped(ptsl::Command::copy_selection); !st) return st;
      if (auto st = before->set(); !st) return st;
      break;
    case A::Paste:
      if (auto st = ptsl::paste_special(); !st) return st;
      break;
    case A::Trim: trim_to_selection(); break;
    case A::TrimStart: trim_clip("Start to Fill Selection"); break;
    case A::TrimEnd: trim_clip("End to Fill Selection"); break;
    // Clear returns here and lays its own fades, so the shared fade below is not applied to it.
    case A::Clear: return clear_between(*sel, b);
  }
  // Every other action ends with a fade in b.preset over whatever is selected then, which for Copy
  // is the restored earlier selection.
  return fade(b.preset);
}

// The order of the keys is the whole behaviour; any Conform value other than Delete takes the
// Command-Shift-E branch.
void conform(Conform c) {
  key(Code::f1);
  key(Code::f1, flag_command);
  key(Code::f1);
  if (c == Conform::Delete)
    key(Code::backspace);
  else
    key(Code::e, flag_command | flag_shift);
  key(Code::f4);
  key(Code::f1, flag_command);
}

void trim_to_selection() {
  // All four Trim Clip items are pressed in turn against the same selection.
  for (std::string_view item :
       {"To Selection", "To Fill Selection", "Start to Fill Selection", "End to Fill Selection"})
    trim_clip(item);
}

Status clip_reset() {
  // Clip gain is cleared before clip effects, and a failure of either one skips the fade deletion.
  if (auto st = clear_automation(ptsl::ADOptions::ClipGain); !st) return st;
  if (auto st = clear_automation(ptsl::ADOptions::ClipEffects); !st) return st;
  press({"Edit", "Fades", "Delete"});
  return {};
}

Status clear_heal() {
  auto sel = Selection::get();
  if (!sel) return std::unexpected<Error>(sel.error());
  // The selection is read before the clear, so it can be reselected one frame wider at each end
  // before Command-H.
  if (auto st = ptsl::sendTyped(ptsl::Command::clear_selection); !st) return st;
  if (auto st = sel->widen(false, 1); !st) return st;
  if (auto st = sel->set(); !st) return st;
  key(Code::h, flag_command);
  return {};
}

Status crossfade(const Crossfade& c) {
  auto sel = Selection::get();
  if (!sel) return std::unexpected<Error>(sel.error());
  Selection adjusted = *sel;
  if (auto st = adjust(adjusted, c.snap_to_grid, static_cast<double>(c.adjust_selection)); !st) return st;
  if (c.fill_selection) {
    trim_clip("Start to Fill Selection");
    trim_clip("End to Fill Selection");
  }
  // Without a fade_preset an empty preset name is sent.
  if (auto st = fade(c.fade_preset.value_or(std::string())); !st) return st;
  if (c.fade_automation) {
    press({"Edit", "Automation", "Write to All Enabled"});
    // A failed clear here leaves the written automation in place and skips resetting the
    // selection.
    if (auto st = clear_automation(ptsl::ADOptions::AllAutomation); !st) return st;
  }
  // The adjusted selection is set once more, after the trims, the fade and the automation steps.
  return adjusted.set();
}

void hover_mode(const HoverMode& h) {
  macos::mouseClick();
  key(h.key);
}

Status run(const Commands& command) {
  // The commands without fields share one payload type, so these are told apart by tag.
  using describe::tag_index;
  switch (command.value.index()) {
    case tag_index<Commands>("trim_to_selection"): trim_to_selection(); return {};
    case tag_index<Commands>("clip_reset"): return clip_reset();
    case tag_index<Commands>("clear_heal"): return clear_heal();
    // Every other command reaches Branches, which picks the overload for its payload type.
    default: return std::visit(Branches{}, command.value);
  }
}

}  // namespace zimbrel::protools::edit
