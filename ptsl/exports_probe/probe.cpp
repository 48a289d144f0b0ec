// The names the PTSL library's export list shows, defined: the linkers that refuse a list naming
// an undefined symbol (Apple's, lld with --no-undefined-version) take it here as they take it for
// the library itself. Only the names count, not what the functions take.
extern "C" void ptsl_send() {}
extern "C" void ptsl_free() {}

namespace ptsl::testing {
void probe() {}
}  // namespace ptsl::testing
