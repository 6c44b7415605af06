// The window's handlers against the headless platform: the version label and the search.
#include "ui/handlers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "backends/fake/fake_platform.h"
#include "frame/event_dispatcher.h"
#include "frame/frame.h"
#include "ui/bundled_service.h"

namespace quavik {
namespace {

// The fixture builds a Program over the fake platform's headless facilities. The fake's GUI,
// message box, HTTP and thread records let each test see what the handlers did.
class HandlersTest : public ::testing::Test {
  protected:
    fake::FakePlatform platform;
    Program program{platform.facilities()};

    void SetUp() override {
        // Window definitions and the event dispatcher must exist before load_start_window creates
        // the start window.
        program.frame.definitions = load_window_definitions();
        program.frame.events = std::make_unique<EventDispatcher>(program);
        // The executable path does not exist. With this setup the version label test expects the
        // "unknown" text.
        program.executable_path = "/nonexistent/quavik";
        // A fixed host address means the handlers navigate directly and start no bundled service.
        // BundledSearch replaces it with "local".
        program.endpoints.search_host = "127.0.0.1:8080";
        program_version_info = create_file_version_info();
        load_start_window(program, kStartWindowName);
    }
    // release_program_globals clears the globals that SetUp set, so the next test starts from
    // nothing.
    void TearDown() override { release_program_globals(); }

    // This dereferences the window that load_start_window created in SetUp.
    fake::FakeWindow& window() { return *platform.gui.window(); }
    void type(std::string_view province, std::string_view city, std::string_view pattern) {
        window().type("编辑框2", province);
        window().type("编辑框3", city);
        window().type("编辑框4", pattern);
    }
};

TEST_F(HandlersTest, StartShowsTheSearchPageForValidValues) {
    struct Case {
        const char* name;
        const char* province;
        const char* city;
        const char* pattern;
        const char* url;
    };
    // Values are trimmed and the pattern is upper-cased before the address is built. A city ID
    // does not have to begin with its province's ID.
    const Case cases[] = {
        {"as typed", "10", "101", "AAAA",
         "http://127.0.0.1:8080/num.php?shengfenid=10&shiquid=101&lh=AAAA"},
        {"lower case with spaces around", " 10 ", "\t101", "  aaaa ",
         "http://127.0.0.1:8080/num.php?shengfenid=10&shiquid=101&lh=AAAA"},
        {"city whose ID does not start with its province's", "18", "720", "ABAB",
         "http://127.0.0.1:8080/num.php?shengfenid=18&shiquid=720&lh=ABAB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Addresses are cleared in each case, so the check sees exactly one navigation per click.
        window().addresses.clear();
        type(c.province, c.city, c.pattern);
        window().click("按钮1");
        EXPECT_EQ(window().addresses, std::vector<std::string>{c.url});
        EXPECT_TRUE(platform.message_box.shown.empty());
    }
}

// A system without a browser engine: the click says so instead of doing nothing, and the next
// click tries again (the engine may have come meanwhile).
TEST_F(HandlersTest, StartSaysSoWhenTheViewHasNoBrowser) {
    type("10", "101", "AAAA");
    // browser_fails makes the fake view refuse to navigate. The click then shows an error box and
    // records no address.
    window().browser_fails = true;
    window().click("按钮1");
    ASSERT_EQ(platform.message_box.shown.size(), 1u);
    EXPECT_EQ(platform.message_box.shown[0].text, kTextNoBrowser);
    EXPECT_EQ(platform.message_box.shown[0].caption, "提示：");
    EXPECT_EQ(platform.message_box.shown[0].flags, mb::kOk | mb::kIconError);

    window().browser_fails = false;
    window().click("按钮1");
    EXPECT_EQ(window().addresses,
              std::vector<std::string>{
                  "http://127.0.0.1:8080/num.php?shengfenid=10&shiquid=101&lh=AAAA"});
    // The second click adds no new message box, so the earlier failure leaves no state behind.
    EXPECT_EQ(platform.message_box.shown.size(), 1u);
}

TEST_F(HandlersTest, StartRefusesBadValuesWithAMessageAndSendsNothing) {
    struct Case {
        const char* name;
        const char* province;
        const char* city;
        const char* pattern;
        const char* message_part;
    };
    // Refusal cases: a pattern carrying "&" or "#" is refused as an unknown pattern, so nothing
    // extra can reach the query string. CJK in the city box is refused as a bad city ID.
    const Case cases[] = {
        {"empty boxes", "", "", "", "省份id"},
        {"city of another province", "11", "101", "AAAA", "内蒙古地区"},
        {"unknown pattern", "10", "101", "ABCABC", "靓号类型"},
        {"query injection in the pattern", "10", "101", "AAAA&lh=AA#x", "靓号类型"},
        {"CJK in the city box", "10", "呼和浩特", "AAAA", "市区id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.message_box.shown.clear();
        type(c.province, c.city, c.pattern);
        window().click("按钮1");
        EXPECT_TRUE(window().addresses.empty());
        ASSERT_EQ(platform.message_box.shown.size(), 1u);
        // Only a fragment of the message is checked, so it names the box that was refused.
        EXPECT_NE(platform.message_box.shown[0].text.find(c.message_part), std::string::npos)
            << platform.message_box.shown[0].text;
    }
}

TEST_F(HandlersTest, UnboundButtonsDoNothing) {
    type("10", "101", "AAAA");
    // The click goes to buttons, a label, an edit box and the HTML view that have no click
    // handler. None of them navigates, shows a box or sends an HTTP request.
    for (const char* unit : {"按钮3", "按钮4", "按钮5", "标签", "编辑框1", "超文本浏览框1"}) {
        window().click(unit);
    }
    EXPECT_TRUE(window().addresses.empty());
    EXPECT_TRUE(platform.message_box.shown.empty());
    EXPECT_TRUE(platform.http.requests.empty());
}

TEST_F(HandlersTest, VersionLabelSaysPlainlyWhenTheRecordCannotBeRead) {
    EXPECT_EQ(window().read_text("标签"), "当前版本：未知（无法读取程序的版本信息）");
}

// The bundled service: started on the first sign of a search (once), asked for the page once
// it listens, started again when it has ended on its own; a service that does not start is
// reported with its reason, and the search is not lost for the next click.
class BundledSearch : public HandlersTest {
  protected:
    // "local" as the search host selects the bundled service. The fake's local_service.host is the
    // address it reports once listening, and kPage is built from it.
    void SetUp() override {
        HandlersTest::SetUp();
        program.endpoints.search_host = "local";
        program.endpoints.stock_file = "/srv/stock.csv";
        platform.local_service.host = "127.0.0.1:41234";
    }
    static constexpr const char* kPage =
        "http://127.0.0.1:41234/num.php?shengfenid=10&shiquid=101&lh=AAAA";
};

TEST_F(BundledSearch, StartsOnTheFirstSignOfASearchAndOnlyOnce) {
    // Loading the window in SetUp starts no service.
    EXPECT_TRUE(platform.local_service.starts.empty());  // not while the window starts
    window().show_search_intent();
    window().show_search_intent();
    // Two signs of a search lead to one start, which carries the configured stock file.
    ASSERT_EQ(platform.local_service.starts.size(), 1u);
    EXPECT_EQ(platform.local_service.starts[0].stock_file, std::filesystem::path("/srv/stock.csv"));
    // Running all pending work lets the service reach the listening state before the click. The
    // click then navigates at once and starts nothing.
    platform.threads.run_all();

    type("10", "101", "AAAA");
    window().click("按钮1");
    EXPECT_EQ(window().addresses, std::vector<std::string>{kPage});
    EXPECT_EQ(platform.local_service.starts.size(), 1u);
}

// Two clicks arrive before the service listens. Only one start happens, and only the later search
// (ABCD) is shown.
TEST_F(BundledSearch, TheFirstSearchWaitsUntilItListensAndTheLatestOneIsShown) {
    type("10", "101", "AAAA");
    window().click("按钮1");
    type("10", "101", "ABCD");
    window().click("按钮1");
    EXPECT_TRUE(window().addresses.empty());  // not yet listening
    EXPECT_EQ(platform.local_service.starts.size(), 1u);
    platform.threads.run_all();
    EXPECT_EQ(window().addresses,
              std::vector<std::string>{
                  "http://127.0.0.1:41234/num.php?shengfenid=10&shiquid=101&lh=ABCD"});
    EXPECT_TRUE(platform.message_box.shown.empty());
}

TEST_F(BundledSearch, AServiceThatEndedOnItsOwnIsStartedAgain) {
    window().show_search_intent();
    platform.threads.run_all();
    // The process is marked as ended, and the fake's host changes. The page must then use the
    // address of the new start.
    platform.local_service.processes.back()->alive = false;
    platform.local_service.host = "127.0.0.1:50000";
    type("10", "101", "AAAA");
    window().click("按钮1");
    platform.threads.run_all();
    EXPECT_EQ(platform.local_service.starts.size(), 2u);
    EXPECT_EQ(window().addresses,
              std::vector<std::string>{
                  "http://127.0.0.1:50000/num.php?shengfenid=10&shiquid=101&lh=AAAA"});
}

TEST_F(BundledSearch, AServiceThatDoesNotStartIsReportedWithItsReason) {
    struct Case {
        const char* name;
        std::string start_failure;
        std::string listen_failure;
    };
    // The two failures fill different fields. The message is kTextServiceFailed followed by
    // whichever reason is not empty.
    const Case cases[] = {
        {"cannot be run", "cannot run /usr/bin/quavik-service: No such file or directory", ""},
        {"ends without listening", "", "it ended with exit code 2: no good row in stock.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.message_box.shown.clear();
        platform.local_service.start_failure = c.start_failure;
        platform.local_service.listen_failure = c.listen_failure;
        // A failure after a mere sign of a search tells nobody: no search waits for it.
        window().show_search_intent();
        // Running the pending work lets the failed start finish before the message box is checked.
        platform.threads.run_all();
        EXPECT_TRUE(platform.message_box.shown.empty());

        type("10", "101", "AAAA");
        window().click("按钮1");
        platform.threads.run_all();
        EXPECT_TRUE(window().addresses.empty());
        ASSERT_EQ(platform.message_box.shown.size(), 1u);
        EXPECT_EQ(platform.message_box.shown[0].text,
                  std::string(kTextServiceFailed) + c.start_failure + c.listen_failure);
        EXPECT_EQ(platform.message_box.shown[0].flags, mb::kOk | mb::kIconError);
    }
    // Once it can start, the next click searches.
    platform.local_service.start_failure.clear();
    platform.local_service.listen_failure.clear();
    // The boxes still hold the values typed in the last case, so a click alone repeats that
    // search.
    window().click("按钮1");
    platform.threads.run_all();
    EXPECT_EQ(window().addresses, std::vector<std::string>{kPage});
}

TEST_F(BundledSearch, EndsWithTheProgramAndAnAnswerAfterTheEndIsDropped) {
    type("10", "101", "AAAA");
    window().click("按钮1");
    // Only the worker tasks run here, so the service listens but its answer is still queued for
    // the window.
    platform.threads.run_workers();  // it listens, but the answer has not reached the window
    const auto process = platform.local_service.processes.back();
    // end_program stops the service process. The answer that run_all delivers afterwards must not
    // navigate.
    end_program(program, 0);
    EXPECT_FALSE(process->alive);
    platform.threads.run_all();
    EXPECT_TRUE(window().addresses.empty());
}

TEST_F(BundledSearch, ANamedHostIsUsedAsItStands) {
    // A named host is not "local", so no service starts, even after a sign of a search. The
    // address uses the host exactly as written.
    program.endpoints.search_host = "num.example.org";
    window().show_search_intent();
    type("10", "101", "AAAA");
    window().click("按钮1");
    EXPECT_TRUE(platform.local_service.starts.empty());
    EXPECT_EQ(window().addresses,
              std::vector<std::string>{
                  "http://num.example.org/num.php?shengfenid=10&shiquid=101&lh=AAAA"});
}

TEST(VersionLabelText, ShowsTheFileVersion) {
    FileVersionInfo record;
    record.FileVersion = make_owned_text("1.0.0.0", kVersionMemberBlockSize);
    // The label shows FileVersion only when the flag is true. A false flag, or a record with no
    // FileVersion, gives the "unknown" text.
    EXPECT_EQ(version_label_text(record, true), "当前版本：1.0.0.0");
    EXPECT_EQ(version_label_text(record, false), "当前版本：未知（无法读取程序的版本信息）");
    EXPECT_EQ(version_label_text(FileVersionInfo{}, true),
              "当前版本：未知（无法读取程序的版本信息）");
}

}  // namespace
}  // namespace quavik
