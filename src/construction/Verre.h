#pragma once

// The glass-thickness tool: the thickness of the bottom and of the sides of a tank with the
// standard sheet for each, the deflection of the chosen sheets, the width of the belts, and the
// split of the rock between live and dead rock with its graph.

#include "glass.h"
#include "shell/drawing/FramedImage.h"
#include "shell/tool/ToolForm.h"

#include <array>

class QLineEdit;

// The rock graph's picture, which reports where the pointer moves over it.
class StonePicture : public FramedImage {
    Q_OBJECT
public:
    explicit StonePicture(QWidget* parent = nullptr);

signals:
    void MouseMoved(double x, double y); // in pixels

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

class Verre : public ToolForm {
    Q_OBJECT
public:
    Verre();

    // Index 1 is the length side, 2 the width side; index 0 of the side arrays is unused.
    QLineEdit* KH = nullptr;
    std::array<QLineEdit*, 3> KL{};
    std::array<QLineEdit*, 2> KEF{};
    std::array<QLineEdit*, 2> KEFStd{};
    std::array<QLineEdit*, 3> KE3{};
    std::array<QLineEdit*, 3> KE3Std{};
    std::array<QLineEdit*, 3> KE4{};
    std::array<QLineEdit*, 3> KE4Std{};
    std::array<QLineEdit*, 3> KER{};
    std::array<QLineEdit*, 3> KF3{};
    std::array<QLineEdit*, 3> KF4{};
    QLineEdit* KFF = nullptr;
    std::array<QLineEdit*, 3> KLR{};
    QLineEdit* PV = nullptr;
    QLineEdit* PM = nullptr;
    StonePicture* StoneG = nullptr;

    // Window state: it outlives a closing of the window.
    std::array<int, 3> SideMm{};
    int WaterMm = 0;
    bool Busy = false;
    double PlotW = 0, PlotH = 0, MarginX = 0, MarginY = 0;
    double YTop = 0;
    int YSteps = 0;

    void Calcul_Click();
    void KE3Std_Change(int index);
    void KE4Std_Change(int index);
    void KEFStd_Change(int index);
    void KER_Change(int index);
    void KH_Change();
    void KL_Change(int index);
    void PM_Change();
    void PV_Change();
    // x and y in the picture's scale.
    void StoneG_MouseMove(double x, double y);
    void Graph();

    // The picture's scale across and down (user units of the graph).
    double ScaleWidth() const { return PlotW + 2 * MarginX; }
    double ScaleHeight() const { return PlotH + 2 * MarginY; }

protected:
    QString UnloadProcedure() const override { return QStringLiteral("Form_UnLoad"); }
    void ResetControls() override;
    bool ReadParameter(const QString& key, ListReader& in) override;
    void WriteParameters(LineWriter& out) override;

private:
    double Number(const QLineEdit* box) const;
    // The water volume (litres) and the all-live mass from the dimension fields; 0 or less, or not
    // a number, when a dimension is missing.
    double Volume() const;
    double AllLive() const;
    bool VolumeKnown() const;
    void DimensionChanged();
    // The sheet check: the sheet's thickness, or nothing after emptying the deflection.
    std::optional<double> Sheet(QLineEdit* sheet, QLineEdit* deflection);
    void ShowSag(QLineEdit* box, const std::optional<double>& sag, double limit);
};
