#pragma once
// The message box facility: a box modal to the whole program, with the system's button and icon
// flags, returning the button pressed. One box at a time: what would speak while a box is up
// waits for it to close (when_no_box_is_up).
#include <functional>
#include <string_view>
#include <vector>

namespace quavik {

namespace mb {
// Buttons (low nibble) and icons, with the system's values.
constexpr unsigned kOk = 0x00;
constexpr unsigned kYesNo = 0x04;
constexpr unsigned kIconError = 0x10;
constexpr unsigned kIconQuestion = 0x20;
constexpr unsigned kIconWarning = 0x30;
constexpr unsigned kIconInformation = 0x40;

// What show_message_box returns.
constexpr int kResultOk = 1;
constexpr int kResultYes = 5;
constexpr int kResultNo = 6;
}  // namespace mb

class MessageBoxes {
  public:
    virtual ~MessageBoxes() = default;

    // Main thread. Shows the box and returns the button pressed; tasks held back while it was
    // up run right after the last box has closed, in the order they came.
    int show_message_box(std::string_view text, std::string_view caption, unsigned flags);

    // Whether a box of the program is up (the main thread's event loop keeps running under it,
    // so a result that comes back meanwhile finds it there).
    bool box_is_up() const { return boxes_up_ > 0; }

    // Main thread. Runs `task` now when no box is up; otherwise holds it until the last box
    // has closed.
    void when_no_box_is_up(std::function<void()> task);

  protected:
    // The backend's box: shown and waited for.
    virtual int show_box(std::string_view text, std::string_view caption, unsigned flags) = 0;

  private:
    int boxes_up_ = 0;
    std::vector<std::function<void()>> held_;
};

}  // namespace quavik
