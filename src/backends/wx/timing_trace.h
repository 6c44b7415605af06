#pragma once
// With QUAVIK_TRACE_TIMING set, the program writes to standard error the wall-clock time of the
// moments the benchmarks under bench/ measure: "quavik: <moment> at <nanoseconds> ns". The
// clock is the system's real-time clock, so another process can compare its own readings.
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace quavik::wx {

inline bool tracing_timing() {
    static const bool on = std::getenv("QUAVIK_TRACE_TIMING") != nullptr;
    return on;
}

inline void trace_moment(const char* moment) {
    if (!tracing_timing()) {
        return;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::fprintf(
        stderr, "quavik: %s at %lld ns\n", moment,
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stderr);
}

}  // namespace quavik::wx
