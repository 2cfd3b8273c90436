#pragma once

// "Adjust": how far a two-channel luminaire (white + royal blue) can move its colour temperature by
// dimming one channel against the other at the same mean power, and what the light then is at the
// surface, mid-depth and bottom of the tank. The catalogue fills the public members and shows the
// window modal; nothing comes back. The user types a goal colour temperature (the window then
// searches the channel setting) or moves the two channel cursors.

#include "shell/tool/ToolForm.h"

#include <QImage>
#include <QStringList>

class PictureBox;
class QLabel;
class QLineEdit;
class QScrollBar;
class QTimer;

class LumAdjust : public ToolForm {
    Q_OBJECT
public:
    LumAdjust();

    // Filled by the caller before showing; kept from one showing to the next.
    float LuxTop = 0;   // lux at the surface at InputCCT and the setting Percent
    float PARTop = 0;   // µmol/m².s, same conditions; 0 when the catalogue gives no photon flux
    float Percent = 1;  // both channels' power setting as a fraction, 0 < Percent <= 1
    float NativCCT = 0; // K with both channels at equal power
    float InputCCT = 0; // K at which LuxTop and PARTop hold; the goal starts there
    QString Make;       // "Marque - Type"

    // Controls.
    QLineEdit *Goal = nullptr, *CCT = nullptr, *PercentBlue = nullptr, *PercentWhite = nullptr,
              *PercentAvg = nullptr;
    QScrollBar *CursorBlue = nullptr, *CursorWhite = nullptr;
    PictureBox *Sample = nullptr, *PL = nullptr;
    QTimer* Timer = nullptr;
    QLabel* MakeType = nullptr;

    // Form-level state.
    float MixCctValue = 0;
    float MixBlueShare = 0;
    bool Searching = false;
    bool Activated = false;

    // Loads the window, fills the goal, waits until the user closes it, then unloads it.
    void ShowModal();

    void Form_Activate();
    void Goal_Change();
    void CursorBlue_Scroll();
    void CursorWhite_Scroll();
    void CursorBlue_Change();
    void CursorWhite_Change();
    void ComputeMixCct();
    void ShowAdjustResults();
    void Timer_Timer();

    int BluePercent() const;
    int WhitePercent() const;
    // The three lines the sample shows, top to bottom (for tests and the picture).
    QStringList SampleLines() const { return sampleLines_; }

protected:
    bool KeepsParameterFile() const override { return false; }
    void ResetControls() override;
    void AfterParameters() override;
    void AfterUnload() override;

private:
    void BuildControls();
    void ShowChannel(QScrollBar* cursor, QLineEdit* box);
    void SetBack(QLineEdit* box, int colour);
    void SetBlueColours(int text, int back);
    void ClearSample();
    void DrawPoint();
    float NativeBlue();

    float nativeBlueFor_ = -1;
    float nativeBlue_ = 0;
    QStringList sampleLines_;
    QImage diagram_;
};

// The window's one instance.
LumAdjust* LumAdjustWindow();
