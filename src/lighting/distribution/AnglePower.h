#pragma once

// "Angle Power": the small modal dialog behind the "Puissance" button of the light-distribution
// window. For the ramps laid out there and the luminaire handed over, it shows the illuminance and
// the PAR at the surface, just below it, mid-depth and at the bottom for a dimmer power set with a
// slider (top = most power), and hands the chosen power back in G_PowerLight when it closes.
//
// The opener writes KR, Heau, Stot and Secl after Form_Load, then calls ShowModal. The figures come
// from rampPower (RampPowerFigures); the power and light of the last opening outlive the dialog.

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QScrollBar;

class AnglePower : public QDialog {
    Q_OBJECT
public:
    explicit AnglePower(QWidget* parent = nullptr);

    // Fields, as the opener and the tests reach them.
    QLineEdit* KR = nullptr;      // number of ramps, locked
    QLineEdit* Heau = nullptr;    // water height, cm
    QLineEdit* Stot = nullptr;    // tank area, m²
    QLineEdit* Secl = nullptr;    // lit area, m²
    QLineEdit* Percent = nullptr; // dimmer power shown, locked
    QScrollBar* Cursor = nullptr; // power = maximum - value
    std::array<QLineEdit*, 4> Lux{};
    std::array<QLineEdit*, 4> PAR{};
    QAction* Host = nullptr;

    // Dialog-level values: they keep their values from one opening to the next.
    inline static float PowerPercent = 0;
    inline static float LightPercent = 0;

    void Form_Load();
    // Puts the slider at the power that G_PowerLight holds and computes the figures; runs when the
    // dialog is shown and again when a dialog opened from it has closed.
    void Form_Activate();
    void Cursor_Change();
    void Percent_Change();
    // Writes the chosen power and the light it gives into G_PowerLight.
    void Form_Unload();
    void Host_Click();

    // Activates, shows modal (scripted in tests as the modal window "AnglePower"), unloads.
    void ShowModal();

    // The largest power the slider can be given: a handed-over power beyond it is shown there.
    static constexpr int kLargestMax = 32760;

private:
    int computations_ = 0;
};
