#pragma once
// The demonstration window of board firmware 58.

#include "EvalBoardFrm.h"

namespace tessel {

class EvalBoard3Frm : public EvalBoardFrm {
    Q_OBJECT
public:
    explicit EvalBoard3Frm(QWidget* parent = nullptr) : EvalBoardFrm(58, "EvalBoard3Frm", parent) {}
};

}  // namespace tessel
