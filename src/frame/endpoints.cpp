/*
 * Works out the number-search host, the update host and the stock file from the environment, the
 * settings files and built-in values, and refuses malformed values with a reason. parse_settings
 * turns "key = value" text into SettingsValues, checks each value with the same validators that
 * environment values pass through, and adds a SettingsNotice for each line it cannot use.
 * read_settings_file limits and reads one file and anchors a relative stock_file at that file's
 * directory. resolve_endpoints merges the files, first value wins for each key, and then lets a
 * valid environment value override. settings_notice_text turns the collected notices into one
 * message.
 */
#include "frame/endpoints.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "text/code_page.h"
#include "text/text.h"
#include "ui/bundled_service.h"

namespace quavik {

namespace {

// Applies only to a host written without brackets, and counts the host alone, without ":port".
constexpr std::size_t kMaxHostLength = 253;
// A refused value is shown up to this many bytes; anything longer gets "..." after the cut.
constexpr std::size_t kQuotedHostBytes = 64;

bool is_host_name_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool is_ipv6_character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f') || c == ':' ||
           c == '.';
}

// What is wrong with a port written after "host:", or nothing.
std::string_view port_problem(std::string_view port) {
    // Refusing more than five digits keeps the sum below 100000, so the int cannot overflow. A
    // leading '0' refuses "0" and padded forms such as "08080".
    if (port.empty() || port.size() > 5 || port.front() == '0' || !all_decimal_digits(port)) {
        return "the port must be a number from 1 to 65535";
    }
    int value = 0;
    for (char c : port) {
        value = value * 10 + (c - '0');
    }
    // "65536" passes the first check and is refused only here, once its value is known.
    if (value > 65535) {
        return "the port must be a number from 1 to 65535";
    }
    return {};
}

// What is wrong with a "host" or "host:port" value, or nothing. Only a host and a port can
// stand here: nothing that would add a user, a path, a query or a fragment to a URL.
std::string_view endpoint_host_problem(std::string_view value) {
    std::string_view host = value;
    std::string_view port;
    bool has_port = false;
    // For "[::1]:8080": close is 4, address is "::1", rest is ":8080", host becomes "[::1]" and
    // port becomes "8080".
    if (value.starts_with('[')) {
        const std::size_t close = value.find(']');
        if (close == std::string_view::npos) {
            return "an IPv6 address needs its closing ']'";
        }
        const std::string_view address = value.substr(1, close - 1);
        if (address.empty() || address.find(':') == std::string_view::npos) {
            return "the brackets hold no IPv6 address";
        }
        for (char c : address) {
            if (!is_ipv6_character(c)) {
                return "the IPv6 address holds a character that cannot stand there";
            }
        }
        const std::string_view rest = value.substr(close + 1);
        // "[::1]x" is refused here. "[::1]:" passes this check but leaves an empty port, which
        // port_problem refuses.
        if (!rest.empty() && !rest.starts_with(':')) {
            return "only \":port\" may follow the IPv6 address";
        }
        host = value.substr(0, close + 1);
        has_port = !rest.empty();
        port = has_port ? rest.substr(1) : std::string_view{};
    } else {
        for (char c : value) {
            // ':' gets through this loop so that the port can be split off below. The digits of
            // the port are already host name characters.
            if (!is_host_name_character(c) && c != ':') {
                return "only a host name and a port may stand here (letters, digits, '-', '.', "
                       "'_', ':')";
            }
        }
        const std::size_t colon = value.find(':');
        if (colon != std::string_view::npos) {
            // A second colon means an unbracketed IPv6 address, for example "::1" or "fe80::2".
            if (value.find(':', colon + 1) != std::string_view::npos) {
                return "an IPv6 address must be written in brackets, e.g. [::1]:8080";
            }
            host = value.substr(0, colon);
            port = value.substr(colon + 1);
            has_port = true;
        }
        // A value such as ":8080" reaches this point with an empty host.
        if (host.empty()) {
            return "the host name is empty";
        }
        if (host.size() > kMaxHostLength) {
            return "the host name is longer than 253 characters";
        }
        // Refuses a leading '.' or '-' and any empty label in the middle, as in "a..b".
        if (host.front() == '.' || host.front() == '-' ||
            host.find("..") != std::string_view::npos) {
            return "the host name is not well formed";
        }
    }
    // A value with no colon is a bare host and needs no port check.
    return has_port ? port_problem(port) : std::string_view{};
}

// A refused value as a warning may show it: printable ASCII, '?' for any other byte, cut.
std::string quote_host_value(std::string_view value) {
    std::string quoted;
    for (char c : value.substr(0, kQuotedHostBytes)) {
        quoted += is_printable_ascii(static_cast<unsigned char>(c)) ? c : '?';
    }
    if (value.size() > kQuotedHostBytes) {
        quoted += "...";
    }
    return quoted;
}

// What keeps a valid host from being an update host: the bundled service publishes no
// releases.
std::string_view update_host_problem(std::string_view value) {
    // The bundled-service value is refused for updates before the general host check runs.
    if (value == kLocalSearchHost) {
        return "the bundled service publishes no releases; name an update server's host";
    }
    return endpoint_host_problem(value);
}

// What is wrong with a stock_file value, or nothing.
std::string_view stock_file_problem(std::string_view value) {
    if (value.empty()) {
        return "the file name is empty";
    }
    // The limit counts bytes, so a name with multi-byte UTF-8 characters reaches it in fewer
    // characters.
    if (value.size() > kMaxStockFileBytes) {
        return "the file name is longer than 1024 bytes";
    }
    for (char c : value) {
        // Only bytes below 0x20 and DEL are refused. Bytes from 0x80 up pass, so UTF-8 file names
        // are allowed.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return "the file name holds a control character";
        }
    }
    return {};
}

std::filesystem::path utf8_path(std::string_view utf8) {
    // Building from a u8string makes the path read the bytes as UTF-8, whatever the process locale
    // is.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The environment's value when it is set, non-empty and without a problem, else `fallback`;
// a refused value is told in `*warning` (when given), which is cleared otherwise.
std::string resolve_host(std::string_view fallback, const char* env_value,
                         std::string_view (*problem_of)(std::string_view), std::string* warning) {
    // Clearing the warning first means an empty warning always stands for "no value refused", even
    // when the caller reuses the string.
    if (warning != nullptr) {
        warning->clear();
    }
    // An unset variable and an empty one both give the fallback, with no warning.
    if (env_value == nullptr || *env_value == '\0') {
        return std::string(fallback);
    }
    const std::string_view value(env_value);
    const std::string_view problem = problem_of(value);
    if (problem.empty()) {
        return std::string(value);
    }
    if (warning != nullptr) {
        *warning = "ignoring \"" + quote_host_value(value) + "\": " + std::string(problem) +
                   "; using " + (fallback.empty() ? std::string("none") : std::string(fallback));
    }
    return std::string(fallback);
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kCommentStarts = "#;";

// The environment's value where it is set and valid, else `fallback` (the settings files' or
// the compiled-in host); a refused value is told on standard error.
std::string environment_or(const char* value, std::string_view variable,
                           const std::string& fallback) {
    std::string warning;
    std::string host = resolve_host(
        fallback, value,
        variable == kUpdateHostVariable ? update_host_problem : endpoint_host_problem, &warning);
    if (!warning.empty()) {
        std::fprintf(stderr, "quavik: %.*s: %s\n", static_cast<int>(variable.size()),
                     variable.data(), warning.c_str());
    }
    return host;
}

// A line without a comment that follows its value after a space.
std::string_view without_comment(std::string_view line) {
    // The scan starts at 1 because a marker is taken only after a space or tab. So "stock_file =
    // a;b.csv" keeps its ';', while "search_host = example.org # main" is cut at '#'. A marker in
    // the first column is handled by the caller.
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (kCommentStarts.find(line[i]) != std::string_view::npos &&
            (line[i - 1] == ' ' || line[i - 1] == '\t')) {
            return line.substr(0, i);
        }
    }
    return line;
}

}  // namespace

std::string resolve_endpoint_host(std::string_view compiled_in, const char* env_value,
                                  std::string* warning) {
    // Uses only the general host check, so the bundled-service value is accepted here.
    return resolve_host(compiled_in, env_value, endpoint_host_problem, warning);
}

SettingsValues parse_settings(std::string_view text, std::string_view file,
                              std::vector<SettingsNotice>& notices) {
    SettingsValues values;
    const auto notice = [&](std::size_t line, std::string reason) {
        notices.push_back({std::string(file), line, std::move(reason)});
    };
    if (text.starts_with(kUtf8Bom)) {
        text.remove_prefix(kUtf8Bom.size());
    }
    // A failed UTF-8 to UTF-8 conversion rejects the whole file: no values and a single notice.
    if (!convert_code_page(text, kCodePageUtf8, kCodePageUtf8)) {
        notice(0, "the file is not UTF-8 text");
        return values;
    }
    std::size_t number = 0;
    while (!text.empty()) {
        // A last line without '\n' is still numbered and read. A final '\n' adds no empty line,
        // because the loop ends once text is empty.
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        const std::string_view line = trim_spaces(without_comment(raw));
        if (line.empty() || kCommentStarts.find(line.front()) != std::string_view::npos) {
            continue;
        }
        // A section header is skipped even when its ']' is missing, so the keys under it are still
        // read.
        if (line.front() == '[') {
            if (line.back() != ']') {
                notice(number, "a section name needs its closing ']'");
            }
            continue;  // sections only group the keys
        }
        // The split is at the first '=', so in "stock_file = a=b.csv" the value is "a=b.csv". A
        // host value holding '=' is refused by its validator.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            notice(number, "not a \"key = value\" line");
            continue;
        }
        const std::string_view key = trim_spaces(line.substr(0, equals));
        const std::string_view value = trim_spaces(line.substr(equals + 1));
        const bool is_host = key == kSearchHostKey || key == kUpdateHostKey;
        if (!is_host && key != kStockFileKey) {
            notice(number, "unknown key \"" + quote_host_value(key) + "\"");
            continue;
        }
        // Only a value that passed validation was stored. A refused first line therefore leaves
        // the key free for a later valid line, and only a second valid-looking line after a stored
        // one is reported.
        const bool given = key == kSearchHostKey   ? values.search_host.has_value()
                           : key == kUpdateHostKey ? values.update_host.has_value()
                                                   : values.stock_file.has_value();
        if (given) {
            notice(number, std::string(key) + " is set again; the first value stands");
            continue;
        }
        const std::string_view problem = key == kSearchHostKey   ? endpoint_host_problem(value)
                                         : key == kUpdateHostKey ? update_host_problem(value)
                                                                 : stock_file_problem(value);
        if (!problem.empty()) {
            // A host is quoted byte by byte. A refused file name goes through path conversion and
            // quote_for_display, limited to the same 64 characters.
            const std::string shown =
                is_host ? quote_host_value(value)
                        : quote_for_display(path_text(utf8_path(value)), kQuotedHostBytes);
            notice(number, "\"" + shown + "\": " + std::string(problem));
            continue;
        }
        if (key == kSearchHostKey) {
            values.search_host = std::string(value);
        } else if (key == kUpdateHostKey) {
            values.update_host = std::string(value);
        } else {
            // A relative name stays relative here; read_settings_file anchors it.
            values.stock_file = utf8_path(value);
        }
    }
    return values;
}

SettingsValues read_settings_file(const std::filesystem::path& path,
                                  std::vector<SettingsNotice>& notices) {
    std::error_code error;
    // A missing file, or one whose existence cannot be checked, is skipped without a notice.
    if (!std::filesystem::exists(path, error)) {
        return {};
    }
    const std::string label = path_text(path);
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        notices.push_back({label, 0, "the file cannot be read"});
        return {};
    }
    // The size is checked before the whole file is read into memory.
    if (size > kMaxSettingsFileBytes) {
        notices.push_back({label, 0, "the file is larger than 64 KiB"});
        return {};
    }
    std::ifstream stream(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(stream), {}};
    // Reading through the buffer iterator reaches the end without failing the stream, so this
    // catches a stream that failed otherwise, such as one that could not be opened.
    if (!stream && !stream.eof()) {
        notices.push_back({label, 0, "the file cannot be read"});
        return {};
    }
    SettingsValues values = parse_settings(text, label, notices);
    // With /etc/quavik/quavik.conf holding stock_file = stock.csv, the result is
    // /etc/quavik/stock.csv.
    if (values.stock_file && values.stock_file->is_relative()) {
        values.stock_file = path.parent_path() / *values.stock_file;
    }
    return values;
}

std::optional<std::filesystem::path> xdg_settings_file(const char* xdg_config_home,
                                                       const char* home) {
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (xdg_config_home != nullptr && xdg_config_home[0] == '/') {
        return std::filesystem::path(xdg_config_home) / "quavik" / "quavik.conf";
    }
    // Used only when XDG_CONFIG_HOME is unset or not absolute. An empty HOME counts as unset, and
    // with neither variable usable there is no file.
    if (home != nullptr && home[0] != '\0') {
        return std::filesystem::path(home) / ".config" / "quavik" / "quavik.conf";
    }
    return std::nullopt;
}

Endpoints resolve_endpoints(const char* search_env, const char* update_env,
                            const std::vector<std::filesystem::path>& settings_files,
                            std::vector<SettingsNotice>& notices) {
    // Every file is read, even where the environment decides, so that what is wrong in any of
    // them is told; the first file that gives a host wins over the later ones.
    SettingsValues from_files;
    for (const std::filesystem::path& file : settings_files) {
        SettingsValues values = read_settings_file(file, notices);
        // Keys are merged one by one: the first file can supply search_host and a later file
        // update_host.
        if (!from_files.search_host) {
            from_files.search_host = std::move(values.search_host);
        }
        if (!from_files.update_host) {
            from_files.update_host = std::move(values.update_host);
        }
        if (!from_files.stock_file) {
            from_files.stock_file = std::move(values.stock_file);
        }
    }
    // The environment wins when it is valid, then the files, then the compiled-in host. stock_file
    // has no environment variable; with no file naming it, the path is empty.
    return {environment_or(search_env, kSearchHostVariable,
                           from_files.search_host.value_or(std::string(kSearchHost))),
            environment_or(update_env, kUpdateHostVariable,
                           from_files.update_host.value_or(std::string(kUpdateServiceHost))),
            from_files.stock_file.value_or(std::filesystem::path())};
}

Endpoints configured_endpoints(const std::vector<std::filesystem::path>& settings_files,
                               std::vector<SettingsNotice>& notices) {
    // The variable names are views, so they are copied into strings to get the null-terminated
    // names that getenv needs.
    return resolve_endpoints(std::getenv(std::string(kSearchHostVariable).c_str()),
                             std::getenv(std::string(kUpdateHostVariable).c_str()), settings_files,
                             notices);
}

std::string settings_notice_text(const std::vector<SettingsNotice>& notices) {
    // No notices give an empty text, which is the caller's sign that there is nothing to show.
    if (notices.empty()) {
        return {};
    }
    std::string text = "设置文件中有内容没有采用，程序使用了其他来源的设置：";
    const std::size_t shown = std::min(notices.size(), kShownSettingsNotices);
    for (std::size_t i = 0; i < shown; ++i) {
        const SettingsNotice& notice = notices[i];
        // Entries are separated by CR LF pairs, and each file name is limited to 200 characters.
        text += "\r\n\r\n" + quote_for_display(notice.file, 200);
        if (notice.line > 0) {
            text += " 第 " + std::to_string(notice.line) + " 行";
        }
        text += "：" + notice.reason;
    }
    if (notices.size() > shown) {
        // Notices beyond kShownSettingsNotices are not listed; only their count is appended,
        // notices.size() minus the number shown.
        text += "\r\n\r\n另有 " + std::to_string(notices.size() - shown) +
                " 处没有采用，这里不再列出。";
    }
    return text;
}

}  // namespace quavik
