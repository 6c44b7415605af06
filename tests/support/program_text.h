#pragma once
// Tables written once for both builds: their texts are UTF-8 literals (the file is compiled
// with a UTF-8 execution character set on every system) and are turned into program text,
// UTF-8 on Linux and GBK on Windows, before they are used.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "text/code_page.h"

namespace quavik::testing {

// `utf8` in the program's encoding; a text the encoding cannot hold fails the test.
inline std::string program_text(std::string_view utf8) {
    const std::optional<std::string> text =
        convert_code_page(utf8, kCodePageUtf8, kProgramCodePage);
    EXPECT_TRUE(text.has_value()) << "the program's encoding cannot hold \"" << utf8 << "\"";
    return text.value_or("");
}

}  // namespace quavik::testing
