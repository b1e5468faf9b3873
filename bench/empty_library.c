/* empty_library.c - a shared library that does nothing.  The floor's
 * program with it (zr_short_floor_empty) loads one shared library more than
 * the plain floor, as the library's program does: the short work beside it
 * shows what loading a shared library costs a short process by itself. */
int zr_bench_empty(void);

int zr_bench_empty(void) { return 0; }
