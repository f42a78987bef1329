#include "platform/qt/QtHeap.h"

#include <cstdlib> // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void ConfigureProcessHeap()
{
#if defined(__GLIBC__)
    // Blocks up to 32 MB (the largest glibc takes) come from the heap, not from
    // a mapping of their own that is faulted in page by page and unmapped on
    // free; up to 128 MB of free heap is kept rather than handed back.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
}
