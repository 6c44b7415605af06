// quavik-service: a small local HTTP server that stands in for the program's two web endpoints,
// so the program does its whole job without internet and tests have a real peer.
//
//   GET /num.php?shengfenid=10&shiquid=101&lh=AAAA   the number-search page (UTF-8)
//   GET /tazep                                       <www>/tazep.html, bytes unchanged
//   GET /<file>                                      other static files of <www>
//
// Answers from a stock: the file given with --stock, read again when it changes or on SIGHUP
// (POSIX), else the bundled sample (stock_source.h). Listens on 127.0.0.1 unless --listen names
// another address. The first line on stdout is "listening on http://ADDRESS:PORT", flushed at
// once; the stock's load reports go to stderr. SIGTERM or SIGINT (on Windows Ctrl+C, Ctrl+Break
// or closing its console) stop it cleanly (exit code 0). Arguments are UTF-8 (on Windows
// converted from UTF-16). Only GET and HEAD are taken (405 otherwise) and no request body is
// read (413 past a few kilobytes); the connections, the time to send a request and the size of
// its head are bounded (server.h).
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "pages.h"
#include "requests.h"
#include "server.h"
#include "service_system.h"
#include "stock_memory.h"
#include "stock_reader.h"
#include "stock_source.h"

// The bundled sample stock file, made by quavik-stock-generate at build time.
extern const unsigned char kSampleStockCsv[];
extern const std::size_t kSampleStockCsv_size;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "usage: quavik-service [--stock FILE] [--listen ADDRESS] [--port N] [--www DIR]\n"
    "                      [--tazep-charset NAME] [--max-connections N] [--quiet]\n"
    "  --stock FILE         the numbers to serve: a CSV file with a header row naming the\n"
    "                       columns number,province,city,price[,note] (or\n"
    "                       号码,省份id,市区id,价格[,备注]), UTF-8 or GBK. Read again when it\n"
    "                       changes (looked at every second) or on SIGHUP; a file that cannot\n"
    "                       be loaded keeps the numbers served before. At most 256 MiB, 3000000\n"
    "                       rows, 4096 bytes a row. Without it (or until it loads) the service\n"
    "                       serves its bundled sample, and every result page says so.\n"
    "  --listen ADDRESS     the address to listen on (default 127.0.0.1: this machine only).\n"
    "                       Another address, 0.0.0.0 for instance, lets other machines fetch\n"
    "                       every page: the number search, /tazep and the files of --www; the\n"
    "                       same bounds hold (connections, request time and size, no bodies)\n"
    "  --port N             port to listen on; 0 (the default) picks a free one\n"
    "  --www DIR            static pages, tazep.html among them\n"
    "                       (default: ../share/quavik/www beside the program, else the\n"
    "                       source tree's service/www)\n"
    "  --tazep-charset NAME charset declared for /tazep (default gbk)\n"
    "  --max-connections N  connections open at once, 1 to 1000; more are answered 503\n"
    "                       (default 32)\n"
    "  --quiet              no request log on stderr\n";

// How long a stop waits for the connections in progress.
constexpr std::chrono::seconds kDrainLimit{2};
constexpr int kMostConnections = 1000;

struct Options {
    int port = 0;
    std::string stock;
    std::string listen = "127.0.0.1";
    std::string www;
    bool www_given = false;
    std::string tazep_charset = "gbk";
    int max_connections = static_cast<int>(quavik::ConnectionLimits{}.max_connections);
    bool quiet = false;
};

// A charset name as it may stand in a header: letters, digits and - _ . : only.
bool is_charset_name(std::string_view name) {
    if (name.empty() || name.size() > 40) {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// An IPv4 or IPv6 address or a host name: letters, digits and . - : only.
bool is_listen_address(std::string_view address) {
    if (address.empty() || address.size() > 253) {
        return false;
    }
    for (char c : address) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The stock to answer from: the bundled sample, replaced by the stock file once it loads and
// again whenever it changes.
std::unique_ptr<quavik::StockSource> start_stock(const std::string& file) {
    const std::string_view sample_bytes(reinterpret_cast<const char*>(kSampleStockCsv),
                                        kSampleStockCsv_size);
    quavik::StockLoad sample = quavik::read_stock(sample_bytes, true);
    if (!sample.stock) {
        std::cerr << "quavik-service: " << quavik::load_summary(sample, "(bundled sample)") << "\n";
        return nullptr;
    }
    auto source = std::make_unique<quavik::StockSource>(
        sample.stock, file, quavik::StockLimits{}, [](const std::string& line) {
            std::fprintf(stderr, "quavik-service: %s\n", line.c_str());
        });
    if (!file.empty()) {
        source->reload();
        source->watch(std::chrono::seconds(1));
    }
    return source;
}

// A decimal number from `least` to `most` (at most five digits).
std::optional<int> parse_number(std::string_view text, int least, int most) {
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

// Nothing after printing the reason when the arguments are wrong.
std::optional<Options> parse_options(int argc, char** argv, bool* help) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool has_value = false;
        if (const std::size_t eq = arg.find('=');
            arg.starts_with("--") && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            has_value = true;
        }
        const bool takes_value = arg == "--port" || arg == "--www" || arg == "--tazep-charset" ||
                                 arg == "--max-connections" || arg == "--stock" ||
                                 arg == "--listen";
        if (takes_value && !has_value) {
            if (i + 1 >= argc) {
                std::cerr << "quavik-service: " << arg << " needs a value\n" << kUsage;
                return std::nullopt;
            }
            value = argv[++i];
        }
        if (arg == "--help" || arg == "-h") {
            *help = true;
            return options;
        } else if (arg == "--quiet" && !has_value) {
            options.quiet = true;
        } else if (arg == "--port") {
            const std::optional<int> port = parse_number(value, 0, 65535);
            if (!port) {
                std::cerr << "quavik-service: --port takes a number from 0 to 65535, not \""
                          << value << "\"\n";
                return std::nullopt;
            }
            options.port = *port;
        } else if (arg == "--max-connections") {
            const std::optional<int> count = parse_number(value, 1, kMostConnections);
            if (!count) {
                std::cerr << "quavik-service: --max-connections takes a number from 1 to "
                          << kMostConnections << ", not \"" << value << "\"\n";
                return std::nullopt;
            }
            options.max_connections = *count;
        } else if (arg == "--stock") {
            if (value.empty()) {
                std::cerr << "quavik-service: --stock takes a file\n";
                return std::nullopt;
            }
            options.stock = value;
        } else if (arg == "--listen") {
            if (!is_listen_address(value)) {
                std::cerr << "quavik-service: --listen takes an address such as 127.0.0.1, "
                             "0.0.0.0 or ::1, not \""
                          << value << "\"\n";
                return std::nullopt;
            }
            options.listen = value;
        } else if (arg == "--www") {
            options.www = value;
            options.www_given = true;
        } else if (arg == "--tazep-charset") {
            if (!is_charset_name(value)) {
                std::cerr << "quavik-service: --tazep-charset takes a charset name such as gbk "
                             "or utf-8, not \""
                          << value << "\"\n";
                return std::nullopt;
            }
            options.tazep_charset = value;
        } else {
            std::cerr << "quavik-service: unknown argument \"" << argv[i] << "\"\n" << kUsage;
            return std::nullopt;
        }
    }
    return options;
}

// A path given in UTF-8 (the arguments are), whatever the system's narrow encoding.
fs::path path_of(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// The installed pages beside the program (service_system.h), else the source tree's.
fs::path default_www() {
    std::error_code error;
    if (const std::optional<fs::path> installed = quavik::installed_www();
        installed && fs::is_directory(*installed, error)) {
        return *installed;
    }
    return path_of(QUAVIK_SERVICE_SOURCE_WWW);
}

std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return std::move(bytes).str();
}

void send(httplib::Response& res, const quavik::PageAnswer& answer) {
    res.status = answer.status;
    res.set_content(answer.html, "text/html; charset=utf-8");
}

// The status of a request refused before its body is read, or 0. A request that carries a body
// ends its connection after the answer, refused or not: the service never reads the body, and
// its bytes must not be taken for the next request.
int refuse_before_body(const httplib::Request& req, httplib::Response& res) {
    bool has_body = req.has_header("Transfer-Encoding");
    int status = 0;
    const auto [first, last] = req.headers.equal_range("Content-Length");
    for (auto it = first; it != last && status == 0; ++it) {
        const std::optional<std::uint64_t> length = quavik::parse_content_length(it->second);
        if (!length || it->second != first->second) {
            has_body = true;  // of a length nobody can tell
            status = 400;
        } else if (*length > 0) {
            has_body = true;
            status = *length > quavik::kRequestBodyLimit ? 413 : 0;
        }
    }
    quavik::Connection* connection = quavik::current_connection();
    if (has_body && connection != nullptr) {
        connection->close_after_answer();
    }
    if (status != 0) {
        return status;
    }
    if (!quavik::is_method_served(req.method)) {
        res.set_header("Allow", std::string(quavik::kServedMethods));
        return 405;
    }
    return 0;
}

// The folder of static pages: --www, else the installed one or the source tree's. Nothing when
// the folder given is none; a default that is missing is said and served as 404s.
std::optional<fs::path> pages_folder(Options& options) {
    const fs::path www = options.www_given ? path_of(options.www) : default_www();
    if (!options.www_given) {
        const std::u8string name = www.u8string();
        options.www.assign(name.begin(), name.end());
    }
    std::error_code error;
    if (!fs::is_directory(www, error)) {
        if (options.www_given) {
            std::cerr << "quavik-service: --www " << options.www << " is not a directory\n";
            return std::nullopt;
        }
        std::cerr << "quavik-service: no static pages at " << options.www
                  << "; /tazep will answer 404\n";
    }
    return www;
}

// The pages: the number search from the stock, /tazep and the other files of `www`.
void route(quavik::ServiceServer& server, const quavik::StockSource& stock, const fs::path& www,
           const Options& options) {
    const fs::path tazep_file = www / "tazep.html";
    const std::string tazep_type = "text/html; charset=" + options.tazep_charset;
    std::error_code error;
    // The query is read from the target as it came: every key counts, a key repeated with the
    // same value too.
    server.Get("/num.php", [&stock](const httplib::Request& req, httplib::Response& res) {
        send(res, quavik::number_search_page(
                      quavik::parse_query(quavik::query_of_target(req.target)), *stock.current()));
    });
    server.Get("/tazep",
               [tazep_file, tazep_type](const httplib::Request& req, httplib::Response& res) {
                   const std::optional<std::string> bytes = read_file(tazep_file);
                   if (!bytes) {
                       send(res, quavik::not_found_page(req.path));
                       return;
                   }
                   res.status = 200;
                   res.set_content(*bytes, tazep_type);
               });
    if (fs::is_directory(www, error)) {
        // cpp-httplib opens the files by narrow path.
        const std::optional<std::string> mount = quavik::narrow_path(www);
        if (mount) {
            server.set_mount_point("/", *mount);
        } else {
            std::cerr << "quavik-service: the pages at " << options.www
                      << " cannot be served (the system cannot name that folder so)\n";
        }
    }
}

// What is refused before a body is read: methods other than GET and HEAD, and bodies.
void refuse_bodies(quavik::ServiceServer& server) {
    server.set_payload_max_length(quavik::kRequestBodyLimit);
    // Methods and bodies are checked before any body is read, and before a client that asked
    // whether to send its body ("Expect: 100-continue") is told to.
    server.set_expect_100_continue_handler([](const httplib::Request& req, httplib::Response& res) {
        const int status = refuse_before_body(req, res);
        res.status = status;
        return status == 0 ? 100 : status;
    });
    server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        const int status = refuse_before_body(req, res);
        if (status == 0) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        send(res, quavik::error_page(status, req.path));
        return httplib::Server::HandlerResponse::Handled;
    });
}

// A page for every answer of 400 or more that has none, and for a handler's failure.
void explain_errors(quavik::ServiceServer& server) {
    // Any answer of 400 or more that has no page yet (unknown paths, requests that could not be
    // read whole) gets a small one; pages set by the handlers stay as they are.
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            int status = res.status;
            std::string path = req.path;
            if (const quavik::Connection* connection = quavik::current_connection()) {
                if (connection->read_cut() == quavik::ReadCut::kTime) {
                    status = 408;
                } else if (connection->read_cut() == quavik::ReadCut::kHeadSize) {
                    status = connection->request_line_complete() ? 431 : 414;
                }
                // A request line that could not be parsed, or was too long to be, leaves no
                // path: the one it began with is quoted.
                if (path.empty()) {
                    path = quavik::path_of_target(
                        !req.target.empty()
                            ? req.target
                            : quavik::request_line_start(connection->request_start()).target);
                }
            }
            send(res, quavik::error_page(status, path));
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            res.set_content(
                "<!DOCTYPE html><meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"
                "<meta charset=\"utf-8\"><title>服务器出错</title>"
                "<p>服务器出错，请稍后再试。</p>",
                "text/html; charset=utf-8");
        });
}

// Headers every answer gets, and the end of connections that cannot go on.
void finish_answers(quavik::ServiceServer& server) {
    // Last look at every answer before it is written.
    server.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.get_header_value("Content-Type").starts_with("text/html")) {
            res.set_header(std::string(quavik::kCompatibilityHeader),
                           std::string(quavik::kCompatibilityValue));
        }
        // A request whose head was not read to its end (one refused for its request line) leaves
        // bytes that are no next request: its connection ends with the answer.
        quavik::Connection* connection = quavik::current_connection();
        if (connection != nullptr && !connection->head_complete()) {
            connection->close_after_answer();
        }
        if (connection != nullptr && (connection->closing_after_answer() ||
                                      connection->read_cut() != quavik::ReadCut::kNone)) {
            res.headers.erase("Keep-Alive");
            if (res.get_header_value("Connection") != "close") {
                res.set_header("Connection", "close");
            }
        }
    });
}

// Listens, says where, and serves until a stop request; reload requests have the stock read
// again. The exit code of the process.
int serve(quavik::ServiceServer& server, quavik::StockSource& stock, const Options& options) {
    // On an address no other program shares: a port already taken fails.
    const std::string host =
        options.listen.find(':') == std::string::npos ? options.listen : "[" + options.listen + "]";
    std::string listen_error;
    const std::optional<int> port =
        server.listen_on_address(options.listen, options.port, &listen_error);
    if (!port) {
        std::cerr << "quavik-service: cannot listen on " << host << ":" << options.port << ": "
                  << listen_error << "\n";
        return 1;
    }
    // Flushed at once, also into a pipe: the program that started the service reads it.
    std::cout << "listening on http://" << host << ":" << *port << std::endl;

    std::atomic<bool> listen_finished = false;
    std::thread signal_waiter([&server, &listen_finished, &stock] {
        while (!listen_finished) {
            // Looks at listen_finished now and then.
            const quavik::ProcessRequest request =
                quavik::wait_for_process_request(std::chrono::milliseconds(100));
            if (request == quavik::ProcessRequest::kReload) {
                stock.request_reload();
                continue;
            }
            if (request == quavik::ProcessRequest::kNone) {
                continue;
            }
            // A signal that comes before the accept loop has started must still stop it.
            while (!server.is_running() && !listen_finished) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            server.stop();
            // The workers finish the answers they are writing; an idle keep-alive connection
            // or a client that never completes its request does not hold the process longer.
            const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
            while (!listen_finished && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (!listen_finished) {
                std::fputs("quavik-service: stopped with connections still open\n", stderr);
                std::fflush(stdout);
                std::_Exit(0);
            }
            return;
        }
    });
    const bool served = server.listen_after_bind();
    listen_finished = true;
    signal_waiter.join();
    return served ? 0 : 1;
}

}  // namespace

int quavik::run_service(int argc, char** argv) {
    bool help = false;
    const std::optional<Options> parsed = parse_options(argc, argv, &help);
    if (help) {
        std::cout << kUsage;
        return 0;
    }
    if (!parsed) {
        return 2;
    }
    Options options = *parsed;
    const std::optional<fs::path> www = pages_folder(options);
    if (!www) {
        return 2;
    }

    // A reload frees the stock before it: its memory goes back to the system.
    quavik::return_large_blocks_when_freed();
    // Stop and reload requests are taken by one thread, which stops the server or has the stock
    // read again.
    quavik::catch_process_requests();

    const std::unique_ptr<quavik::StockSource> stock = start_stock(options.stock);
    if (!stock) {
        return 1;
    }

    quavik::ConnectionLimits limits;
    limits.max_connections = static_cast<std::size_t>(options.max_connections);
    quavik::ServiceServer server(limits);
    route(server, *stock, *www, options);
    refuse_bodies(server);
    explain_errors(server);
    finish_answers(server);
    if (!options.quiet) {
        server.set_request_log([](std::string_view method, std::string_view target, int status) {
            std::fprintf(stderr, "%s\n", quavik::log_line(method, target, status).c_str());
        });
    }

    return serve(server, *stock, options);
}
