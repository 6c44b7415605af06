#pragma once
// How the memory of a stock goes back to the system once the stock is replaced. One
// implementation per system (posix/, win32/); the build picks it.

namespace quavik {

// Has every large block (a stock's arrays, the bytes of a stock file) go back to the system as
// soon as it is freed. glibc otherwise raises its bound for such blocks to the size of the
// largest one freed so far, and keeps later ones in its heaps once freed: a service that
// reloads a stock of a million numbers then holds the memory of the stocks before it as well.
// Called once, before any thread starts.
void return_large_blocks_when_freed();

}  // namespace quavik
