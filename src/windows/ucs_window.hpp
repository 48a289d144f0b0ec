#pragma once
// The UCS browser window: a language button, a search field, a detail line and the table of
// one language's categories. Created by the first show and kept; closing only hides it.
#include <cstddef>
#include <cstdint>

#include "ucs/tables/tables.hpp"

namespace zimbrel::windows {

// Queues the creation, or the reset, of the browser on the main queue and returns at once; a
// show still waiting there is replaced by this one. The rows and the language entries are
// read on the main thread when the show runs (null texts become empty), so they must last as
// long as the process, as the compiled-in tables do. The caller guarantees
// 0 <= language < n_languages. Throws std::bad_alloc when the show cannot be queued.
void show_ucs_window(const ucs::ucs::Row* rows, std::size_t n_rows, const ucs::ucs::LanguageEntry* languages,
                     std::size_t n_languages, std::int32_t language, bool autocopy, bool add_underscore, bool minimal);

}  // namespace zimbrel::windows
