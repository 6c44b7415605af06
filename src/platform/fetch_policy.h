#pragma once
// What every fetch keeps to, whichever HTTP backend makes it: the bounds that keep the network
// from hanging or flooding the program, and the reasons a failed fetch gives the person who
// reads them. Each backend maps the bounds onto its library's settings and its library's errors
// onto these reasons.
// (Plain numbers, no <chrono>: it holds a text that GBK, the Windows build's execution
// character set, cannot write.)
#include <cstddef>
#include <string>
#include <string_view>

namespace quavik {

struct FetchLimits {
    int connect_timeout_ms = 5000;
    int total_timeout_ms = 15000;  // the whole fetch, redirects included
    // No byte for this long ends the transfer (a backend that counts in whole seconds rounds
    // up, to at least one).
    int stall_timeout_ms = 10000;
    std::size_t max_bytes = std::size_t{1} << 20;  // of the body as the program receives it
    long max_redirects = 3;                        // followed to http and https addresses only
};

// The reasons, as the update check shows them.
namespace fetch_reason {
inline constexpr std::string_view kStopped = "已取消";
inline constexpr std::string_view kBadAddress = "地址不是 http 或 https 网址";
inline constexpr std::string_view kInvalidAddress = "地址无效";
inline constexpr std::string_view kCannotConnect = "无法连接到服务器";
inline constexpr std::string_view kHostNotFound = "找不到服务器";
inline constexpr std::string_view kProxyNotFound = "找不到代理服务器";
inline constexpr std::string_view kTimeout = "连接超时";
inline constexpr std::string_view kTooLarge = "页面过大";
inline constexpr std::string_view kBadEncoding = "服务器使用了不支持的压缩方式";
inline constexpr std::string_view kBadCompressedData = "页面的压缩数据无效";
inline constexpr std::string_view kTooManyRedirects = "重定向次数过多";
inline constexpr std::string_view kRedirectForbidden = "重定向到不允许的地址";
// Where the library does not tell the two apart: past the redirect limit, from https down to
// http, or to an address that is no web page.
inline constexpr std::string_view kRedirectRefused = "重定向次数过多或重定向到不允许的地址";
inline constexpr std::string_view kPartialBody = "连接中断，页面不完整";
inline constexpr std::string_view kConnectionLost = "连接中断";
inline constexpr std::string_view kSendFailed = "发送请求失败";
inline constexpr std::string_view kNoAnswer = "服务器没有应答";
inline constexpr std::string_view kBadAnswer = "服务器的应答无效";
inline constexpr std::string_view kSecureChannel = "无法建立安全连接";
inline constexpr std::string_view kBadCertificate = "服务器的证书无效";
inline constexpr std::string_view kNoMemory = "内存不足";

// An answer that is no page: "服务器返回错误 404".
inline std::string server_error(long status) {
    return "服务器返回错误 " + std::to_string(status);
}
// A failure the library reports with a code that has no reason of its own: "网络错误（7）".
inline std::string network_error(long long code) {
    return "网络错误（" + std::to_string(code) + "）";
}
}  // namespace fetch_reason

}  // namespace quavik
