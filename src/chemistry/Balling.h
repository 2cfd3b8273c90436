#pragma once

// The three-solution method: the daily millilitres of the alkalinity, calcium and magnesium
// solutions for the tank's consumption, from ready-made solutions (what a test dose of each does)
// or home-made ones (grams of salt in millilitres of water, with the alkalinity solution's pH);
// a dose typed in gives the consumption back. Both the test doses and the recipes are kept in
// "Balling.par".

#include "shell/tool/ToolForm.h"

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class Balling : public ToolForm {
    Q_OBJECT
public:
    Balling();

    // Rows 1 alkalinity, 2 calcium, 3 magnesium; index 0 of Conso and Delta is row 1 in ppm CaCO3.
    std::array<QLineEdit*, 4> Conso{};
    std::array<QLineEdit*, 4> Delta{};
    std::array<QLineEdit*, 4> VolSol{}; // 1..3
    std::array<QLineEdit*, 4> Vol{};    // 1..3
    std::array<QLineEdit*, 4> Ajout{};  // 1..3
    QLineEdit* VolTot = nullptr;
    std::array<QRadioButton*, 2> Mode{};
    std::array<QGroupBox*, 2> Frame{};

    // Recipes.
    QLineEdit* Na2CO3 = nullptr;
    QLineEdit* Na2CO3_2H2O = nullptr;
    QLineEdit* NaHCO3 = nullptr;
    QLineEdit* NaOH = nullptr;
    QLineEdit* VolKH = nullptr;
    QLineEdit* CaCl2 = nullptr;
    QLineEdit* CaCl2_2H2O = nullptr;
    QLineEdit* VolCa = nullptr;
    QLineEdit* MgCL2_6H2O = nullptr;
    QLineEdit* MgSO4_7H2O = nullptr;
    QLineEdit* VolMg = nullptr;
    QLineEdit* pH = nullptr;
    QLabel* Picture = nullptr;

    bool Busy = false;

    void Conso_Change(int index);
    void Delta_Change(int index);
    void Vol_Change(int index);
    void VolSol_Change(int index);
    void VolTot_Change();
    void Ajout_Change(int index);
    void Mode_Click(int index);
    void Calcul(int index);
    void ClearRecipe(int index);
    void RecipeCa();
    void RecipeMg();
    void RecipeKH();

    // The file is written whatever closed the window, a failure included: the keeper's inputs are
    // texts that load again without harm.
    void CloseAfterFailure() override;

protected:
    void ResetControls() override;
    bool ReadParameter(const QString& key, ListReader& in) override;
    void WriteParameters(LineWriter& out) override;

private:
    void Handled(const QString& procedure, const std::function<void()>& f);
    void ConvertAlkalinity(std::array<QLineEdit*, 4>& boxes, int index);
    void WriteParBlock(LineWriter& out, bool recipe);
    std::array<std::pair<QString, QLineEdit*>, 11> RecipeBoxes() const;
};
