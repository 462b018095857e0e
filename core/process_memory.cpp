#include "core/process_memory.h"

#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumora {

void KeepLargeBuffersMapped() {
#if defined(__GLIBC__)
    // A fixed threshold also turns the adaptive one off.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

}  // namespace lumora
