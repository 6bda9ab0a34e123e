#pragma once
// The demonstration window of board firmware 70.

#include "EvalBoardFrm.h"

namespace tessel {

class EvalBoard4Frm : public EvalBoardFrm {
    Q_OBJECT
public:
    explicit EvalBoard4Frm(QWidget* parent = nullptr) : EvalBoardFrm(70, "EvalBoard4Frm", parent) {}
};

}  // namespace tessel
