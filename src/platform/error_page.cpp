#include "platform/error_page.h"

namespace quavik {

namespace {

std::string escape_html(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string load_error_page(std::string_view url, std::string_view reason) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>无法打开页面</title>"
           "<style>body{font-family:sans-serif;margin:24px;color:#333}"
           "h1{font-size:18px;color:#b00020}code{word-break:break-all;background:#f4f4f4;"
           "padding:2px 4px}</style></head><body><h1>无法打开页面</h1><p>地址：<code>" +
           escape_html(url) + "</code></p><p>原因：" + escape_html(reason) +
           "</p><p>请检查网络连接或稍后再试。</p></body></html>";
}

}  // namespace quavik
