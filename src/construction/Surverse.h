#pragma once

// The overflow and drain tool: the heads over the comb and the drain holes, the water they hold,
// the speed through the comb with its noise warning, the level in a row of vertical holes with its
// drawing, and the rules tying the drain holes to the drain pipe.

#include "overflow.h"
#include "shell/drawing/FramedImage.h"
#include "shell/tool/ToolForm.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QLineEdit;

// The vertical hole's picture.
class HolePicture : public FramedImage {
    Q_OBJECT
public:
    using FramedImage::FramedImage;
};

class Surverse : public ToolForm {
    Q_OBJECT
public:
    Surverse();

    QLineEdit *KLo = nullptr, *KLa = nullptr, *Khe = nullptr, *KQ = nullptr;
    QLineEdit *HolesV = nullptr, *KDv = nullptr, *Khv = nullptr, *KV = nullptr;
    QLineEdit *SurvLo = nullptr, *SurvLa = nullptr, *KS = nullptr, *KP = nullptr;
    QLineEdit *KD = nullptr, *Holes = nullptr, *Dia = nullptr;
    QLineEdit *Kh2 = nullptr, *KH1min = nullptr, *KH1max = nullptr, *KVmin = nullptr, *KVmax = nullptr;
    QLineEdit *VSmin = nullptr, *VSmax = nullptr, *Kspeed = nullptr, *KspeedLim = nullptr,
              *KPeeling = nullptr;
    HolePicture* TV = nullptr;
    QLabel* Picture1 = nullptr;

    bool Busy = false;

    void Calcul();
    void Holes_Change();
    void Dia_Change();
    // KP, SurvLa and SurvLo: cleaned, then computed.
    void Filtered_Change(QLineEdit* box);

    // Where the vertical hole was drawn: the picture's scale (height and width) in metres.
    double PictureScale() const { return scale_; }

protected:
    void ResetControls() override;
    bool ReadParameter(const QString& key, ListReader& in) override;
    void WriteParameters(LineWriter& out) override;
    void AfterParameters() override;

private:
    Overflow::Inputs ReadInputs() const;
    // A refusal or a warning: shown, except while the load puts the stored values back.
    void Tell(const QString& text);
    void Refuse(const Overflow::Refusal& refusal);
    void DrawHole(double dv, double h);
    void Changed();

    bool loading_ = false;
    double scale_ = 0;
};
