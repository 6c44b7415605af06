// Writes seed inputs for settings_fuzzer into the folder given as the argument: settings files
// as a user or a distributor writes them, and the lines the reader skips with a notice.
#include <optional>
#include <string>
#include <string_view>

#include "seed_writer.h"

namespace {

// Holds a string_view so kSeeds can be constexpr over string literals. Any seed built at run time,
// such as long-value.conf, is written separately. In "a\x01" "b.csv" the literal is split so that
// the hex escape ends after 01. Otherwise the 'b' would be taken as a further hex digit.
struct Seed {
    const char* name;
    std::string_view bytes;
};

// clang-format off
constexpr Seed kSeeds[] = {
    {"user.conf",
     "# comments start with '#' or ';'\n"
     "[quavik]\n"
     "search_host = num.example.org\n"
     "update_host = 127.0.0.1:8080\n"
     "stock_file = \xE5\x8F\xB7\xE7\xA0\x81\xE5\xBA\x93\xE5\xAD\x98.csv\n"},
    {"windows.ini",
     "\xEF\xBB\xBF; quavik.ini\r\n[quavik]\r\nsearch_host=local\r\n"
     "update_host = [::1]:8080 ; the test server\r\nstock_file=C:\\Shop\\stock.csv\r\n"},
    {"skipped-lines.conf",
     "[quavik\n"
     "no equals sign here\n"
     "colour = red\n"
     " = value without key\n"
     "search_host = a.example\n"
     "search_host = b.example\n"
     "update_host = local\n"
     "update_host = host:0\n"
     "update_host = host:65536\n"
     "update_host = [fe80::1%eth0]\n"
     "update_host = user@host/path?q#f\n"
     "stock_file =\n"
     "stock_file = a\x01" "b.csv\n"},
    {"hosts.conf",
     "search_host = [2001:db8::1]:443\n"
     "update_host = xn--fiqs8s.example:65535\n"},
    {"bad-hosts.conf",
     "search_host = .leading.dot\n"
     "search_host = -dash\n"
     "search_host = a..b\n"
     "search_host = ::1\n"
     "search_host = [::1]x\n"
     "search_host = []\n"
     "search_host = [::1\n"
     "search_host = host:01\n"},
    {"comments.conf",
     "search_host = a.example #comment after a space\n"
     "update_host = b.example;no space so part of the value\n"
     "\t; indented comment\n"
     "   \n"},
    {"gbk.conf", "stock_file = \xBA\xC5\xC2\xEB.csv\n"},
    {"cr-only.conf", "search_host = a.example\rupdate_host = b.example\r"},
};
// clang-format on

}  // namespace

using quavik::fuzz::write_seed;

// Exits with 2 on a wrong argument, with 1 if any file failed to write, and with 0 otherwise.
int main(int argc, char** argv) {
    const std::optional<std::string> given = quavik::fuzz::seed_folder(argc, argv);
    if (!given) {
        return 2;
    }
    const std::string& folder = *given;
    bool ok = true;
    // Using &= keeps writing the remaining seeds after a failure.
    for (const Seed& seed : kSeeds) {
        ok &= write_seed(folder, seed.name, seed.bytes);
    }
    // Makes a line of 18 + 1100 + 5 = 1123 bytes, whose value "/srv/xxx…x.csv" alone is 1109
    // bytes. It is built at run time, so it cannot sit in the constexpr kSeeds.
    std::string long_value = "stock_file = /srv/" + std::string(1100, 'x') + ".csv\n";
    ok &= write_seed(folder, "long-value.conf", long_value);
    return ok ? 0 : 1;
}
