#pragma once
// Where the two web endpoints live: the one place that names their hosts. Scheme and paths are
// fixed by the search request and the update page; only the host (and port) can be pointed
// elsewhere. For each host, the first source that gives a valid value wins:
//
//   1. the environment: QUAVIK_SEARCH_HOST, QUAVIK_UPDATE_HOST;
//   2. the user's settings file, then the system's (the app names them: on Linux
//      $XDG_CONFIG_HOME/quavik/quavik.conf and /etc/quavik/quavik.conf; on Windows
//      %APPDATA%\Quavik\quavik.ini and quavik.ini beside the program);
//   3. the compiled-in host, which a distributor sets at configure time.
//
// The search host "local" is the bundled service, which the program runs itself
// (ui/bundled_service.h); it is the compiled-in search host unless a distributor names another,
// and a user can name it to return to it over a system-wide host. The bundled service publishes
// no releases, so it is never an update host: with no update host set (none is compiled in by
// default), the update check says how to set one.
//
// A settings file is a small INI file in UTF-8 (a byte-order mark is allowed):
//
//     # comments start with '#' or ';'
//     [quavik]
//     search_host = num.example.org
//     update_host = 127.0.0.1:8080
//     stock_file = 号码库存.csv
//
// stock_file names the stock list the bundled service serves (a path relative to the settings
// file's folder, or absolute); without it the service serves its own sample. The first file
// that names one wins, as for the hosts.
//
// A line that is not taken (an unknown key, a value the host checks refuse, a repeated key, a
// line that is no "key = value") is skipped with a notice; the next source stands in.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/program.h"

namespace quavik {

// The compiled-in hosts (CMake's QUAVIK_SEARCH_HOST and QUAVIK_UPDATE_HOST). By default the
// search goes to the bundled service ("local") and no update host is set (""), so a build that
// was never configured searches all the same and never reaches a stranger's server.
inline constexpr std::string_view kSearchHost = QUAVIK_DEFAULT_SEARCH_HOST;
inline constexpr std::string_view kUpdateServiceHost = QUAVIK_DEFAULT_UPDATE_HOST;

// The environment variables that replace them ("host" or "host:port").
inline constexpr std::string_view kSearchHostVariable = "QUAVIK_SEARCH_HOST";
inline constexpr std::string_view kUpdateHostVariable = "QUAVIK_UPDATE_HOST";

// The effective host of a web endpoint: `env_value` when it is set, non-empty and a plain
// "host" or "host:port" (letters, digits, '-', '.', '_', or a bracketed IPv6 address; port 1 to
// 65535, written without leading zeros), else `compiled_in`. Gives a reason in `*warning`
// (when given) for a value it refuses, and clears it otherwise. The caller reads the
// environment.
std::string resolve_endpoint_host(std::string_view compiled_in, const char* env_value,
                                  std::string* warning);

// The keys of a settings file.
inline constexpr std::string_view kSearchHostKey = "search_host";
inline constexpr std::string_view kUpdateHostKey = "update_host";
inline constexpr std::string_view kStockFileKey = "stock_file";

// The longest stock_file value taken, in bytes.
inline constexpr std::size_t kMaxStockFileBytes = 1024;

// A settings file larger than this is not read.
inline constexpr std::size_t kMaxSettingsFileBytes = 64 * 1024;

// A line of a settings file that was not taken, and why. Line 0 stands for the whole file.
struct SettingsNotice {
    std::string file;
    std::size_t line = 0;
    std::string reason;
};

// The host values one settings file gives.
struct SettingsValues {
    std::optional<std::string> search_host;
    std::optional<std::string> update_host;
    std::optional<std::filesystem::path> stock_file;  // as written: read_settings_file makes a
                                                      // relative one the file's neighbour
};

// The values of a settings file's text; `file` names it in the notices.
SettingsValues parse_settings(std::string_view text, std::string_view file,
                              std::vector<SettingsNotice>& notices);

// Reads a settings file. A file that does not exist gives no values and no notice; one that
// cannot be read, or is too large, gives a notice.
SettingsValues read_settings_file(const std::filesystem::path& path,
                                  std::vector<SettingsNotice>& notices);

// The user's settings file on Linux: $XDG_CONFIG_HOME/quavik/quavik.conf, where
// XDG_CONFIG_HOME is set to an absolute path, else $HOME/.config/quavik/quavik.conf. Nothing
// when neither is known.
std::optional<std::filesystem::path> xdg_settings_file(const char* xdg_config_home,
                                                       const char* home);

// The hosts in use, from the environment (as given), the settings files (user's first) and the
// compiled-in hosts, and the bundled service's stock file from the settings files. A refused
// environment value is reported on standard error; what the files could not give is added to
// `notices`.
Endpoints resolve_endpoints(const char* search_env, const char* update_env,
                            const std::vector<std::filesystem::path>& settings_files,
                            std::vector<SettingsNotice>& notices);

// resolve_endpoints with the process's environment.
Endpoints configured_endpoints(const std::vector<std::filesystem::path>& settings_files,
                               std::vector<SettingsNotice>& notices);

// The notices a message names one by one; it counts the rest.
inline constexpr std::size_t kShownSettingsNotices = 10;

// The message that tells the user which settings lines were ignored, or "" when none were: the
// first kShownSettingsNotices of them, each with its file and line, and how many more there are.
std::string settings_notice_text(const std::vector<SettingsNotice>& notices);

}  // namespace quavik
