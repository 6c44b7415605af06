#pragma once
// The bounds every HTTP backend must take from a FetchLimits, in the policy's own terms. Each
// backend's test reads its library's settings back into FetchBounds and compares them with these
// rows, so a backend that drops or rescales a bound fails on its own build.
#include <cstddef>

#include "platform/fetch_policy.h"

namespace quavik::testing {

struct FetchBounds {
    int connect_ms;
    int total_ms;
    int stall_ms;
    std::size_t max_bytes;
    long redirects;  // how many are followed
    friend constexpr bool operator==(const FetchBounds&, const FetchBounds&) = default;
};

struct FetchBoundsCase {
    const char* name;
    FetchLimits limits;
    FetchBounds bounds;
};

// clang-format off
inline constexpr FetchBoundsCase kFetchBoundsCases[] = {
    // name               limits                                               connect total  stall  bytes     redirects
    {"the defaults",      {},                                                  {5000,  15000, 10000, 1u << 20, 3}},
    {"tight bounds",      {.connect_timeout_ms = 300, .total_timeout_ms = 2000,
                           .stall_timeout_ms = 1000, .max_bytes = 1000,
                           .max_redirects = 0},                                {300,   2000,  1000,  1000,     0}},
    {"patient bounds",    {.connect_timeout_ms = 60000, .total_timeout_ms = 120000,
                           .stall_timeout_ms = 60000},                         {60000, 120000, 60000, 1u << 20, 3}},
};
// clang-format on

}  // namespace quavik::testing
