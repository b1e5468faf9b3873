// alloc_count.cc - counts heap allocations of the whole process while
// counting is switched on, by standing in for malloc and its relatives.
#include "alloc_count.h"

#include <stddef.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}

namespace {
volatile bool counting = false;
long allocations = 0;
}  // namespace

void AllocCountStart() {
  allocations = 0;
  counting = true;
}

long AllocCountStop() {
  counting = false;
  return allocations;
}

extern "C" {

void* malloc(size_t size) {
  if (counting) ++allocations;
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  if (counting) ++allocations;
  return __libc_calloc(count, size);
}

void* realloc(void* p, size_t size) {
  if (counting) ++allocations;
  return __libc_realloc(p, size);
}

void free(void* p) { __libc_free(p); }

}  // extern "C"
