// Writes seed inputs for stock_fuzzer into the folder given as the argument: small stocks of the
// project's own generator (UTF-8 with and without a byte-order mark, GBK, LF and CR line ends)
// and hand-made files with every kind of row the reader refuses.
#include <optional>
#include <string>
#include <string_view>

#include "seed_writer.h"
#include "stock_generator.h"
#include "text/code_page.h"

namespace {

// Replaces each occurrence from left to right. The search resumes after the inserted text, so text
// just inserted is not scanned again. For example, "a\r\nb\r\n" with "\r\n" to "\n" gives
// "a\nb\n".
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

using quavik::fuzz::write_seed;

// Exits with 2 on a wrong argument, with 1 if any seed failed or the GBK conversion failed, and
// with 0 otherwise.
int main(int argc, char** argv) {
    const std::optional<std::string> given = quavik::fuzz::seed_folder(argc, argv);
    if (!given) {
        return 2;
    }
    const std::string& folder = *given;
    using quavik::generate_stock_csv;
    // The next three seeds are copies of this text with CR LF replaced. They differ from it only
    // where it holds CR LF.
    const std::string generated = generate_stock_csv(60, 7);
    // After the header, each row is meant to be refused or to test something on its own. Examples
    // are a number listed twice, too few and too many fields, stray and unclosed quotes, and a
    // quoted note holding tab and CR LF.
    const std::string bad_rows =
        "number,province,city,price,note,colour\n"
        "13812340000,10,101,1880,\"含话费, \"\"100\"\" 元\",red\n"
        "13812340000,10,102,5,listed again,\n"
        "13812345678,10,101,1\n"
        "13812345678,10,101,1,,,\n"
        "1381234567,10,101,1,,\n"
        "12812345678,10,101,1,,\n"
        "1.38123E+10,10,101,1,,\n"
        "13812345679,12,101,1,,\n"
        "13812345679,010,101,1,,\n"
        "13812345679,10,999,1,,\n"
        "13812345679,11,101,1,,\n"
        "13812345679,10,101,-1,,\n"
        "13812345679,10,101,12.345,,\n"
        "13812345679,10,101,10000000,,\n"
        "13812345679,10,101,¥12,,\n"
        "13812345679,10,101,1," +
        std::string(61, 'x') +
        ",\n"
        "138\"12345679,10,101,1,,\n"
        "\"13812345679\"x,10,101,1,,\n"
        "13812345680,10,101,9999999.99,\"a\xE2\x80\xAE"
        "b\tc\r\nd\",\n"
        "\n,,,,,\n"
        "13812345681,10,101,0.5,\"never closed\n13812345682,10,101,1,,\n";
    // Header names in another order, with surrounding spaces and mixed case, then quoted fields,
    // one of which spans a CR LF inside its quotes.
    const std::string english =
        " Price ,CITY,备注,Number, 省份ID\r\n1.5,101,,13812348888,10\r\n"
        "\"99.50\",\"102\",\"line\r\nend\",\"13912341234\",\"10\"\r\n";
    bool ok = true;
    ok &= write_seed(folder, "generated.csv", generated);
    ok &= write_seed(folder, "generated-lf.csv", replaced(generated, "\r\n", "\n"));
    ok &= write_seed(folder, "generated-cr.csv", replaced(generated, "\r\n", "\r"));
    ok &= write_seed(folder, "generated-bom.csv", "\xEF\xBB\xBF" + generated);
    const auto gbk =
        quavik::convert_code_page(generated, quavik::kCodePageUtf8, quavik::kCodePageGbk);
    // When the conversion fails, && skips the write and the failure still clears ok.
    ok &= gbk.has_value() && write_seed(folder, "generated-gbk.csv", *gbk);
    ok &= write_seed(folder, "bad-rows.csv", bad_rows);
    ok &= write_seed(folder, "english-quoted.csv", english);
    // A header that names the number column twice.
    ok &= write_seed(folder, "header-twice.csv", "number,price,city,Number,province\n");
    // A header without the province column.
    ok &= write_seed(folder, "header-lacking.csv", "号码,市区id,价格\n13812348888,101,1\n");
    return ok ? 0 : 1;
}
