#pragma once

// "Combinaison de LED": up to nine rows of LEDs from "LEDs.key" over a tank. Each row's power,
// efficacy, flux, illuminance, irradiance and PAR, the totals, the mixture's colour figures and
// swatch, the combined spectrum with its PUR and reference curves, and the chromaticity chart with
// the rows and the mixture marked. The combination is kept in "LED Power.par" and in user files.

#include "ledcatalogue.h"
#include "ledcombination.h"
#include "ledphotometry.h"
#include "ledspectrum.h"
#include "shell/drawing/PictureBox.h"
#include "shell/tool/ToolForm.h"

#include <QImage>
#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class ListReader;

// A picture of the window, blank on white from the start; a click is reported.
class LedPicture : public PictureBox {
    Q_OBJECT
public:
    LedPicture(int width, int height, QWidget* parent);

    // Image made `picture` (drawn at one pixel per point) at the box's density.
    void ShowPicture(const QImage& picture);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The last picture shown and its copy at the box's density: the chart is shown again at every
    // recomputation.
    qint64 shownKey_ = 0;
    QImage shown_;
};

class LEDPower : public ToolForm {
    Q_OBJECT
public:
    LEDPower();

    // Row controls, 1 to 9 (0 unused).
    std::array<QComboBox*, Led::kRows + 1> Source{};
    std::array<QLineEdit*, Led::kRows + 1> KN{}, KI{}, KV{}, KP{};
    std::array<QLineEdit*, Led::kRows + 1> LmW{}, Watt{}, Irrad{}, Lm{}, Lux{}, Einstein{};
    // Totals and mixture.
    QLineEdit *LEDtot = nullptr, *LmWtot = nullptr, *Watts = nullptr, *Irradiance = nullptr;
    QLineEdit *Lumens = nullptr, *LuxTot = nullptr, *PARtot = nullptr, *PURtot = nullptr;
    QLineEdit *LmWhqi = nullptr, *CCT = nullptr, *Tp = nullptr, *Deep = nullptr;
    std::array<QLineEdit*, 3> Phqi{}; // 1, 2
    // Tank.
    QLineEdit *Lo = nullptr, *La = nullptr, *Surface = nullptr;
    // Pictures, reference-curve boxes, commands.
    LedPicture *Sample = nullptr, *Graph = nullptr, *PL = nullptr;
    std::array<QCheckBox*, 3> Check{};
    QPushButton* Erase = nullptr;
    QAction *Save = nullptr, *Open = nullptr;

    // Form-level state.
    bool Busy = false;
    Led::LedCatalogue Catalogue;
    std::array<double, Led::kRows + 2> RowDerating{};
    Led::Spectrum CurrentSpectrum;
    double MixX = 0, MixY = 0;
    int GraphPenWidth = 1;

    // Handlers.
    void Source_Click(int index);
    void KN_Change(int index);
    void KI_Change(int index);
    void KP_Change(int index);
    void Lo_Change();
    void La_Change();
    void Graph_Click();
    void Check_Click(int index);
    void Erase_Click();
    void Save_Click();
    void Open_Click();

    // Procedures shared by the handlers.
    void Vfi(int index);
    void Calcul();
    void GraphInit();
    void AllGraph();
    void OneGraph(int row, double factor, int penWidth);
    void OeilChloro();
    void Plot(double x, double y, int row);

    // The combination as the file keeps it.
    QByteArray WriteCombination() const;
    // The values read of a combination put into the window, in the file's order: a parameter file
    // cut short keeps what was read of it.
    void ApplyCombination(const Led::CombinationRead& read);

    // The bare chromaticity chart.
    static QImage ChartPicture();
    // Where user combinations go.
    static QString MyFilesFolder();

protected:
    bool ShowsAtLoad() const override { return false; }
    void ResetControls() override;
    void AfterParameters() override;
    void OnUnload() override;
    QByteArray OwnFileBytes() override { return WriteCombination(); }
    bool HoldsOwnValues(const QByteArray& bytes) override;

private:
    void BuildControls();
    void ConnectHandlers();
    int ListIndex(int row) const;
    std::array<int, Led::kRows + 1> ListIndexes() const;
    std::array<double, Led::kRows + 1> RowIrradiances() const;
    void PaintSwatch(const Led::Swatch& swatch);
    // Graph drawing in the 340 × 120 user units.
    void GraphLine(QPainter& p, double x1, double y1, double x2, double y2, int colour, int width);
    void GraphText(QPainter& p, double x, double y, const QString& text, int colour);
    double TextHeightUnits() const;
    double TextWidthUnits(const QString& text) const;
    int GraphPixel(double x, double y) const;

    bool catalogueMissing_ = false;
    QWidget* central_ = nullptr;
};
