// The service's stock at a million numbers: the load of the file, the memory the stock holds
// (after the load and after reloads, as the service holds it), the time the server spends on one
// query, and the longest wait of a request while the file is reloaded. Each figure is printed
// beside its goal.
//
//   bench_stock_load [NUMBERS [QUERIES]]   default 1000000 numbers, 20000 queries
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "pages.h"
#include "reference/reference_tables.h"
#include "requests.h"
#include "stock_generator.h"
#include "stock_memory.h"
#include "stock_reader.h"
#include "stock_source.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace quavik;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The resident memory of this process ("VmRSS"), or its peak since the last reset_peak()
// ("VmHWM"), in bytes.
std::size_t status_bytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    std::size_t kib = 0;
    while (status >> name) {
        if (name == field + ":" && status >> kib) {
            return kib * 1024;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

std::size_t resident_bytes() {
    return status_bytes("VmRSS");
}

// Starts the peak over from the memory resident now.
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0
                          : values[std::min(values.size() - 1,
                                            static_cast<std::size_t>(values.size() * share))];
}

// Queries of every city and type as the program sends them, some for a later page.
std::vector<std::string> make_queries(std::size_t count) {
    std::vector<std::string> all;
    for (const Province& province : provinces()) {
        for (const City& city : province.cities) {
            for (std::string_view type : kPatternTypes) {
                all.push_back("shengfenid=" + std::to_string(province.id) +
                              "&shiquid=" + std::to_string(city.id) + "&lh=" + std::string(type));
            }
        }
    }
    std::vector<std::string> queries;
    for (std::size_t i = 0; i < count; ++i) {
        // A fixed stride through the list, every seventh one for a later page.
        queries.push_back(all[i * 7919 % all.size()] +
                          (i % 7 == 0 ? "&page=" + std::to_string(i % 5 + 2) : ""));
    }
    return queries;
}

// What the server does for one /num.php request, as its handler does it.
std::size_t answer(const StockSource& source, const std::string& query) {
    return number_search_page(parse_query(query), *source.current()).html.size();
}

void row(const char* figure, const std::string& measured, const char* goal, bool met) {
    std::printf("%-58s %-30s %-28s %s\n", figure, measured.c_str(), goal, met ? "met" : "NOT met");
}

std::string fixed(double value, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %s", value, unit);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // As the service does before it loads anything.
    return_large_blocks_when_freed();
    const std::size_t numbers = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1'000'000;
    const std::size_t query_count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20'000;
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("bench_stock_" + std::to_string(getpid()) + ".csv");
    // The file is written by a child process, so that what the generator leaves in the heap is
    // not in this one's, which then holds only what the service would.
    {
        const auto start = Clock::now();
        const pid_t writer = fork();
        if (writer == 0) {
            const std::string csv = generate_stock_csv(numbers, 7);
            std::ofstream out(file, std::ios::binary);
            out << csv;
            _exit(out.good() ? 0 : 1);
        }
        int status = 0;
        if (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the stock file could not be written\n");
            return 1;
        }
        std::printf("stock of %zu numbers, %ju bytes, written in %.0f ms\n", numbers,
                    static_cast<std::uintmax_t>(std::filesystem::file_size(file)), ms_since(start));
    }
    reset_peak();

    const std::size_t before = resident_bytes();
    const auto load_start = Clock::now();
    StockSource source(read_stock("number,province,city,price\n13800000000,10,101,1\n", true).stock,
                       file, {},
                       [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    if (!source.reload()) {
        std::fprintf(stderr, "the stock did not load\n");
        return 1;
    }
    const double load_ms = ms_since(load_start);
    const auto mib = [](std::size_t bytes) { return static_cast<double>(bytes) / 1048576.0; };
    const double held_mib = mib(resident_bytes() - before);
    const double stock_mib = mib(source.current()->held_bytes());

    const std::vector<std::string> queries = make_queries(query_count);
    std::vector<double> query_ms;
    std::size_t bytes = 0;
    for (const std::string& query : queries) {
        const auto start = Clock::now();
        bytes += answer(source, query);
        query_ms.push_back(ms_since(start));
    }

    // Requests from two clients, each about a thousand a second, while the file is read again
    // three times, on a thread of its own as the service's watcher reads it.
    std::atomic<bool> reloading = true;
    std::vector<std::vector<double>> waits(2);
    std::vector<std::thread> clients;
    for (std::size_t c = 0; c < waits.size(); ++c) {
        clients.emplace_back([&, c] {
            std::size_t page_bytes = 0;
            for (std::size_t i = c; reloading; i += 2) {
                const auto start = Clock::now();
                page_bytes += answer(source, queries[i % queries.size()]);
                waits[c].push_back(ms_since(start));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (page_bytes == 0) {
                std::fprintf(stderr, "no page during the reloads\n");
            }
        });
    }
    std::thread([&] {
        for (int reload = 0; reload < 3; ++reload) {
            std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now());
            source.reload();
        }
    }).join();
    reloading = false;
    double longest_wait = 0;
    std::size_t during = 0;
    for (std::thread& client : clients) {
        client.join();
    }
    for (const std::vector<double>& list : waits) {
        during += list.size();
        longest_wait = std::max(longest_wait, percentile(list, 1.0));
    }
    std::filesystem::remove(file);
    const double reloaded_mib = mib(resident_bytes() - before);
    const double peak_mib = mib(status_bytes("VmHWM") - before);
    const double process_mib = mib(resident_bytes());

    std::printf(
        "(%zu queries, %zu bytes of pages; %zu requests during the reloads; the stock's "
        "arrays %.2f MiB, the whole process %.2f MiB after the reloads)\n",
        queries.size(), bytes, during, stock_mib, process_mib);
    row("stock of 1,000,000 numbers: load (read, check, classify)", fixed(load_ms, "ms"),
        "<= 2000 ms", load_ms <= 2000);
    row("stock of 1,000,000 numbers: memory held, load / 3 reloads",
        fixed(held_mib, "") + "/ " + fixed(reloaded_mib, "MiB") + " (peak " +
            fixed(peak_mib, "MiB") + ")",
        "<= 100 MiB", std::max(held_mib, reloaded_mib) <= 100);
    row("stock of 1,000,000 numbers: one query at the server, p99",
        fixed(percentile(query_ms, 0.99), "ms") + " (median " +
            fixed(percentile(query_ms, 0.5), "ms") + ")",
        "<= 1 ms", percentile(query_ms, 0.99) <= 1);
    row("stock of 1,000,000 numbers: longest request during reloads", fixed(longest_wait, "ms"),
        "<= 50 ms", longest_wait <= 50);
    return 0;
}
