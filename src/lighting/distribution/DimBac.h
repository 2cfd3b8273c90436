#pragma once

// "Dimensions bac": the light-distribution question worked backwards. A ramp of the luminaire
// catalogue with a model, a grid of ramps, a power and a goal illuminance give the tank they light,
// the distances between the ramp axes and the best ramp height; "Dessiner" hands the layout to the
// light-distribution window. The window keeps no parameter file; its model and results live as long
// as the program.

#include "tanksize.h"

#include "shell/tool/ToolForm.h"

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class PictureBox;
class QPainter;
class QPushButton;

class DimBac : public ToolForm {
    Q_OBJECT
public:
    DimBac();

    QComboBox* Rampe = nullptr;
    QLineEdit* AmaxTxt = nullptr;
    QCheckBox* Spin = nullptr;
    QLineEdit* Eau = nullptr;
    QLineEdit* P = nullptr;
    QLineEdit* Lux = nullptr;
    QLineEdit* H = nullptr;
    std::array<QLineEdit*, 3> Ramps{}; // 1 along the length, 2 along the width
    QPushButton* Optim = nullptr;
    QPushButton* Dessiner = nullptr;
    std::array<QLineEdit*, 3> E{};
    QLineEdit* Lumens = nullptr;
    QLineEdit* Sm = nullptr;
    std::array<QLineEdit*, 3> Bac{};
    PictureBox* Graph = nullptr;

    // Catalogue records kept for the list: item k is record k (index 0 unused).
    std::vector<QString> RampNames, RampLengths, RampPPF, RampTemplates, RampLensAngles;
    std::vector<double> RampFlux;
    int LabelWidth = 0;

    TankSize::RampModel Model;
    int RampCount1 = 1, RampCount2 = 1;
    double TotalFlux = 0, GoalArea = 0;
    TankSize::Tank Result;
    bool LuxFromEau = false;

    void Rampe_Click();
    void Eau_Change();
    void Lux_Change();
    void Ramps_Change(int index);
    void Calcul();
    void Optim_Click();
    void Dessiner_Click();
    void Drawgraph();
    // The top view on a picture of `size` (pixels): what Drawgraph puts in the window's picture.
    void DrawTopView(QPainter& p, QSize size);

protected:
    bool KeepsParameterFile() const override { return false; }
    void ResetControls() override;
    void AfterParameters() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CalculBody();
    // The two drawing helpers of the top view, in centimetres of the view (see DimBacGraph.cpp).
    void DrawTurnedLabel(QPainter& p, double k, const QString& text, double x, double y);
    void DrawDimensionLine(QPainter& p, double k, double x, double y1, double y2, double size);
    void FillCatalogue();
    TankSize::Layout CurrentLayout() const;
    void ShowResults();
    bool loadingList_ = false;
};
