#include "windows/standard_order.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace zimbrel::windows {

namespace {

// One collator per thread (the windows use it on the main thread only), freed at the thread's
// end: clang's warning about destructors run at exit counts a thread's own objects too, as the
// main thread's are destroyed in exit, where no other thread uses them.
icu::Collator* collator() {
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wexit-time-destructors"
#endif
  thread_local std::unique_ptr<icu::Collator> c = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !made) return std::unique_ptr<icu::Collator>();
    made->setStrength(icu::Collator::SECONDARY);
    made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return made;
  }();
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
  return c.get();
}

}  // namespace

std::string standard_sort_key(std::string_view text) {
  icu::Collator* c = collator();
  if (c == nullptr) return std::string(text);
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  std::string key(64, '\0');
  int32_t n = c->getSortKey(s, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
  if (n > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<std::size_t>(n));
    n = c->getSortKey(s, reinterpret_cast<uint8_t*>(key.data()), n);
  }
  key.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return key;
}

}  // namespace zimbrel::windows
