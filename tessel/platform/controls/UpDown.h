#pragma once
// A pair of arrows that steps an integer by Increment within Min..Max. Bound to a buddy box,
// a click steps the number in the box (what the user typed counts) and writes the result
// back to it; unbound, it steps Value alone. Change is raised when a click or setValue
// changes the number (Value, or the buddy's number for a click), never when it stays.

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace tessel::platform {

class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    QLineEdit* Buddy() const { return buddy_; }
    void setBuddy(QLineEdit* buddy) { buddy_ = buddy; }
    int Increment() const { return increment_; }
    void setIncrement(int increment) { increment_ = increment; }
    int Min() const { return min_; }
    void setMin(int min) { min_ = min; }
    int Max() const { return max_; }
    void setMax(int max) { max_ = max; }

    int Value() const { return value_; }
    // Clamped to the range; the buddy shows the new value.
    void setValue(int value);

public slots:
    // What a click on the upper or lower arrow does.
    void StepUp() { Step(increment_); }
    void StepDown() { Step(-static_cast<long long>(increment_)); }

signals:
    void Change();

private:
    void Step(long long delta);
    long long StartingNumber() const;
    int Clamped(long long value) const;
    void Show(int value);

    QToolButton* up_;
    QToolButton* down_;
    QLineEdit* buddy_ = nullptr;
    int increment_ = 1;
    int min_ = 0;
    int max_ = 10;
    int value_ = 0;
};

}  // namespace tessel::platform
