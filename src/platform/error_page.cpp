/*
 * Builds a self-contained HTML error page as one string; the address and the reason are escaped
 * before they are joined in, so neither can add markup.
 */
#include "platform/error_page.h"

#include "text/text.h"

namespace quavik {

std::string load_error_page(std::string_view url, std::string_view reason) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>无法打开页面</title>"
           "<style>body{font-family:sans-serif;margin:24px;color:#333}"
           "h1{font-size:18px;color:#b00020}code{word-break:break-all;background:#f4f4f4;"
           "padding:2px 4px}</style></head><body><h1>无法打开页面</h1><p>地址：<code>" +
           html_escape(url) + "</code></p><p>原因：" + html_escape(reason) +
           "</p><p>请检查网络连接或稍后再试。</p></body></html>";
}

}  // namespace quavik
