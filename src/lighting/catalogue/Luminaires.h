#pragma once

// "Choix luminaire": the luminaire catalogue window. The user describes the tank and the goal; every
// change re-runs the selection over the catalogue and refills the fixed-width list, which sorts, copies
// and prints. "Répartition" (or a double click on a row) hands the chosen luminaire to the light
// distribution (LuminairesLightHandOff.cpp), "Ajuster CCT" and "Combiner" to the colour-temperature
// adjustment and to the combination; "Base de données" opens the catalogue report form.

#include "LuminaireSelection.h"
#include "shell/tool/ToolForm.h"

#include <array>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class SearchBox;

class Luminaires : public ToolForm {
    Q_OBJECT
public:
    Luminaires();

    // Controls, named as the window's design names them.
    QLineEdit *Lo, *La, *H, *Surface, *LuxMid, *LuxTop, *LuxBot, *Lm, *GoalCCT, *Tolerance, *MaxLum;
    QLineEdit *MinPercent, *MaxPercent, *PowPercent, *GoalH, *NumOfLum;
    SearchBox* Searched = nullptr;
    std::array<QRadioButton*, 3> Exact{};
    std::array<QRadioButton*, 2> Flux{};
    std::array<QRadioButton*, 2> ColTemp{};
    std::array<QRadioButton*, 2> Dimmer{};
    std::array<QRadioButton*, 2> WithTempl{};
    std::array<QRadioButton*, 2> MinH{};
    std::array<QRadioButton*, 2> Length{};
    std::array<QCheckBox*, 3> Fab{};
    std::array<QLabel*, 4> FluxLabel{};
    std::array<QLabel*, 6> Title{};     // 1..5
    std::array<QLabel*, 6> TitleBold{}; // 1..5
    std::array<QLabel*, 6> Titre{};     // 0..5
    QLabel* Trier = nullptr;
    QGroupBox *FrameMinMax = nullptr, *FramePower = nullptr;
    QListWidget* List = nullptr;
    QPushButton *ViewLight = nullptr, *AdjCCT = nullptr, *Combine = nullptr, *Imprimer = nullptr;
    QAction* DB = nullptr;

    // Form-level state.
    std::vector<LuminaireRecord> Records;
    bool SelectionLoading = false;
    int SortColumn = 4;
    int SelectedRecord = 0; // record index + 1 of the remembered row, 0 for none
    int LastCountMode = 0;
    QStringList SkippedLines; // catalogue lines skipped at the last load

    // Whether the hand-off buttons would be usable for the selected rows (they stay disabled until the
    // receiving windows exist).
    bool ViewLightAllowed() const { return viewLightAllowed_; }
    bool AdjCCTAllowed() const { return adjCctAllowed_; }
    int SelectionRuns() const { return selectionRuns_; }

    // Handlers.
    void Lm_Change();
    void Lo_Change();
    void La_Change();
    void H_Change();
    void LuxMid_Change();
    void LuxTop_Change();
    void LuxBot_Change();
    void Flux_Click(int index);
    void GoalCCT_Change();
    void ColTemp_Click(int index);
    void Dimmer_Click(int index);
    void MaxLum_Change();
    void Tolerance_Change();
    void PowPercent_Change();
    void MaxPercent_Change();
    void MaxPercent_EditingFinished();
    void MinPercent_Change();
    void Exact_Click(int index);
    void Fab_Click(int index);
    void Length_Click(int index);
    void WithTempl_Click(int index);
    void MinH_Click(int index);
    void Title_Click(int index);
    void TitleBold_Click(int index);
    void List_Click();
    void Imprimer_MouseUp(int button, int shift);
    void List_MouseUp(int button, int shift);
    void List_DblClick();
    // Hand-offs: the chosen luminaire to the light distribution; the report form for a luminaire.
    void ViewLight_Click();
    void DB_Click();
    void AdjCCT_Click();
    void Combine_Click();

    // The rows as they stand, and the selection inputs read from the boxes.
    QStringList Rows() const;
    SelectionInputs ReadInputs() const;
    ListContext ReadListContext() const;
    // Where the printout goes when no printer is set up.
    static QString PdfPath();

protected:
    void ResetControls() override;
    bool ReadParameter(const QString& key, ListReader& in) override;
    void WriteParameters(LineWriter& out) override;
    void AfterParameters() override;
    void OnUnload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void ConnectHandlers();
    void LoadCatalogue();
    void RangeCheck(QLineEdit* box, bool refused, const QString& message, const QString& reset);
    // Whether the box's own check refuses what it holds (every change of the box runs that check).
    bool Refuses(const QLineEdit* box) const;
    // A box holds a value its check refuses: its refusal is on its way (at the typing's pause, or as
    // the maximum's edit ends), and the selection waits for the value the refusal leads to, so that
    // the warning never announces a value about to be refused.
    bool RefusalWaiting() const;
    void SelectRemembered();
    // Title_Click's work; `alreadySorted` when the rows entered the list in that order.
    void SortList(int index, bool alreadySorted);
    void SetHandOffs(bool viewLight, bool adjCct);
    // The selected rows of the list, in list order, with the luminaire each one shows.
    struct SelectedRow {
        int row;
        const LuminaireRecord* record;
    };
    std::vector<SelectedRow> SelectedRows() const;
    // Whether "Ajuster CCT" can take this luminaire: white light, not driven past full power, and a
    // colour temperature the catalogue states.
    static bool CctAdjustable(const LuminaireRecord& rec);
    void FillList(const std::vector<ListRow>& rows);
    std::vector<ListRow> TakeRows() const;
    void CopyList();
    void PrintList();
    double Num(const QLineEdit* box) const;
    int CountMode() const;

    bool catalogueMissing_ = false;
    bool fillingList_ = false;
    bool viewLightAllowed_ = false;
    bool adjCctAllowed_ = false;
    int selectionRuns_ = 0;
    int keptWidth_ = 0;
    int heightWithoutList_ = 0;
    QWidget* central_ = nullptr;
};
