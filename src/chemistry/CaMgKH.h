#pragma once

// The calcium, magnesium and alkalinity diagram window. Other tools (dosing, logbook, laboratory)
// open it with their own water: unload it, set SalValue (non-zero) and the other four values, load
// it again. The values outlive the window, so a later opening from the launcher shows them again.

#include "shell/tool/ToolForm.h"

#include <QImage>
#include <QTransform>
#include <QVariant>
#include <QWidget>
#include <array>
#include <vector>

class QLabel;
class QLineEdit;

// A picture box: drawing goes into a backing image in user units (origin top left, y down), and
// the widget shows that image, drawn at the screen's pixel density. Texts keep their pixel size and are
// placed by their top left corner.
class CaMgKHGraph : public QWidget {
    Q_OBJECT
    // The drawing, put back with the window's boxes while a number is typed (shell/keyboard/WindowState).
    Q_PROPERTY(QVariant typingKept READ Kept WRITE PutBack)
public:
    explicit CaMgKHGraph(QWidget* parent = nullptr);

    const QImage& Image() const { return image_; }
    void Clear();
    void Scale(double width, double height);
    void Line(double x1, double y1, double x2, double y2, const QColor& colour);
    void FillBox(double x1, double y1, double x2, double y2, const QColor& colour);
    // The area inside the outline (user units), edge included.
    void FillArea(const std::vector<QPointF>& outline, const QColor& colour);
    void Circle(double x, double y, double radius, const QColor& colour);
    void Print(double x, double y, const QString& text);
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text) const;
    void SetBold(bool bold);
    QVariant Kept() const;
    void PutBack(const QVariant& kept);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QPointF Map(double x, double y) const { return transform_.map(QPointF(x, y)); }
    QImage image_;
    QTransform transform_;
    QFont font_;
};

class CaMgKH : public ToolForm {
    Q_OBJECT
    // The water the window holds beside its boxes, which a refusal goes back to: put back with the
    // boxes while a number is typed (shell/keyboard/WindowState), so that a number on the way leaves
    // no water of its own.
    Q_PROPERTY(QVariant typingKept READ KeptWater WRITE PutBackWater)
public:
    CaMgKH();

    // Values handed in by other tools; 0 until one does. A non-zero SalValue makes the next load
    // show all five.
    float SalValue = 0;
    float KHValue = 0;
    float CaValue = 0;
    float MgValue = 0;
    float NO3Value = 0;

    QLineEdit* gKg = nullptr;
    QLineEdit* Rho = nullptr;
    QLineEdit* MV = nullptr;
    QLineEdit* Temp = nullptr;
    QLineEdit* KH = nullptr;
    QLineEdit* ppm = nullptr;
    QLineEdit* Ca = nullptr;
    QLineEdit* Mg = nullptr;
    QLineEdit* NO3 = nullptr;
    std::array<QLabel*, 2> Label{}; // "°C" after the temperature, "@" before it
    QLabel* Label11_3 = nullptr;    // the instruction text
    CaMgKHGraph* Graph = nullptr;

    double Salinity = 35;
    double SpecificGravity = 1.0264;
    int KHMax = 15;
    bool Busy = false;

    void gKg_Change();
    void Rho_Change();
    void MV_Change();
    void Temp_Change();
    void KH_Change();
    void ppm_Change();
    void Ca_Change();
    void Mg_Change();
    void NO3_Change();
    void Graph_Click();
    void DrawGraph();
    QVariant KeptWater() const;
    void PutBackWater(const QVariant& kept);

protected:
    void ResetControls() override;
    void AfterParameters() override;

private:
    // Runs a handler under its own error report location.
    void Handled(const QString& location, const std::function<void()>& f);
    double Temperature() const;
    void WritePairedDensities();
    void DrawInto(CaMgKHGraph& g);
};
