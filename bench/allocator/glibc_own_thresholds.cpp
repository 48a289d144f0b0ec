// Preloaded into the daemon (LD_PRELOAD) by allocator_bench: a mallopt that does nothing, so the
// daemon under it keeps the C library's own thresholds, which move as large blocks are freed.
extern "C" int mallopt(int, int) { return 1; }
