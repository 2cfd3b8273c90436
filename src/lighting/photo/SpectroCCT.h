#pragma once

// The colour temperature of a lamp from a picture of its published spectrum graph: the user marks
// the graph's background (right click) and drags a frame from 400 nm on the axis to 700 nm at the
// curve's top; the curve is scanned column by column and its colour, chart point and colour
// temperature are shown.

#include "PhotoBox.h"

#include "shell/tool/ToolForm.h"

class QLabel;
class QPushButton;

class SpectroCCT : public ToolForm {
    Q_OBJECT
public:
    SpectroCCT();

    QPushButton* LoadPhoto = nullptr;
    QLabel* Sample = nullptr;
    QLabel* Instruction = nullptr;
    PhotoBox* Graph = nullptr;
    PhotoBox* PL = nullptr;
    PhotoBox* Graph2 = nullptr;

    // Window state: it outlives a closing of the window.
    int BackRef[3] = {0, 0, 0};
    bool BackSet = false;
    int BoxX0 = 0, BoxY0 = 0, BoxX1 = 0, BoxY1 = 0;
    bool BoxShown = false;

    void LoadPhoto_Click();
    void Graph_MouseDown(int button, double x, double y);
    void Graph_MouseMove(int button, double x, double y);
    void Graph_MouseUp(int button, double x, double y);

    static QImage ChartPicture();
    static QString DragInstruction();

protected:
    void ResetControls() override;
    void WriteParameters(LineWriter&) override {}
    bool QueryUnload() override { return !scanning_; }

private:
    bool loading_ = false; // a photograph loads, the window's events turning
    void Scan(const QRect& source);
    void SetSample(int back, int text);
    bool scanning_ = false;
};
