/*
 * Drives the update check end to end through the start window on the fake platform, then tests its
 * text builders and URL filter on their own. A click on 按钮2 sets the label to the checking text
 * and queues one worker thread. That worker fetches the page from the fake HTTP answers, and
 * run_all then lets the main thread parse it and compare editions. The main thread next rewrites
 * the label and shows one message box; a Yes opens the download URL through the fake shell. The
 * fixture shares state through Program, notably update_check_running, and through the global
 * program_version_info, which points at the fixture's own version record.
 */
#include "update/update_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "backends/fake/fake_platform.h"
#include "frame/event_dispatcher.h"
#include "frame/frame.h"
#include "platform/allocator.h"
#include "text/code_page.h"
#include "ui/handlers.h"
#include "ui/window_definition.h"

namespace quavik {
namespace {

constexpr std::string_view kHost = "update.test:8080";
constexpr std::string_view kUrl = "http://update.test:8080/tazep";
constexpr std::string_view kLabelBefore = "当前版本：1.0.0.0";

// Turns program text into the bytes a GBK server would send. A failed conversion yields an empty
// string, which the page tests would then see as an empty page.
std::string to_gbk(std::string_view program_text) {
    return convert_code_page(program_text, kProgramCodePage, kCodePageGbk).value_or("");
}

// A page as the handler parses it: the tazep marker, then each field between its [name]= and
// [/name] tags. The trailing script is noise the parser must skip.
std::string page(std::string_view edition, std::string_view url = "http://update.test/d.zip",
                 std::string_view explain = "修复了若干问题") {
    return "<html><body>tazep\n[edition]=" + std::string(edition) +
           "[/edition]\n[downloadURL]=" + std::string(url) +
           "[/downloadURL]\n[explain]=" + std::string(explain) +
           "[/explain]\n<script>var sogou_ad_width=360;</script></body></html>";
}

FetchInfo fetch_info(long status, std::string content_type, std::string error = "") {
    FetchInfo info;
    info.error = std::move(error);
    info.status = status;
    info.content_type = std::move(content_type);
    return info;
}

// The usual good answer: status 200, declared GBK, with the body converted to GBK.
fake::FakeAnswer gbk_answer(std::string_view program_page) {
    return {to_gbk(program_page), fetch_info(200, "text/html; charset=gbk")};
}

// The real start window over the fake GUI, with its event bindings: a click on 按钮2 reaches
// the handler as it does in the program.
class UpdateCheckFlow : public ::testing::Test {
  protected:
    // The host is set before the window is built, and the dispatcher is resumed so clicks reach
    // their handlers. The label starts at kLabelBefore, so a failure that leaves it untouched can
    // be told apart from one that rewrites it.
    void SetUp() override {
        program.endpoints.update_host = std::string(kHost);
        dispatcher.resume();
        ASSERT_NE(platform.gui.build_window(definitions->start_window, dispatcher), nullptr);
        window = platform.gui.window();
        program.window = window;
        record.FileVersion = make_owned_text("1.0.0.0");
        // The handler reads the local version through this global, so it must point at a record
        // that lives in the fixture.
        program_version_info = &record;
        window->set_text("标签", kLabelBefore);
    }
    // The record dies with the fixture, so the global is cleared before a later test could read
    // it.
    void TearDown() override { program_version_info = nullptr; }

    // Answers are keyed by full URL; a URL with no entry behaves as a server that cannot be
    // reached.
    void answer(fake::FakeAnswer a) { platform.http.answers[std::string(kUrl)] = std::move(a); }
    void click_and_finish() {
        window->click("按钮2");
        platform.threads.run_all();
    }
    std::string label() { return window->read_text("标签"); }
    // Expects exactly one box. If none was shown it returns a static empty message, so the checks
    // that follow fail instead of reading an empty vector.
    const fake::ShownMessage& only_box() {
        EXPECT_EQ(platform.message_box.shown.size(), 1u);
        static const fake::ShownMessage kNone{"", "", 0};
        return platform.message_box.shown.empty() ? kNone : platform.message_box.shown.front();
    }

    fake::FakePlatform platform;
    // Declaration order matters: platform is built before program takes its facilities, and
    // program is built before the dispatcher that holds it.
    Program program{platform.facilities()};
    std::unique_ptr<WindowDefinitions> definitions = load_window_definitions();
    EventDispatcher dispatcher{program};
    fake::FakeWindow* window = nullptr;
    FileVersionInfo record;
};

struct OutcomeCase {
    const char* name;
    // An absent answer leaves the URL out of the fake's map, which is how an unreachable server is
    // made.
    std::optional<fake::FakeAnswer> answer;  // nothing: the server cannot be reached
    const char* local_version;
    std::string label;
    std::string box_text;
    std::string_view caption;
    unsigned flags;
};

TEST_F(UpdateCheckFlow, TellsTheOutcomeInTheLabelAndOneBox) {
    const std::string failed = "检查更新失败：";
    const OutcomeCase cases[] = {
        {"newer edition, GBK page", gbk_answer(page("2.0")), "1.0.0.0",
         "本地版本：1.0.0.0   服务器最新版本：2.0",
         "发现新版本：2.0\r\n\r\n修复了若干问题\r\n\r\n是否下载更新？", "发现新版本",
         mb::kYesNo | mb::kIconQuestion},
        {"newer edition, UTF-8 page",
         fake::FakeAnswer{"<meta charset=\"utf-8\">" + page("1.10"), fetch_info(200, "")}, "1.9",
         "本地版本：1.9   服务器最新版本：1.10",
         "发现新版本：1.10\r\n\r\n修复了若干问题\r\n\r\n是否下载更新？", "发现新版本",
         mb::kYesNo | mb::kIconQuestion},
        {"equal edition", gbk_answer(page("1.0.0.0")), "1.0.0.0",
         "本地版本：1.0.0.0   服务器最新版本：1.0.0.0", "暂无更新", "提示：",
         mb::kOk | mb::kIconInformation},
        {"newer edition with spaces around it, shown with them", gbk_answer(page(" 2.0 ")),
         "1.0.0.0", "本地版本：1.0.0.0   服务器最新版本： 2.0 ",
         "发现新版本： 2.0 \r\n\r\n修复了若干问题\r\n\r\n是否下载更新？", "发现新版本",
         mb::kYesNo | mb::kIconQuestion},
        {"equal edition with spaces around it", gbk_answer(page("  1.0.0.0   ")), "1.0.0.0",
         "本地版本：1.0.0.0   服务器最新版本：  1.0.0.0   ", "暂无更新", "提示：",
         mb::kOk | mb::kIconInformation},
        {"equal edition written shorter, line ends shown as '?'", gbk_answer(page("\r\n1.0\t\r\n")),
         "1.0.0.0", "本地版本：1.0.0.0   服务器最新版本：??1.0???", "暂无更新", "提示：",
         mb::kOk | mb::kIconInformation},
        {"older edition with a space before it", gbk_answer(page(" 0.9")), "1.0.0.0",
         "本地版本：1.0.0.0   服务器最新版本： 0.9", "暂无更新", "提示：",
         mb::kOk | mb::kIconInformation},
        {"spaces inside the number are no version", gbk_answer(page("2. 0")), "1.0.0.0",
         std::string(kLabelBefore), failed + "服务器上的版本号无效", "提示：",
         mb::kOk | mb::kIconError},
        {"older edition", gbk_answer(page("0.9")), "1.0.0.0",
         "本地版本：1.0.0.0   服务器最新版本：0.9", "暂无更新", "提示：",
         mb::kOk | mb::kIconInformation},
        {"server cannot be reached", std::nullopt, "1.0.0.0", std::string(kLabelBefore),
         failed + "无法连接到服务器", "提示：", mb::kOk | mb::kIconError},
        {"HTTP error", fake::FakeAnswer{"", fetch_info(404, "text/plain", "服务器返回错误 404")},
         "1.0.0.0", std::string(kLabelBefore), failed + "服务器返回错误 404", "提示：",
         mb::kOk | mb::kIconError},
        {"empty page", fake::FakeAnswer{"", fetch_info(200, "text/html")}, "1.0.0.0",
         std::string(kLabelBefore), failed + "页面中没有更新信息", "提示：",
         mb::kOk | mb::kIconError},
        {"no section", gbk_answer("<html>暂停服务</html>"), "1.0.0.0", std::string(kLabelBefore),
         failed + "页面中没有更新信息", "提示：", mb::kOk | mb::kIconError},
        {"missing field",
         gbk_answer("tazep[edition]=2.0[/edition][explain]=D[/explain]var sogou_ad_width=360"),
         "1.0.0.0", std::string(kLabelBefore), failed + "更新信息缺少字段 [downloadURL]", "提示：",
         mb::kOk | mb::kIconError},
        {"edition not a version", gbk_answer(page("v2.0")), "1.0.0.0", std::string(kLabelBefore),
         failed + "服务器上的版本号无效", "提示：", mb::kOk | mb::kIconError},
        {"invalid bytes for the declared charset",
         fake::FakeAnswer{"tazep\xFF\xFE", fetch_info(200, "text/html; charset=gbk")}, "1.0.0.0",
         std::string(kLabelBefore), failed + "页面含有无效或无法显示的字符", "提示：",
         mb::kOk | mb::kIconError},
        {"local version unreadable", gbk_answer(page("2.0")), "", std::string(kLabelBefore),
         failed + "无法读取本地版本，无法比较版本", "提示：", mb::kOk | mb::kIconError},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Answers, boxes, the local version and the label are reset per case so each runs as if
        // alone.
        platform.http.answers.clear();
        platform.message_box.shown.clear();
        if (c.answer) {
            answer(*c.answer);
        }
        record.FileVersion = make_owned_text(c.local_version);
        window->set_text("标签", kLabelBefore);

        window->click("按钮2");
        // The label changes on the click itself, before any worker has run, and no box appears
        // until the answer is handled.
        EXPECT_EQ(label(), "正在检查更新...");
        EXPECT_TRUE(platform.message_box.shown.empty()) << "nothing is said before the answer";
        platform.threads.run_all();

        EXPECT_EQ(label(), c.label);
        const fake::ShownMessage& box = only_box();
        EXPECT_EQ(box.text, c.box_text);
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.flags, c.flags);
        // No Yes answer is queued for the fake box, so the fake shell must record no URL.
        EXPECT_TRUE(platform.shell.opened.empty()) << "nothing opens without a Yes";
        EXPECT_FALSE(program.update_check_running);
    }
}

TEST_F(UpdateCheckFlow, FetchesTheFixedAddressOnAWorkerThread) {
    answer(gbk_answer(page("1.0.0.0")));
    window->click("按钮2");
    EXPECT_EQ(platform.threads.pending_workers(), 1u);
    EXPECT_TRUE(platform.http.requests.empty()) << "the main thread does not fetch";
    platform.threads.run_all();
    EXPECT_EQ(platform.http.requests, std::vector<std::string>{std::string(kUrl)});
}

TEST_F(UpdateCheckFlow, RefusesASecondCheckWhileOneRuns) {
    answer(gbk_answer(page("1.0.0.0")));
    window->click("按钮2");
    window->click("按钮2");
    // The direct handler call is refused like the second click while update_check_running is set,
    // so there is still one worker, one request and one box.
    handle_check_update_clicked(program);
    EXPECT_EQ(platform.threads.pending_workers(), 1u);
    EXPECT_EQ(label(), "正在检查更新...");
    platform.threads.run_all();
    EXPECT_EQ(platform.http.requests.size(), 1u);
    EXPECT_EQ(platform.message_box.shown.size(), 1u);

    // Once it has ended, the next click checks again.
    click_and_finish();
    EXPECT_EQ(platform.http.requests.size(), 2u);
    EXPECT_EQ(platform.message_box.shown.size(), 2u);
}

// A click that waited behind the check's own message box must not start a second check.
TEST_F(UpdateCheckFlow, StaysBusyWhileItsBoxIsUp) {
    std::vector<bool> running;
    platform.message_box.while_up = [&](const fake::ShownMessage&) {
        // Records the flag while the offer box is up. It must still be true, since the flag clears
        // only after the box closes.
        running.push_back(program.update_check_running);
    };
    answer(gbk_answer(page("2.0")));
    click_and_finish();
    EXPECT_EQ(running, std::vector<bool>{true});
    EXPECT_FALSE(program.update_check_running);
}

TEST_F(UpdateCheckFlow, YesOpensAnHttpDownloadUrl) {
    // Scheme case, ports, query, fragment and a bracketed IPv6 host are all accepted. The shell
    // receives the URL text unchanged.
    for (const char* url : {"http://update.test/download/quavik-2.0.zip",
                            "HTTPS://update.test:8443/d?v=2.0#top", "http://[::1]:8080/d"}) {
        SCOPED_TRACE(url);
        platform.shell.opened.clear();
        platform.message_box.shown.clear();
        answer(gbk_answer(page("2.0", url)));
        platform.message_box.answers = {mb::kResultYes};
        click_and_finish();
        EXPECT_EQ(platform.shell.opened, std::vector<std::string>{url});
        EXPECT_EQ(platform.message_box.shown.size(), 1u) << "no second box after a good Yes";
    }
}

TEST_F(UpdateCheckFlow, NoOpensNothing) {
    answer(gbk_answer(page("2.0")));
    platform.message_box.answers = {mb::kResultNo};
    click_and_finish();
    EXPECT_TRUE(platform.shell.opened.empty());
    EXPECT_EQ(platform.message_box.shown.size(), 1u);
}

TEST_F(UpdateCheckFlow, YesRefusesAnythingButAnHttpUrl) {
    // Each of these must open nothing. A second box, after the offer, shows kTextBadDownloadUrl.
    const char* refused[] = {"file:///bin/sh",           "-x",
                             "/usr/bin/quavik",          "",
                             "javascript:alert(1)",      "http://update.test/a b",
                             "http://update.test/\r\nx", "#引号http://update.test/d#引号"};
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        platform.message_box.shown.clear();
        answer(gbk_answer(page("2.0", url)));
        platform.message_box.answers = {mb::kResultYes};
        click_and_finish();
        EXPECT_TRUE(platform.shell.opened.empty());
        ASSERT_EQ(platform.message_box.shown.size(), 2u);
        EXPECT_EQ(platform.message_box.shown[1].text, kTextBadDownloadUrl);
        EXPECT_EQ(platform.message_box.shown[1].caption, "提示：");
    }
}

TEST_F(UpdateCheckFlow, SaysSoWhenTheBrowserCannotBeOpened) {
    answer(gbk_answer(page("2.0", "http://update.test/d.zip")));
    platform.message_box.answers = {mb::kResultYes};
    // The shell reports failure, so the second box gives the URL for the user to visit by hand.
    platform.shell.succeed = false;
    click_and_finish();
    ASSERT_EQ(platform.message_box.shown.size(), 2u);
    EXPECT_EQ(platform.message_box.shown[1].text,
              "无法打开浏览器，请手动访问：http://update.test/d.zip");
}

TEST_F(UpdateCheckFlow, AWindowClosedDuringTheCheckIsLeftAlone) {
    answer(gbk_answer(page("2.0")));
    window->click("按钮2");
    // Closing before run_all means the result arrives for a window that is gone: no box is shown,
    // yet the running flag still clears.
    window->close();
    platform.threads.run_all();
    EXPECT_TRUE(platform.message_box.shown.empty());
    EXPECT_FALSE(program.update_check_running);
}

// Pages that try to flood or garble what the user sees: the label keeps one short line, the box
// a bounded number of lines and bytes.
TEST_F(UpdateCheckFlow, BoundsWhatAHostilePageShows) {
    // "A" followed by 1000 CRLF pairs. twenty_lines, "A" plus 19 pairs, is what survives of it in
    // the box: twenty lines, the last one empty.
    std::string thousand_breaks = "A";
    for (int i = 0; i < 1000; ++i) {
        thousand_breaks += "\r\n";
    }
    std::string twenty_lines = "A";
    for (int i = 0; i < 19; ++i) {
        twenty_lines += "\r\n";
    }
    struct Case {
        const char* name;
        std::string edition;
        std::string explain;
        std::string label;
        std::string box_text;
    };
    const std::string failed = std::string(kTextCheckFailed) + "服务器上的版本号无效";
    // A version part may have up to five digits: 00002.0 is shown as is, while 000002.0 and the
    // 500,000 zeros are invalid. Leading spaces or breaks are cut to kMaxEditionShown characters
    // plus "…". Bare LF becomes CRLF, ESC and BEL become '?', and one long line is cut at
    // kMaxExplainShown bytes plus "……".
    const Case cases[] = {
        {"edition of 500,000 leading zeros", std::string(500000, '0') + "2.0", "D",
         std::string(kLabelBefore), failed},
        {"edition part of six digits", "000002.0", "D", std::string(kLabelBefore), failed},
        {"edition after 500,000 spaces", std::string(500000, ' ') + "2.0", "D",
         "本地版本：1.0.0.0   服务器最新版本：" + std::string(kMaxEditionShown, ' ') + "…",
         "发现新版本：" + std::string(kMaxEditionShown, ' ') + "…\r\n\r\nD\r\n\r\n是否下载更新？"},
        {"edition after 1,000 line breaks", thousand_breaks.substr(1) + "2.0", "D",
         "本地版本：1.0.0.0   服务器最新版本：" + std::string(kMaxEditionShown, '?') + "…",
         "发现新版本：" + std::string(kMaxEditionShown, '?') + "…\r\n\r\nD\r\n\r\n是否下载更新？"},
        {"edition part of five digits", "00002.0", "D",
         "本地版本：1.0.0.0   服务器最新版本：00002.0",
         "发现新版本：00002.0\r\n\r\nD\r\n\r\n是否下载更新？"},
        {"explain of 1,000 line breaks", "2.0", thousand_breaks,
         "本地版本：1.0.0.0   服务器最新版本：2.0",
         "发现新版本：2.0\r\n\r\n" + twenty_lines + "……\r\n\r\n是否下载更新？"},
        {"explain with bare LF line ends", "2.0", "a\nb\n",
         "本地版本：1.0.0.0   服务器最新版本：2.0",
         "发现新版本：2.0\r\n\r\na\r\nb\r\n\r\n\r\n是否下载更新？"},
        {"explain with escape sequences", "2.0", "\x1B[2J\x1B]0;x\x07",
         "本地版本：1.0.0.0   服务器最新版本：2.0",
         "发现新版本：2.0\r\n\r\n?[2J?]0;x?\r\n\r\n是否下载更新？"},
        {"explain of 100 kB on one line", "2.0", std::string(100000, 'x'),
         "本地版本：1.0.0.0   服务器最新版本：2.0",
         "发现新版本：2.0\r\n\r\n" + std::string(kMaxExplainShown, 'x') +
             "……\r\n\r\n是否下载更新？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.message_box.shown.clear();
        window->set_text("标签", kLabelBefore);
        answer(gbk_answer(page(c.edition, "http://update.test/d.zip", c.explain)));
        click_and_finish();
        EXPECT_EQ(label(), c.label);
        EXPECT_EQ(only_box().text, c.box_text);
    }
}

// U+202E and its kin never reach a box. On a UTF-8 system they show as '?'; a GBK system has no
// code for them, so the page cannot even be read as program text.
TEST_F(UpdateCheckFlow, ShowsNoFormatCharacterFromThePage) {
    constexpr std::string_view kFormatCharacters =
        "\xC2\xAD\xD8\x9C\xE2\x80\x8B\xE2\x80\x8F\xE2\x80\xAA\xE2\x80\xAE\xE2\x81\xA0\xE2\x81\xA4"
        "\xE2\x81\xA6\xE2\x81\xA9\xEF\xBB\xBF";
    // A UTF-8 page, whatever the program's own encoding: its ASCII frame is the same in both.
    const std::string utf8_page =
        "<meta charset=\"utf-8\">tazep[edition]=2.0[/edition][downloadURL]=http://update.test/"
        "d.zip[/downloadURL][explain]=exe." +
        std::string(kFormatCharacters) + "txt[/explain]var sogou_ad_width=360";
    answer(fake::FakeAnswer{utf8_page, fetch_info(200, "text/html")});
    click_and_finish();
    // The box text is converted back to UTF-16 so each code unit can be tested. A failed
    // conversion gives an empty string, which the ASSERT catches before the loop could pass over
    // nothing.
    const std::u16string box = to_utf16(only_box().text, kProgramCodePage).value_or(u"");
    ASSERT_FALSE(box.empty());
    for (const char16_t unit : box) {
        // The ranges checked here: U+00AD, U+061C, U+200B–U+200F, U+202A–U+202E, U+2060–U+2069 and
        // U+FEFF.
        const bool format = unit == 0x00AD || unit == 0x061C ||
                            (unit >= 0x200B && unit <= 0x200F) ||
                            (unit >= 0x202A && unit <= 0x202E) ||
                            (unit >= 0x2060 && unit <= 0x2069) || unit == 0xFEFF;
        EXPECT_FALSE(format) << "U+" << std::hex << static_cast<unsigned>(unit);
    }
}

// The program ends while a check is on its way: its result never reaches the window or a box,
// and a transfer that has not ended is stopped.
TEST_F(UpdateCheckFlow, ResultsThatComeAfterTheEndAreDropped) {
    struct Case {
        const char* name;
        bool worker_done;  // the result is queued for the main thread already
    };
    const Case cases[] = {{"transfer still running", false}, {"result already queued", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own platform and Program, but both share the fixture's window, so
        // the label checked below is the one this check set.
        fake::FakePlatform fakes;
        Program ending{fakes.facilities()};
        ending.endpoints = program.endpoints;
        ending.window = window;
        fakes.http.answers[std::string(kUrl)] = gbk_answer(page("2.0"));
        handle_check_update_clicked(ending);
        if (c.worker_done) {
            // run_workers finishes only the worker threads, leaving the result queued for the main
            // thread. That is the "already queued" case.
            fakes.threads.run_workers();
        }
        // end_program then a full run_all: neither case may show a box or change the label.
        // stopped holds one entry, true only when the transfer was still running at the end.
        end_program(ending, 0);
        fakes.threads.run_all();
        EXPECT_TRUE(fakes.message_box.shown.empty());
        EXPECT_EQ(label(), "正在检查更新...") << "the label was touched after the end";
        EXPECT_EQ(fakes.http.stopped, std::vector<bool>{!c.worker_done});
    }
}

// One box at a time: a result that comes back while a refused search's box is up waits for it.
TEST_F(UpdateCheckFlow, AResultWaitsForTheBoxThatIsUp) {
    answer(gbk_answer(page("2.0")));
    window->click("按钮2");
    // The fetch is done and its result waits in the main thread's queue.
    platform.threads.run_workers();  // the result is on its way to the main thread
    std::string label_under_the_box;
    // While the refusal box is up, the event loop is run under it. The queued result must not be
    // handled yet: the label stays at the checking text, and only one box is ever up at once.
    platform.message_box.while_up = [&](const fake::ShownMessage& box) {
        if (box.caption == "提示：") {
            platform.threads.run_all();  // the event loop runs under the box
            label_under_the_box = label();
        }
    };
    window->click("按钮1");  // the boxes are empty: refused, in a box
    EXPECT_EQ(platform.message_box.boxes_up_at_once, 1);
    ASSERT_EQ(platform.message_box.shown.size(), 2u);
    EXPECT_EQ(platform.message_box.shown[0].caption, "提示：");
    // The refusal comes first and the offer only after it closes, and the label shows the versions
    // only then.
    EXPECT_EQ(platform.message_box.shown[1].caption, "发现新版本");
    EXPECT_EQ(label_under_the_box, "正在检查更新...");
    EXPECT_EQ(label(), "本地版本：1.0.0.0   服务器最新版本：2.0");
    EXPECT_FALSE(program.update_check_running);
}

// ---------------------------------------------------------------------------------------------
// The texts themselves.

// Where no update server is named (none at all, or the reserved placeholder a build carries),
// the check asks nobody and says how to name one; a named server that refuses is a failure of
// the check, never "no update".
TEST_F(UpdateCheckFlow, WithoutAnUpdateServerSaysHowToSetOne) {
    program.settings_files = {"/home/u/.config/quavik/quavik.conf", "/etc/quavik/quavik.conf"};
    struct Case {
        const char* name;
        const char* host;
        bool asks;          // the page is fetched
        std::string start;  // the box's text starts so
    };
    const Case cases[] = {
        {"none", "", false, "没有设置更新服务器"},
        {"the placeholder", "update.quavik.example", false, "没有设置更新服务器"},
        {"the placeholder with a port", "update.quavik.example:8080", false, "没有设置更新服务器"},
        {"the placeholder in capitals, with a root dot", "UPDATE.EXAMPLE.", false,
         "没有设置更新服务器"},
        {"a real one that refuses", "127.0.0.1:1", true, "检查更新失败："},
        {"a name that only ends like the placeholder", "myexample.org", true, "检查更新失败："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.message_box.shown.clear();
        platform.http.requests.clear();
        program.endpoints.update_host = c.host;
        click_and_finish();
        EXPECT_EQ(platform.http.requests.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(label(), kLabelBefore);
        const std::string& text = only_box().text;
        EXPECT_TRUE(text.starts_with(c.start)) << text;
        if (!c.asks) {
            EXPECT_NE(text.find("/home/u/.config/quavik/quavik.conf"), std::string::npos) << text;
            EXPECT_NE(text.find("update_host = "), std::string::npos) << text;
            EXPECT_NE(text.find("QUAVIK_UPDATE_HOST"), std::string::npos) << text;
            EXPECT_EQ(only_box().flags, mb::kOk | mb::kIconWarning);
        }
        EXPECT_FALSE(program.update_check_running);
    }
}

TEST(UpdateTexts, JoinAsTheMessagesRead) {
    EXPECT_EQ(update_version_line("1.0.0.0", "2.0"), "本地版本：1.0.0.0   服务器最新版本：2.0");
    EXPECT_EQ(update_offer_text("2.0", "D"), "发现新版本：2.0\r\n\r\nD\r\n\r\n是否下载更新？");
    // The checking text must end in three ASCII dots.
    EXPECT_EQ(kTextChecking.substr(kTextChecking.size() - 3), "...");

    // In GBK, as the Windows build writes them: full-width colon A3 BA, full-width question mark
    // A3 BF, three ASCII spaces before the server label.
    const std::string line = to_gbk(update_version_line("1", "2"));
    EXPECT_EQ(line,
              "\xB1\xBE\xB5\xD8\xB0\xE6\xB1\xBE\xA3\xBA"
              "1   "
              "\xB7\xFE\xCE\xF1\xC6\xF7\xD7\xEE\xD0\xC2\xB0\xE6\xB1\xBE\xA3\xBA"
              "2");
    const std::string offer = to_gbk(update_offer_text("2.0", "D"));
    EXPECT_TRUE(offer.ends_with("\xA3\xBF"));

    // A description that would fill the screen is cut on a character boundary.
    std::string at_limit = "xx";
    // "xx" plus three-byte characters makes the length land exactly on kMaxExplainShown; the
    // ASSERT checks that it did. At the limit, nothing is cut.
    while (at_limit.size() < kMaxExplainShown) {
        at_limit += "新";
    }
    ASSERT_EQ(at_limit.size(), kMaxExplainShown);
    EXPECT_EQ(update_offer_text("2.0", at_limit),
              "发现新版本：2.0\r\n\r\n" + at_limit + "\r\n\r\n是否下载更新？");
    // One extra leading byte shifts every character boundary. Cutting at kMaxExplainShown or
    // kMaxExplainShown - 1 would split a character, so the cut backs off to kMaxExplainShown - 2,
    // which falls on a boundary.
    const std::string over_limit = "x" + at_limit;  // "xxx", then three-byte characters
    const std::string cut = update_offer_text("2.0", over_limit);
    EXPECT_EQ(cut, "发现新版本：2.0\r\n\r\n" + over_limit.substr(0, kMaxExplainShown - 2) +
                       "……\r\n\r\n是否下载更新？");
    // Conversion to GBK would fail on a half character, so success shows the cut fell on a
    // boundary.
    EXPECT_TRUE(convert_code_page(cut, kProgramCodePage, kCodePageGbk).has_value())
        << "no character is cut in half";
    EXPECT_EQ(to_gbk(kCaptionNotice), "\xCC\xE1\xCA\xBE\xA3\xBA");
}

TEST(SafeDownloadUrl, AcceptsOnlyAbsoluteHttpUrls) {
    struct Case {
        const char* url;
        bool safe;
    };
    // Accepted: http or https in any case, a non-empty host, an optional numeric port, and a
    // closed, non-empty IPv6 bracket. Refused: user info, an empty port or one of 123456, letters
    // in the port, and a non-ASCII host. Also refused are leading or trailing spaces and any tab,
    // DEL, quote, angle bracket or backslash.
    const Case cases[] = {
        {"http://update.quavik.example/download/quavik-2.0.zip", true},
        {"https://update.quavik.example/d", true},
        {"Http://host", true},
        {"http://host:8080", true},
        {"http://host/p?a=1&b=%20#f", true},
        {"http://[2001:db8::1]:80/d", true},
        {"http://127.0.0.1/d", true},
        {"", false},
        {"http://", false},
        {"http:///path", false},
        {"http:host/d", false},
        {"//host/d", false},
        {"ftp://host/d", false},
        {"file:///bin/sh", false},
        {"-x", false},
        {"--help http://host/", false},
        {" http://host/", false},
        {"http://host/ ", false},
        {"http://host/a\tb", false},
        {"http://host/a\x7f", false},
        {"http://host/\"x", false},
        {"http://host/<x>", false},
        {"http://host\\evil/", false},
        {"http://user:pw@host/", false},
        {"http://host:/", false},
        {"http://host:123456/", false},
        {"http://host:8a/", false},
        {"http://[::1/", false},
        {"http://[]/", false},
        {"http://hóst/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(is_safe_download_url(c.url), c.safe);
    }
    EXPECT_TRUE(is_safe_download_url("http://h/" + std::string(2000, 'a')));
    EXPECT_FALSE(is_safe_download_url("http://h/" + std::string(2100, 'a')));
}

}  // namespace
}  // namespace quavik
