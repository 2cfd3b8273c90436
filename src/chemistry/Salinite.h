#pragma once

// The seawater tool: the tank (column 0) and the water for a water change (column 1), each converting
// between salinity, salt per litre, mass density, specific gravity and conductivity at the column's
// temperature as the user types; the water change; the density graph drawn at load.

#include "densitygraph.h"
#include "shell/drawing/FramedImage.h"
#include "shell/tool/ToolForm.h"

#include <QImage>
#include <QWidget>
#include <array>

class QLabel;
class QPainter;
class QLineEdit;

// The density graph's box.
class SalinitePicture : public FramedImage {
    Q_OBJECT
public:
    using FramedImage::FramedImage;
};

class Salinite : public ToolForm {
    Q_OBJECT
public:
    Salinite();

    // Boxes, column 0 the tank and column 1 the change water.
    QLineEdit* Objectif = nullptr;
    std::array<QLineEdit*, 2> Vol{};
    std::array<QLineEdit*, 2> FPSU{};
    std::array<QLineEdit*, 2> KT{};
    std::array<QLineEdit*, 2> Fgl{};
    std::array<QLineEdit*, 2> FmasVol{};
    std::array<QLineEdit*, 2> Fdensity{};
    std::array<QLineEdit*, 2> Fconductivity{};
    std::array<QLineEdit*, 2> FmvWater{};
    SalinitePicture* Graph = nullptr;

    // Form-level values: they outlive a closing of the window.
    std::array<double, 2> Spsu{};
    double Conductivity = 0;
    double Density = 0;
    double MasVol = 0;
    bool VolumeUnknown = false;
    bool Busy = false;

    // Change handlers.
    void FPSU_Change(int i);
    void OtherParams(int i);
    void KT_Change(int i);
    void Fgl_Change(int i);
    void FmasVol_Change(int i);
    void Fdensity_Change(int i);
    void Fconductivity_Change(int i);
    void Objectif_Change();
    void Vol_Change(int i);
    void ClearColumn(int i);
    void WaterChange();

    // Conversions of column i through the form-level values. False when the window refused the
    // value or reported an error: the caller stops there.
    bool Spsu_from_Conductivity(int i);
    bool Conductivity_from_Spsu(int i);
    bool Density_from_Spsu(int i);
    bool Spsu_from_Density(int i);

    void DrawDensityGraph();
    void DrawLineGraph(int colour);

    // Where the graph's scales and labels went the last time it was drawn.
    const DensityGraph::Layout& GraphLayout() const { return graph_; }

signals:
    // A column was recomputed from one of its boxes (one per accepted keystroke).
    void Recomputed(int column);

protected:
    void ResetControls() override;
    void AfterParameters() override;

private:
    double Temperature(int i) const;
    void Put(QLineEdit* box, double value, const QString& pattern);
    void Refuse(const QString& text);
    QString MassDensityRefusal(double t) const;

    DensityGraph::Layout graph_;
    QPainter* painter_ = nullptr; // the graph's painter while it is being drawn
};
