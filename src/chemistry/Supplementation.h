#pragma once

// Dosing with named salts: measured and desired calcium, magnesium and alkalinity, the volume of
// water, and for each salt the grams to add, the saturated solution that holds them and the
// millilitres to give each day; the salinity and density after dosing; either column shown in the
// Ca Mg KH diagram.

#include "shell/tool/ToolForm.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Supplementation : public ToolForm {
    Q_OBJECT
public:
    Supplementation();

    // Index 0: measured ("Mesurés"); index 1: desired ("Souhaités").
    std::array<QLineEdit*, 2> Mg{};
    std::array<QLineEdit*, 2> KH{};
    std::array<QLineEdit*, 2> ppmCaCO3{};
    std::array<QLineEdit*, 2> Ca{};
    QLineEdit* V = nullptr;
    QLineEdit* pH = nullptr;
    QLabel* LabelpH = nullptr;
    QLineEdit* SalOld = nullptr;
    QLineEdit* RhoOld = nullptr;
    QLineEdit* SalNew = nullptr;
    QLineEdit* RhoNew = nullptr;
    QCheckBox* SO4 = nullptr;
    QCheckBox* Bicarbonate = nullptr;
    QLabel* Picture = nullptr;
    std::array<QPushButton*, 2> ViewCaMgKH{};

    // Per salt: grams, millilitres of saturated solution, millilitres per day.
    std::array<QLineEdit*, 3> MgCl2_6H2O{};
    std::array<QLineEdit*, 3> MgSO4_7H2O{};
    std::array<QLineEdit*, 3> Na2CO3{};
    std::array<QLineEdit*, 3> Na2CO3_2H2O{};
    std::array<QLineEdit*, 3> NaHCO3{};
    std::array<QLineEdit*, 3> NaOH{};
    std::array<QLineEdit*, 3> CaCl2{};
    std::array<QLineEdit*, 3> CaCl2_2H2O{};

    bool Busy = false;

    void Ca_Change(int index);
    void Mg_Change(int index);
    void SO4_Click();
    void KH_Change(int index);
    void ppmCaCO3_Change(int index);
    void pH_Change();
    void Bicarbonate_Click();
    void V_Change();
    void ViewCaMgKH_Click(int index);
    void Dilution();
    void SalOld_Change();
    void RhoOld_Change();
    // A density that no seawater reaches is refused once the keeper has finished typing it.
    void RhoOld_Finished();

protected:
    void ResetControls() override;
    void AfterParameters() override;

private:
    void Handled(const QString& location, const std::function<void()>& f);
    std::array<QLineEdit*, 3>& ProductBoxes(int product);
    bool rhoOldEdited_ = false;
    bool finishing_ = false;
};
