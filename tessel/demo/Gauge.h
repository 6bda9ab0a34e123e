#pragma once
// A gauge that fills in proportion to Value against FullScale; values beyond either end show
// as an empty or a full gauge.

#include <QWidget>

namespace tessel {

class Gauge : public QWidget {
public:
    Gauge(const QString& objectName, int fullScale, QWidget* parent = nullptr);

    double Value() const { return value_; }
    void setValue(double value);
    int FullScale() const { return fullScale_; }
    void setFullScale(int fullScale);
    QSize sizeHint() const override { return {18, 120}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0;
    int fullScale_;
};

}  // namespace tessel
