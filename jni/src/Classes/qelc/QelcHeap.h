#pragma once
// The engine heap: zero-filled blocks with a small header and process-wide
// totals of the bytes and blocks in use (read only for diagnostics).
//
// The global operator new and delete are deliberately not replaced: the library
// lives in a JVM process beside other C++ libraries (libstdc++, tinyxml2) whose
// code frees blocks that inline code here allocated and the other way round, so
// the process must keep one C++ allocator. Objects therefore initialise every
// member themselves and never rely on zero-filled memory.
#include <cstddef>

// Every block is zero-filled. Sizes above INT32_MAX (the header's size field)
// are refused with null. The tag is ignored.
void* qelc_malloc(size_t size, const char* tag);
void* qelc_mallocHeap(int heapId, size_t size, const char* tag);

// Null p gives null. The grown part is not cleared. On failure null is
// returned and the old block stays valid.
void* qelc_realloc(void* p, size_t size);
void* qelc_reallocHeap(void* p, size_t size);

// Null is ignored.
void qelc_free(void* p);
void qelc_freeHeap(void* p);

// Writes the totals into the non-null pointers.
void qelc_memoy_get_info(int* bytes, int* blocks);

// zlib allocators (alloc_func / free_func); items x size is checked for overflow.
void* qelc_zip_alloc(void* opaque, unsigned int items, unsigned int size);
void qelc_zip_free(void* opaque, void* p);
