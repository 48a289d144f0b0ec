#pragma once
// The Pro Tools `plugin` commands: the AudioSuite window's Render and Preview buttons, and the
// round trips to iZotope RX and Steinberg SpectraLayers through their AudioSuite bridges.
#include "base/error.hpp"
#include "vocab/protools/protools.hpp"

namespace zimbrel::protools::plugin {

// Every member first raises the AudioSuite window. RXConnect and Spectralayers act by the
// frontmost application: from Pro Tools they open the bridge plug-in and analyse; from the
// editor they send its result back, wait, and render in Pro Tools; from anything else nothing.
Status run(protools::Plugin command);

}  // namespace zimbrel::protools::plugin
