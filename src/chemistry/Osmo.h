#pragma once

// The reverse-osmosis unit: real production, rejection and flow restrictor from the membrane's
// rating, the feed pressure and the water temperature; the membrane's quality from the TDS of the
// feed and product water, on a red-to-green bar. Every keystroke recomputes everything.

#include "shell/tool/ToolForm.h"

#include <optional>

class QLineEdit;
class PictureBox;

class Osmo : public ToolForm {
    Q_OBJECT
public:
    Osmo();

    QLineEdit* GPD = nullptr;
    QLineEdit* P = nullptr;
    QLineEdit* T = nullptr;
    QLineEdit* Qgj = nullptr;
    QLineEdit* Qlh = nullptr;
    QLineEdit* Ret = nullptr;
    QLineEdit* RO = nullptr;
    QLineEdit* Restr = nullptr;
    QLineEdit* TDSin = nullptr;
    QLineEdit* TDSout = nullptr;
    QLineEdit* Quality = nullptr;
    PictureBox* Legend = nullptr;

    void Calcul();

    // Where the quality marker was drawn, as a fraction of the bar; nothing when there is none.
    std::optional<double> MarkerAt() const { return marker_; }

protected:
    void ResetControls() override;
    void AfterParameters() override;

private:
    void DrawBar(std::optional<double> marker);
    std::optional<double> marker_;
};
