#pragma once

// "Pompes de remontée": the return pump. The user gives the tank volume and the turnover (or the
// flow), the height to lift and up to three pipe sections; every change works out the pipe's head
// loss and lists the catalogue pumps that meet the duty, at full power or at a reduced setting. The
// rows chosen in the list are drawn as curves with their operating points; the list prints or copies.

#include "pumpcatalogue.h"
#include "pumplist.h"
#include "shell/drawing/PictureBox.h"
#include "shell/tool/ToolForm.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class SearchBox;

class Pompes : public ToolForm {
    Q_OBJECT
public:
    Pompes();

    // Controls, named as the window's design names them; index 0 of the pipe arrays holds the totals.
    QLineEdit *KV = nullptr, *KTO = nullptr, *KQ = nullptr, *KH = nullptr, *KS = nullptr;
    QLineEdit *KPdC = nullptr, *KHPdC = nullptr;
    SearchBox* Searched = nullptr;
    std::array<QLineEdit*, 4> KL{}, KD{}, KC90{}, KC45{}, KL90{}, KL45{}, KLtot{};
    std::array<QCheckBox*, 4> Dint{}; // 1..3
    std::array<QRadioButton*, 2> Match{};
    std::array<QRadioButton*, 2> Tri{};
    std::array<QCheckBox*, 2> Fab{};
    QLabel* Title = nullptr;
    QListWidget* List = nullptr;
    PictureBox* Graph = nullptr;
    QLabel* Picture1 = nullptr;
    QPushButton* Imprimer = nullptr;
    QAction* DB = nullptr;

    // Window state.
    bool Busy = false;
    Pumps::PumpTable PumpTable;
    QStringList SkippedLines; // catalogue records skipped at the last load

    // Handlers.
    void KQ_Change();
    void KTO_Change();
    void KV_Change();
    void KH_Change();
    void Piping_Change();
    void KD_Change(int index);
    void Dint_Click(int index);
    void Match_Click(int index);
    void Fab_Click(int index);
    void Tri_Click(int index);
    void List_Click();
    // shift: 1 Shift, 2 Ctrl, 4 Alt, added.
    void Imprimer_MouseUp(int button, int shift);
    void DB_Click();

    void CalculC();
    void SelectPumps();

    // Red marks a refused value.
    static bool IsRed(const QLineEdit* box);
    QStringList Rows() const;
    QStringList SelectedRows() const;
    Pumps::ListContext ReadListContext() const;
    static QString PdfPath();
    // How many times the graph was drawn (a drawing with at least one selected row).
    int Drawings() const { return drawings_; }
    // The volume the last selection read.
    double LastVolume = 0;

protected:
    void ResetControls() override;
    bool ReadParameter(const QString& key, ListReader& in) override;
    void WriteParameters(LineWriter& out) override;
    void AfterParameters() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void ConnectHandlers();
    void DrawPicture1();
    int MinimumListHeight() const;
    // KPdC and KHPdC for the flow in KQ, with the duty's refusals painted.
    void WriteLoss();
    bool DutyRefused();
    double Num(const QLineEdit* box) const;
    void CopyList();
    void PrintList();
    void DrawGraph();

    bool catalogueMissing_ = false;
    bool fillingList_ = false;
    int drawings_ = 0;
    int keyLength_ = 0;
    int bottomMargin_ = 0;
    QWidget* central_ = nullptr;
};
