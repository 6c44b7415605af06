#include "platform/message_box.h"

#include <utility>

namespace quavik {

int MessageBoxes::show_message_box(std::string_view text, std::string_view caption,
                                   unsigned flags) {
    ++boxes_up_;
    const int answer = show_box(text, caption, flags);
    --boxes_up_;
    // A held task may show a box of its own, and hold others behind it: take one at a time.
    while (boxes_up_ == 0 && !held_.empty()) {
        std::function<void()> task = std::move(held_.front());
        held_.erase(held_.begin());
        task();
    }
    return answer;
}

void MessageBoxes::when_no_box_is_up(std::function<void()> task) {
    if (boxes_up_ > 0) {
        held_.push_back(std::move(task));
        return;
    }
    task();
}

}  // namespace quavik
