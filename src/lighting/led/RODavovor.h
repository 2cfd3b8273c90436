#pragma once

// "Conception rampe LED": designs an LED ramp for a tank. From the tank, the goal illuminance, the
// lens angle, the ramp height and the wanted colour temperature: the flux needed, the lit diameter,
// the minimum LED counts, and three designs side by side (white + royal-blue LEDs from "LEDs.key",
// two multichip colours, one multichip colour) with their drivers and a printable report.

#include "ledcatalogue.h"
#include "rampdesign.h"
#include "shell/tool/ToolForm.h"

#include <array>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class RODavovor : public ToolForm {
    Q_OBJECT
public:
    RODavovor();

    // Geometry and goal.
    std::array<QLineEdit*, 3> KL{}; // 1, 2
    QLineEdit *Lux = nullptr, *Lens = nullptr, *KH = nullptr, *CCT = nullptr;
    QLineEdit *KS = nullptr, *Flux = nullptr, *Dia = nullptr;
    std::array<QLineEdit*, 3> LEDmin1{}, LEDmin2{};
    // Discrete design: 1 white, 2 royal blue, 0 total.
    std::array<QComboBox*, 3> Creetype{};
    std::array<QLineEdit*, 3> CreeRatio{}, CreePLED{}, CreeILED{}, CreeVLED{}, CreeEff{}, CreeNum{}, CreeP{},
        CreeFlux{};
    QLineEdit *CreeLux = nullptr, *CreeCCT = nullptr;
    // Multichip designs: 1 10 000 K, 2 20 000 K, 0 their total, 3 one colour.
    std::array<QComboBox*, 4> MCtype{};
    std::array<QLineEdit*, 4> MCratio{}, MCPLED{}, MCILED{}, MCVLED{}, MCeff{}, McNum{}, MCP{}, MCFlux{},
        MCLux{}, MCCCT{};
    std::array<QLabel*, 7> CCTlab{};
    QListWidget* List = nullptr;
    QLabel* ListTitle = nullptr;
    QPushButton* Print = nullptr;

    // Form-level state.
    bool Busy = false;
    Led::LedCatalogue Catalogue;
    std::array<int, 3> LedSel{};
    int ListColumn = 0;
    int MinCost = 0;
    double TankSurface = 0;

    // Handlers.
    void KL_Change(int index);
    void Lux_Change();
    void Lens_Change();
    void KH_Change();
    void CCT_Change();
    void Creetype_Click(int index);
    void MCtype_Click(int index);
    void CreeILED_Change(int index);
    void CreePLED_Change(int index);
    void CreeNum_Change(int index);
    void MCILED_Change(int index);
    void MCPLED_Change(int index);
    void McNum_Change(int index);
    void CCTlab_Click(int index);
    // The driver list of a column; `sayWhenEmpty` for the user's own click, not for the refreshes
    // after each recomputation nor for the report, which say it their own way.
    void ShowDriverList(int index, bool sayWhenEmpty);
    // Ctrl alone copies the driver list; otherwise the report is printed.
    void Print_MouseUp(Qt::KeyboardModifiers modifiers);

    // Procedures.
    void Calcul1();
    void Calcul2();
    void CreenumEval();
    void MCnumEval();
    void CreeVfi(int index);
    void MCVfi(int index);

    // The design text of the report for the design owning the shown list.
    QString DesignText() const;
    // Where the report goes when no printer is set up.
    static QString PdfPath();
    // One line of the printed report: its text laid out in character columns, its style, and the
    // character ranges [first, last) printed underlined.
    struct ReportLine {
        QString text;
        bool bold = false;
        bool title = false;
        std::vector<std::pair<int, int>> underlined;
    };
    // The report of the design that owns the shown list. Each column's driver list is shown in turn
    // as its table is laid out; the design's last column stays shown.
    std::vector<ReportLine> ReportLines();

protected:
    void ResetControls() override;
    bool ReadParameter(const QString& key, ListReader& in) override;
    void WriteParameters(LineWriter& out) override;
    void AfterParameters() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void ConnectHandlers();
    void FillLists();
    // Three significant digits; a figure that is no number (a division by zero) stays empty.
    static QString Fig(double v);
    static double V(const QLineEdit* box);
    // False, after saying which, when the tank's length or width is zero: no design can be computed.
    bool TankSizeGiven();
    void Paint(QLineEdit* box, bool red);
    // A count typed in a column of a design (`index` 0 is the total itself, which changes nothing)
    // sets the total of `first` and `second`; `warn` paints the total red below the minimum.
    void CountChange(const QString& handler, int index, const QLineEdit* first, const QLineEdit* second,
                     QLineEdit* total, bool warn);
    const Ramp::MultichipType* TypeOf(int column) const;
    void PrintReport();
    bool catalogueMissing_ = false;
    QWidget* central_ = nullptr;
};
