#pragma once
// A chip register as the dialogs show it: a title, sixteen "1"/"0" cells from bit 15 at the
// left to bit 0 at the right under the end labels "15" and "0", the value as "0x" and upper-case
// hexadecimal, and the names of its fields under brackets joining each to its bits.

#include <QLabel>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <vector>

namespace tessel {

// Object names of a display's controls: the cells are cellArray_0 .. cellArray_15.
struct RegisterDisplayNames {
    QString cellArray;
    QString valueLabel;
    QString titleLabel;
    QString highEndLabel;
    QString lowEndLabel;
};

struct FieldName {
    QString text;
    int highBit;
    int lowBit;
};

class RegisterDisplay : public QWidget {
public:
    RegisterDisplay(int address, const QString& title, const RegisterDisplayNames& names,
                    std::vector<FieldName> fields, QWidget* parent = nullptr);

    // The display routine: reads the register afresh and shows it. A read that delivered no
    // value leaves the display as it was.
    void Refresh();
    void ShowValue(std::int32_t value);
    QLabel* Cell(int bit) const { return cells_[bit]; }
    QLabel* ValueLabel() const { return value_; }

private:
    int address_;
    std::array<QLabel*, 16> cells_{};
    QLabel* value_ = nullptr;
};

}  // namespace tessel
