/* The seed of the library check's fuzz target: a tiny shared library with every kind of table
   the check follows. Built, never loaded. */
#include <stdio.h>

int seed_value = 1;                 /* data, and a relocation */
__thread int seed_thread_value = 2; /* a thread-local image */

/* An init array entry, beside the init and fini functions the C runtime adds. */
__attribute__((constructor)) static void seed_start(void) { seed_value = 3; }

/* A call through the PLT into the C library, whose symbol needs a version. */
int seed_function(void) { return puts("seed") + seed_value + seed_thread_value; }
