#pragma once

// The lux meter: the exposure a camera chose for a photograph of a white sheet under the lamps
// (aperture, speed, ISO) gives the illuminance, the flux over the tank and the lamps' efficiency,
// computed when "Calcul" is pressed.

#include "PhotoBox.h"

#include "shell/tool/ToolForm.h"

class QLineEdit;
class QPushButton;

class Luxmetre : public ToolForm {
    Q_OBJECT
public:
    Luxmetre();

    PhotoBox* Picture1 = nullptr;
    QLineEdit *KLo = nullptr, *KLa = nullptr, *KW = nullptr, *KISO = nullptr, *KV = nullptr, *KF = nullptr;
    QLineEdit *KE = nullptr, *KP = nullptr, *KR = nullptr;
    QPushButton* Calcul = nullptr;
    bool Busy = false;

    void Calcul_Click();
    void KF_Change();

protected:
    void ResetControls() override;
    bool ReadParameter(const QString& key, ListReader& in) override;
    void WriteParameters(LineWriter& out) override;
    void AfterParameters() override;
};
