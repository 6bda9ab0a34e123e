#pragma once
// The demonstration window of board firmware 1.

#include "EvalBoardFrm.h"

namespace tessel {

class EvalBoard2Frm : public EvalBoardFrm {
    Q_OBJECT
public:
    explicit EvalBoard2Frm(QWidget* parent = nullptr) : EvalBoardFrm(1, "EvalBoard2Frm", parent) {}
};

}  // namespace tessel
