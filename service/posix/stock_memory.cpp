// Large blocks on glibc: mapped on their own, and unmapped when freed.
#include "stock_memory.h"

#include <malloc.h>

namespace quavik {

void return_large_blocks_when_freed() {
    // Set once, the bound stays where it is (glibc raises it only while it was never set).
    constexpr int kLargeBlockBytes = 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
}

}  // namespace quavik
