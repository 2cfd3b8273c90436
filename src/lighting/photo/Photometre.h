#pragma once

// The test-kit photometer: a photograph of a kit's cuvette beside its colour chart, kept at its
// proportions above a panel in a resizable window. Right clicks set the black and white references
// that correct the levels; rectangles dragged on two chart patches and on the cuvette measure their
// colours; the cuvette's value is read between the patches' values on saturation, hue or luminance.

#include "PhotoBox.h"
#include "huenames.h"

#include "shell/tool/ToolForm.h"

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Photometre : public ToolForm {
    Q_OBJECT
public:
    Photometre();

    PhotoBox* Photo2 = nullptr;
    QWidget* Frame = nullptr;
    QPushButton* OpenFile = nullptr;
    std::array<QLabel*, 3> Sample{};
    std::array<QLineEdit*, 3> Taux{}, KS{}, KH{}, KL{};
    std::array<QRadioButton*, 4> TSL{}; // 1..3

    // Window state: it outlives a closing of the window.
    int MarginW = 0, MarginH = 0;
    double PhotoAspect = 1.5;
    bool Busy = false;
    Photo::HueNameTable HueNames;
    std::array<double, 3> BlackRef{}, WhiteRef{};
    bool BlackSet = false, WhiteSet = false;
    int BoxX0 = 0, BoxY0 = 0, BoxX1 = 0, BoxY1 = 0;
    bool BoxShown = false;
    bool StopSampling = false;
    std::array<int, 3> RowHue{}, RowSaturation{}, RowLightness{};
    int CurrentRow = 0;

    void OpenFile_Click();
    void LayoutPhoto();
    void FitPhoto();
    void CorrectLevels(const QString& refresh);
    void Photo2_MouseDown(int button, double x, double y);
    void Photo2_MouseMove(int button, double x, double y);
    void Photo2_MouseUp(int button, double x, double y);
    void TSL_Click(int index);
    void Taux_Click(int index);
    void Taux_Change(int index);

    // The picture as loaded (reduced once to a size a screen can show).
    const QImage& LoadedPicture() const { return picture_; }

protected:
    void ResetControls() override;
    void AfterParameters() override;
    void WriteParameters(LineWriter&) override {}
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool loading_ = false; // a photograph loads, the window's events turning
    void SetLabelColours(QLabel* label, int back, int text);
    void SetBoxBack(QLineEdit* box, int back, int text = -1);
    void MeasureRectangle();
    QImage picture_;      // the loaded photograph, reduced
    QImage fitted_;       // its copy stretched to Photo2's size, kept while the size stays
    QSize photo1Design_;  // the picture box's design size, for the aspect before any photograph
    bool laying_ = false; // a resize made by the layout itself
};
