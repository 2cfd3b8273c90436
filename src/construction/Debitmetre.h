#pragma once

// The flow-meter tool: from one measured point (graduation and flow) it gives the flow at ten
// graduations spread evenly up to the top one, the flow growing with the square root of the
// graduation. It keeps no parameter file.

#include "shell/tool/ToolForm.h"

#include <array>

class QLabel;
class QLineEdit;

class Debitmetre : public ToolForm {
    Q_OBJECT
public:
    Debitmetre();

    // Index 0 the measured point, 10 the top graduation, 1 to 9 the graduations in between.
    std::array<QLineEdit*, 11> G{};
    std::array<QLineEdit*, 11> D{};
    QLabel* Picture1 = nullptr;

    bool Busy = false;

    void D_Change(int index);
    void G_Change(int index);
    void Calcul();

protected:
    void ResetControls() override;
};
