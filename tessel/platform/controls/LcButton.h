#pragma once
// The working button of every window. Caption may carry an '&' accelerator ("E&xit");
// a disabled button raises no Click.

#include <QPushButton>

namespace tessel::platform {

class LcButton : public QPushButton {
    Q_OBJECT
public:
    explicit LcButton(const QString& caption = {}, QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    bool Enabled() const { return isEnabled(); }

signals:
    void Click();
};

}  // namespace tessel::platform
