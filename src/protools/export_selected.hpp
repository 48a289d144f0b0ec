#pragma once
// Saving a copy of the selected material through Pro Tools' "Save Copy In..." dialog.
#include "base/error.hpp"
#include "vocab/protools/protools.hpp"

namespace zimbrel::protools::protools {

// Links track and edit selection, opens the dialog, ticks the selection's check boxes (and
// "Audio Files" for CopyAudio) and presses OK. A dialog that does not open after a short wait
// ends the command quietly; nothing of it fails.
Status export_selected(ExportSelected what);

}  // namespace zimbrel::protools::protools
