// The browser through the toolkit, where none can be opened: the program says so in its own box
// (ui/handlers.cpp), and the toolkit adds none of its own.
#include <wx/log.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui_test_support.h"

namespace quavik::testing {
namespace {

// Keeps what the toolkit logs, which its own log target would show in a box.
class RecordingLog : public wxLog {
  public:
    std::vector<std::string> messages;

  protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override {
        messages.push_back(wx::from_wx(message));
    }
};

// Run by its own test command, with no browser to be found: no desktop entries, no
// mimeapps.list, no xdg-open on the PATH (QUAVIK_TEST_NO_BROWSER tells that the command set
// this up; on a desktop the test would open a real browser).
TEST(NoBrowserGuiTest, FailsWithoutABoxOfTheToolkit) {
    if (std::getenv("QUAVIK_TEST_NO_BROWSER") == nullptr) {
        GTEST_SKIP() << "needs the environment of the no_browser_gui_test command";
    }
    auto* recording = new RecordingLog;
    wxLog* previous = wxLog::SetActiveTarget(recording);
    wx::WxShell shell;
    const bool opened = shell.open_url_in_browser("http://127.0.0.1:9/quavik-2.0.zip");
    // What is logged reaches the active target at once; the toolkit's own target would keep it
    // for a box at the next idle time.
    wxLog::FlushActive();
    const std::vector<std::string> messages = recording->messages;
    delete wxLog::SetActiveTarget(previous);

    EXPECT_FALSE(opened) << "a failure must reach the program, which says so";
    for (const std::string& message : messages) {
        ADD_FAILURE() << "the toolkit logged: " << message;
    }
}

}  // namespace
}  // namespace quavik::testing
