#pragma once
// Message boxes and file dialogs that record what the program asked and answer at once from
// a script the test fills.

#include <deque>
#include <vector>

#include "Platform.h"

namespace tessel::testing {

struct ShownMessage {
    std::string text;
    int flags;
    std::string title;
    bool operator==(const ShownMessage&) const = default;
};

class TestMessageBoxes : public platform::MessageBoxes {
public:
    // Answers the next boxes in order; once the script is used up every box answers OK.
    void Answer(int answer) { answers_.push_back(answer); }
    int Show(const std::string& text, int flags, const std::string& title) override;
    const std::vector<ShownMessage>& Shown() const { return shown_; }

private:
    std::deque<int> answers_;
    std::vector<ShownMessage> shown_;
};

class TestFileDialogs : public platform::FileDialogs {
public:
    // Answers the next dialogs in order with a path or, given nothing, a cancel; once the
    // script is used up every dialog is cancelled.
    void Answer(std::optional<std::string> path) { answers_.push_back(std::move(path)); }
    std::optional<std::string> Show(const platform::FileDialogRequest& request) override;
    const std::vector<platform::FileDialogRequest>& Requests() const { return requests_; }

private:
    std::deque<std::optional<std::string>> answers_;
    std::vector<platform::FileDialogRequest> requests_;
};

}  // namespace tessel::testing
