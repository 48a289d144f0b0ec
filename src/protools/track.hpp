#pragma once
// The Pro Tools `track` commands: solo the selected tracks or clear every solo, and shrink
// tracks to their smallest height, over the session's track list.
#include "base/error.hpp"
#include "vocab/protools/protools.hpp"

namespace zimbrel::protools::track {

using Solo = protools::Track::Solo;
using Minimize = protools::Track::Minimize;

Status run(const protools::Track& command);

// Links track and edit selection (pressing the Options item when it is not checked), then
// Selected: solos the selected tracks that are not soloed and unsolos the other soloed ones,
// one request each when there are any; Clear: unsolos every named track in one request.
Status solo(Solo which);

// Sets the visible tracks (with Selected: the selected ones) to the smallest height, folder
// tracks to Mini and others to Micro, skipping those already there; then presses the key that
// fits the tracks to the window, always.
Status minimize(Minimize which);

}  // namespace zimbrel::protools::track
