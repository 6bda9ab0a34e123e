/*
 * Both fakes record each request, then answer from the front of their script, falling back to OK
 * or a cancel once it is empty.
 */
#include "TestDialogs.h"

namespace tessel::testing {

int TestMessageBoxes::Show(const std::string& text, int flags, const std::string& title) {
    shown_.push_back({text, flags, title});
    if (answers_.empty()) return platform::kOk;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::optional<std::string> TestFileDialogs::Show(const platform::FileDialogRequest& request) {
    requests_.push_back(request);
    if (answers_.empty()) return std::nullopt;
    // Moved out before pop_front destroys the front entry.
    auto answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

}  // namespace tessel::testing
