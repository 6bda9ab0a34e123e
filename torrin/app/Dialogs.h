#pragma once
// The window's modal dialogs behind one interface, so that tests answer them without showing
// anything; QtDialogs shows the real ones.

#include <string>

class QWidget;

namespace torrin {

// The window's modal dialogs: message boxes (flags 48: OK button, exclamation icon), the
// file-open dialog and a yes/no question. Tests answer them without showing anything.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void MsgBox(const std::string& text, const std::string& title) = 0;
    // `filter` is "description|pattern"; an empty text when the dialog was cancelled.
    virtual std::string OpenFile(const std::string& filter) = 0;
    virtual bool Confirm(const std::string& text, const std::string& title) = 0;
};

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    void MsgBox(const std::string& text, const std::string& title) override;
    std::string OpenFile(const std::string& filter) override;
    bool Confirm(const std::string& text, const std::string& title) override;

private:
    QWidget* parent_;
};

}  // namespace torrin
