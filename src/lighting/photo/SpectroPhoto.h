#pragma once

// The photo colour analysis: a photograph of a white board under the tank's lamps gives the light's
// mean colour (white-balanced as the camera was set), its chromaticity on the CIE chart, colour
// temperature, hue, saturation, lightness and hue name; its exposure data give the illuminance,
// and with the tank's size and the lamps' power the flux and efficacy.

#include "PhotoBox.h"
#include "huenames.h"
#include "photoanalysis.h"

#include "shell/tool/ToolForm.h"

#include <QSize>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class SpectroPhoto : public ToolForm {
    Q_OBJECT
public:
    SpectroPhoto();

    QPushButton* LoadPhoto = nullptr;
    PhotoBox* Photo2 = nullptr;
    PhotoBox* PL = nullptr;
    QComboBox* Wbal = nullptr;
    QLabel* Sample = nullptr;
    QLabel* DomSample = nullptr;
    QLineEdit *KR = nullptr, *KG = nullptr, *KB = nullptr;
    QLineEdit *KX = nullptr, *KY = nullptr, *KZ = nullptr;
    QLineEdit *KH = nullptr, *KS = nullptr, *KL = nullptr;
    QLineEdit *KXx = nullptr, *KYy = nullptr, *KN = nullptr;
    QLineEdit *KT = nullptr, *Tp = nullptr;
    QListWidget* ExifList = nullptr;
    QLineEdit *KISO = nullptr, *KV = nullptr, *KF = nullptr, *KE = nullptr;
    QLineEdit *KLo = nullptr, *KLa = nullptr, *KW = nullptr, *KP = nullptr, *KEff = nullptr;

    // Window state: it outlives a closing of the window.
    bool Analysing = false;
    bool Loading = false;
    bool AutoWhiteBalance = false;
    bool ExposureRejected = false;
    double PhotoLux = 0;
    QString PhotoPath;
    int PhotoWidth = 0, PhotoHeight = 0;
    int ExifListHeight = 0;
    Photo::HueNameTable HueNames;

    void LoadPhoto_Click();
    void Wbal_Click();
    void KRGB_Change(QLineEdit* box, const QString& name);
    void Analyze();
    void Calcul();
    // The exposure data of the photograph as it was read (the file is never opened again for them).
    void ReadExif(const QByteArray& photo);
    void ComputeLumens();
    void ExifList_Click();

    // The chart as generated, before any mark.
    static QImage ChartPicture();

protected:
    void ResetControls() override;
    void AfterParameters() override;
    void WriteParameters(LineWriter&) override {}

private:
    bool loading_ = false; // a photograph loads, the window's events turning
    // Handlers report as "<procedure> dans ColorTemp".
    void Run(const QString& procedure, const std::function<void()>& f);
    void SetColours(QLabel* label, int back, int text);
    QImage painted_; // the photograph as painted, before the analysis whitened its region
    bool photoShown_ = false;
    int exifListDesignHeight_ = 0;
};
