#include "frame/endpoints.h"

#include <cstdio>
#include <cstdlib>

#include "text/text.h"

namespace quavik {

namespace {

constexpr std::size_t kMaxHostLength = 253;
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
    if (port.empty() || port.size() > 5 || port.front() == '0' || !all_decimal_digits(port)) {
        return "the port must be a number from 1 to 65535";
    }
    int value = 0;
    for (char c : port) {
        value = value * 10 + (c - '0');
    }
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
        if (!rest.empty() && !rest.starts_with(':')) {
            return "only \":port\" may follow the IPv6 address";
        }
        host = value.substr(0, close + 1);
        has_port = !rest.empty();
        port = has_port ? rest.substr(1) : std::string_view{};
    } else {
        for (char c : value) {
            if (!is_host_name_character(c) && c != ':') {
                return "only a host name and a port may stand here (letters, digits, '-', '.', "
                       "'_', ':')";
            }
        }
        const std::size_t colon = value.find(':');
        if (colon != std::string_view::npos) {
            if (value.find(':', colon + 1) != std::string_view::npos) {
                return "an IPv6 address must be written in brackets, e.g. [::1]:8080";
            }
            host = value.substr(0, colon);
            port = value.substr(colon + 1);
            has_port = true;
        }
        if (host.empty()) {
            return "the host name is empty";
        }
        if (host.size() > kMaxHostLength) {
            return "the host name is longer than 253 characters";
        }
        if (host.front() == '.' || host.front() == '-' ||
            host.find("..") != std::string_view::npos) {
            return "the host name is not well formed";
        }
    }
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

std::string endpoint_host(std::string_view compiled_in, std::string_view variable) {
    std::string warning;
    std::string host =
        resolve_endpoint_host(compiled_in, std::getenv(std::string(variable).c_str()), &warning);
    if (!warning.empty()) {
        std::fprintf(stderr, "quavik: %s\n", warning.c_str());
    }
    return host;
}

}  // namespace

std::string resolve_endpoint_host(std::string_view compiled_in, const char* env_value,
                                  std::string* warning) {
    if (warning != nullptr) {
        warning->clear();
    }
    if (env_value == nullptr || *env_value == '\0') {
        return std::string(compiled_in);
    }
    const std::string_view value(env_value);
    const std::string_view problem = endpoint_host_problem(value);
    if (problem.empty()) {
        return std::string(value);
    }
    if (warning != nullptr) {
        *warning = "ignoring \"" + quote_host_value(value) + "\": " + std::string(problem) +
                   "; using " + std::string(compiled_in);
    }
    return std::string(compiled_in);
}

Endpoints configured_endpoints() {
    return {endpoint_host(kSearchHost, kSearchHostVariable),
            endpoint_host(kUpdateServiceHost, kUpdateHostVariable)};
}

}  // namespace quavik
