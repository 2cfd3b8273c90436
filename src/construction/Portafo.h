#pragma once

// The overhang tool: the greatest overhang of a tank's bottom beyond its stand for the safety
// coefficient 3.2, and the coefficient of an overhang the user types. It computes only when
// "Calcul" is clicked.

#include "overhang.h"
#include "shell/tool/ToolForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

class Portafo : public ToolForm {
    Q_OBJECT
public:
    Portafo();

    QLineEdit* Longueur = nullptr;
    QLineEdit* Largeur = nullptr;
    QLineEdit* Hauteur = nullptr;
    QLineEdit* Water = nullptr;
    QLineEdit* KEF = nullptr;
    QLineEdit* KEV = nullptr;
    QLineEdit* KCH = nullptr;
    QLineEdit* KPAF = nullptr;
    QLineEdit* KPAFM = nullptr;
    QLineEdit* Coeff = nullptr;
    QPushButton* Calcul = nullptr;
    QLabel* Picture1 = nullptr;

    // The values read by the last click; they outlive a closing of the window.
    Overhang::Tank Kept;

    void Calcul_Click();
    // Its file is ".par" alone, in the data folder.
    QString ToolParameterFile() const override;

protected:
    void ResetControls() override;
    bool ReadParameter(const QString& key, ListReader& in) override;
    void WriteParameters(LineWriter& out) override;

private:
    QLineEdit* BoxOfKey(const QString& key) const;
};
