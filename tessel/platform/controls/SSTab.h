#pragma once
// A tab set. Click(previousTab) is raised after the shown tab changed, whether the user
// clicked another tab or CurrentTab was set to another tab from code; CurrentTab already
// holds the new tab then. Adding the first tab shows it without a Click.

#include <QTabWidget>

namespace tessel::platform {

class SSTab : public QTabWidget {
    Q_OBJECT
public:
    explicit SSTab(QWidget* parent = nullptr);

    int CurrentTab() const { return currentIndex(); }
    void setCurrentTab(int tab) { setCurrentIndex(tab); }

signals:
    void Click(int previousTab);

private:
    void TabShown(int tab);

    int shown_ = -1;
};

}  // namespace tessel::platform
