#pragma once
// The Pro Tools `edit` commands: fixed sequences of requests to the scripting service,
// timeline-selection arithmetic, menu-bar presses and key presses, run on the caller's thread.
// The first failed request (or selection read or write) ends the command with its error and
// what was done stays done; menu and key presses never fail a command.
#include "base/error.hpp"
#include "vocab/protools/edit.hpp"

namespace zimbrel::protools::edit {

Status run(const Commands& command);

// Acts on the span between the markers of `lane` around the selection.
Status between_markers(const BetweenMarkers& b);
// Inserts or deletes time with a fixed key macro.
void conform(Conform c);
// Trims the clips to the selection.
void trim_to_selection();
// Clears clip gain and clip effects, then deletes the fades.
Status clip_reset();
// Clears the selection and heals the cut.
Status clear_heal();
Status crossfade(const Crossfade& c);
// A click at the pointer, then `key` to Pro Tools.
void hover_mode(const HoverMode& h);

}  // namespace zimbrel::protools::edit
