#include "platform/local_service.h"

#include "text/text.h"

namespace quavik {

namespace {

constexpr std::string_view kListeningPrefix = "listening on http://";

// "127.0.0.1:PORT" from what follows the prefix, or nothing: only a loopback IPv4 address and
// a port from 1 to 65535 are taken, whatever else the line says.
std::optional<std::string> loopback_host(std::string_view rest) {
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view address = rest.substr(0, colon);
    const std::string_view port = rest.substr(colon + 1);
    if (!address.starts_with("127.") || port.empty() || port.size() > 5 || port.front() == '0' ||
        !all_decimal_digits(port) || std::stoul(std::string(port)) > 65535) {
        return std::nullopt;
    }
    for (char c : address) {
        if (c != '.' && (c < '0' || c > '9')) {
            return std::nullopt;
        }
    }
    return std::string(rest);
}

// Adds `bytes` to the line being collected; calls `line_done` with each complete line (its CR
// dropped). A line longer than the bound keeps its start.
template <typename LineDone>
void collect_lines(std::string& line, std::string_view bytes, LineDone line_done) {
    for (char c : bytes) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            line_done(line);
            line.clear();
        } else if (line.size() < ServiceStartOutput::kMaxLineBytes) {
            line += c;
        }
    }
}

}  // namespace

void ServiceStartOutput::add_output(std::string_view bytes) {
    if (output_done_) {
        return;
    }
    collect_lines(output_line_, bytes, [this](const std::string& line) {
        if (output_done_) {
            return;
        }
        output_done_ = true;  // the first line says it, or nothing will
        if (line.starts_with(kListeningPrefix)) {
            host_ = loopback_host(std::string_view(line).substr(kListeningPrefix.size()));
        }
    });
}

void ServiceStartOutput::add_errors(std::string_view bytes) {
    collect_lines(error_line_, bytes, [this](const std::string& line) {
        if (!trim_spaces(line).empty()) {
            last_error_ = line;
        }
    });
}

std::string ServiceStartOutput::failure(std::string_view ending) const {
    const std::string& said = trim_spaces(error_line_).empty() ? last_error_ : error_line_;
    std::string text(ending);
    if (!said.empty()) {
        text += ": " + quote_for_display(said, 200);
    }
    return text;
}

}  // namespace quavik
