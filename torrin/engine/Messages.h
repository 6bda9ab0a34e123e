#pragma once
// The message box that the engine shows its errors in, as an interface so that the engine needs no
// window.

#include <string>

namespace torrin {

// Message boxes of the downloader: one OK button and the exclamation icon (flags 48) each.
class Messages {
public:
    virtual ~Messages() = default;
    virtual void MsgBox(const std::string& text, const std::string& title) = 0;
};

}  // namespace torrin
