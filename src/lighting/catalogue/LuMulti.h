#pragma once

// "Multi Lum": up to three luminaire types chosen in the catalogue combined into one installation.
// For each type the user sets a number of units; the window works out the common power setting that
// delivers the required flux and shows per type and in total the power, flux, illuminance at the
// surface, mid-depth and bottom, and PAR at the surface. Each power setting may then be overwritten.
// The catalogue fills the hand-off record and the name, surface and height boxes and shows it modal.

#include "shell/tool/ToolForm.h"

#include <array>

class QLabel;
class QLineEdit;

class LuMulti : public ToolForm {
    Q_OBJECT
public:
    LuMulti();

    // Rows 1 to 3 are the types; index 0 is the totals line (and unused where there is none).
    std::array<QLineEdit*, 4> Make{}, Nbre{}, Percent{};
    std::array<QLineEdit*, 4> Power{}, Flux{}, LuxTop{}, LuxMid{}, LuxBot{}, PAR{};
    QLineEdit *Surface = nullptr, *He = nullptr;

    // Loads the window (its boxes back to their design values), lets `fill` write the caller's
    // boxes, computes everything, and waits until the user closes it.
    template <typename Fill> void ShowModal(Fill&& fill)
    {
        if (!Open())
            return;
        fill(*this);
        Run();
    }

    void Form_Activate();
    void Nbre_Change(int index);
    void Percent_Change(int index);
    void RecomputeMix();

protected:
    bool KeepsParameterFile() const override { return false; }
    void ResetControls() override;

private:
    void BuildControls();
    bool Open();
    void Run();
};

// The window's one instance.
LuMulti* LuMultiWindow();
