// Large blocks on Windows: the process heap already takes them from the system on their own and
// gives them back when they are freed.
#include "stock_memory.h"

namespace quavik {

void return_large_blocks_when_freed() {}

}  // namespace quavik
