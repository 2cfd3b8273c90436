#pragma once

// The laboratory analysis window "Analyse labo": a laboratory's results for the 41 elements of the
// catalogue, each against its norm at the found salinity, the ionic balance, the salinity and
// alkalinity they imply, and the bar chart of every element against its norm.

#include "analysis.h"
#include "barchart.h"
#include "elementtable.h"
#include "histochart.h"
#include "history.h"
#include "shell/drawing/PictureBox.h"
#include "shell/tool/ToolForm.h"

#include <QImage>
#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

// A picture on white: what is drawn stays until the next drawing. A click asks for a redraw.
class LabPicture : public PictureBox {
    Q_OBJECT
public:
    explicit LabPicture(QWidget* parent = nullptr);

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A picture of the history charts: pointer presses and moves reported in its user scale, with the
// buttons held (1 left, 2 right, 4 middle).
class HistoPicture : public PictureBox {
    Q_OBJECT
public:
    using PictureBox::PictureBox;

signals:
    void MouseDown(int button, double x, double y);
    void MouseMove(int buttons, double x, double y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

class ICP : public ToolForm {
    Q_OBJECT
public:
    ICP();

    // Controls by element index 1 to 41 (Norme and Delta 1 to 39); Symbol 0 and 42 are the captions
    // of the two totals.
    std::array<QLabel*, Lab::ElementCount + 2> Symbol{};
    std::array<QLineEdit*, Lab::ElementCount + 1> Dose{};
    std::array<QLineEdit*, Lab::ElementCount + 1> Norme{};
    std::array<QLineEdit*, Lab::ElementCount + 1> Delta{};
    QLineEdit *Oligo = nullptr, *Polluants = nullptr, *ppmSO4 = nullptr, *ppmKH = nullptr;
    QLineEdit *IonsNa = nullptr, *IonsCa = nullptr, *IonsMg = nullptr, *IonsK = nullptr, *IonsSr = nullptr;
    QLineEdit *IonsSO4 = nullptr, *IonsKH = nullptr, *IonsBr = nullptr, *IonsF = nullptr, *IonsCl = nullptr;
    QLineEdit *IonsB = nullptr, *Charge = nullptr;
    QLineEdit *PPT = nullptr, *MV = nullptr, *SG = nullptr, *NormeKHmax = nullptr;
    QLineEdit *T = nullptr, *ObjPPT = nullptr, *ObjTol = nullptr;
    QLabel *SalTDS = nullptr, *pptppm = nullptr;
    std::array<QLabel*, 3> ObjLab{};
    QPushButton* ViewCaMgKH = nullptr;
    QComboBox* LaboList = nullptr;
    std::array<LabPicture*, 2> Legend{};
    LabPicture* Graph = nullptr;

    // The saved analyses and their list.
    Lab::History AnalysisHistory;
    bool HistoryChanged = false;
    int HistoryGroup = 0;
    QListWidget* HistoList = nullptr;
    QLabel* HistoLabel = nullptr;
    QAction *Add = nullptr, *Del = nullptr, *Restore = nullptr;
    QMenu* BuildLists = nullptr;
    std::array<QAction*, 4> BuildList{};

    // The history charts over the history area: the chart in box 1 (boxes 2 and 3 give it its height),
    // its legend of dates, the tooltip of the bar under the pointer and its close button.
    QMenu* Histograms = nullptr;
    std::array<QAction*, 5> Histo{};
    std::array<HistoPicture*, 4> GraphHisto{};
    PictureBox* LegendHisto = nullptr;
    PictureBox* Etiquette = nullptr;
    QPushButton* CloseHisto = nullptr;
    bool HistorySeaWater = false;
    double HistoryBarWidth = 0;

    bool Busy = false;
    bool ChlorideTyped = false;
    bool ChlorideFromBalance = false;
    // Kept while the window is closed and opened again, until the next computation.
    double ComputedSalinity = 0;
    double NormScale = 0;

    Lab::ElementTable ElementTable;
    int ComputeCount = 0; // computations since the window was made (one per accepted keystroke)

    void Dose_Change(int index);
    void T_Change();
    void ObjPPT_Change();
    void ObjTol_Change();
    void ViewCaMgKH_Click();
    void LaboList_Click();

    // `missing`: there is no history; `away`: it lies on a share that did not answer within the bound.
    void LoadHistory(bool* missing = nullptr, bool* away = nullptr);
    void Add_Click();
    void Del_Click();
    void BuildList_Click(int index);
    void ListBuild(int group, int first, int last);
    void HistoList_Click();
    // The history put back from its copy on the server; sent there when the window closes after a
    // change.
    void Restore_Click();
    void Form_QueryUnload();
    // The longest a closing waits for the server.
    static constexpr int ClosingUploadTimeout = 10000;

    void Histo_Click(int index);
    void Histogram(int slot, const QString& title, int first, int last);
    void CloseHisto_Click();
    void GraphHisto_MouseDown(int index, int button, int shift, double x, double y);
    void GraphHisto_MouseMove(int index, int button, int shift, double x, double y);
    // The last history chart drawn: its scale, its bars and the table the tooltip reads.
    const Lab::HistoChart& HistoryChart() const { return histo_; }
    // The legend's top-left corner in the chart's units.
    QPointF LegendPosition() const { return legendAt_; }
    // What the tooltip showed last.
    const Lab::Tooltip& ShownTooltip() const { return tip_; }

    void ComputeAnalysis();
    void Drawgraph();
    void DrawLegends();

    // Where the chart's bars and labels went the last time it was drawn.
    const Lab::ChartLayout& ChartLayout() const { return chart_; }

protected:
    void ResetControls() override;
    bool ReadsKeyedParameters() const override { return false; }
    bool ShowsAtLoad() const override { return false; }
    void AfterParameters() override;
    bool QueryUnload() override;
    void AfterUnload() override;

private:
    void ShowCatalogue();
    QString HistoryPath() const;
    QString HistoryServerName() const; // "ICP-OES/<user>.log"
    void EnableHistoryMenus(bool on);
    void PaintChart();
    void MakeHistoryCharts(QMenu* history, QWidget* sheet);
    void ResetHistoryCharts();
    void PlaceLegend(QPointF at);

    Lab::ChartLayout chart_;
    Lab::HistoChart histo_;
    QPointF legendAt_;
    Lab::TextMeasure legendFont_;
    Lab::Tooltip tip_;
};
