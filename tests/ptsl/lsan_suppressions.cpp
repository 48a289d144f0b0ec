// Resolving the loopback host name goes through c-ares inside gRPC, which keeps one small
// allocation for the life of the process. LeakSanitizer reads this list when it runs;
// it names c-ares's own allocations only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcares.so\n"; }
