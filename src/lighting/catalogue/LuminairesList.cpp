// "Choix luminaire": the list: the selection run over the catalogue, filling, sorting, the remembered
// row and the column titles.

#include "Luminaires.h"

#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

// Runs the selection over the catalogue and shows its result as sorted rows. Lm_Change reads the
// boxes into a SelectionInputs, stops on a refusal or a cancelled warning, then selects, sorts and
// fills the list before the titles and the selected row are brought up to date. Each list item
// carries its record index plus one under Qt::UserRole, which ties a row's text to its luminaire
// whatever the order; SelectedRecord uses the same numbering. fillingList_ is raised while the
// code itself changes rows or their selection.
SelectionInputs Luminaires::ReadInputs() const
{
    SelectionInputs in;
    in.requiredFlux = Num(Lm);
    in.tolerance = Num(Tolerance);
    in.surface = Num(Surface);
    in.tankLength = Num(Lo);
    in.tankWidth = Num(La);
    in.waterHeight = Num(H);
    in.maxLum = Num(MaxLum);
    in.countMode = CountMode();
    in.parGoal = Flux[1]->isChecked();
    in.goalCct = ColTemp[1]->isChecked();
    // Narrowed to float, the same type GoalCCT_Change passes when it computes the goal fluxes of
    // the records.
    in.goalCctK = float(Num(GoalCCT));
    in.fixedPower = Dimmer[0]->isChecked();
    in.powPercent = Num(PowPercent);
    in.minPercent = float(Num(MinPercent));
    in.maxPercent = float(Num(MaxPercent));
    for (int i = 0; i < 3; ++i)
        in.fab[size_t(i)] = Fab[size_t(i)]->isChecked();
    in.withTemplateOnly = WithTempl[0]->isChecked();
    in.minHeight = MinH[0]->isChecked();
    in.goalHeight = Num(GoalH);
    in.lengthFilter = Length[0]->isChecked();
    in.whiteLedCct = G_WhiteLedCct;
    // The typed texts travel beside their numbers, because the reasons shown in the list quote
    // them as typed.
    in.maxLumText = MaxLum->text();
    in.minPercentText = MinPercent->text();
    in.maxPercentText = MaxPercent->text();
    in.goalHeightText = GoalH->text();
    return in;
}

// Two gates come first: a box being set by code, and a box whose refusal is still to come. Runs
// stopped there are not counted in selectionRuns_.
void Luminaires::Lm_Change()
{
    if (SelectionLoading || RefusalWaiting())
        return;
    ++selectionRuns_;
    Guarded(QStringLiteral("Lm_Change"), [this] {
        // Read before the list is emptied or rewritten. With several rows selected the last one is
        // remembered; 0 means none.
        SelectedRecord = 0;
        for (int i = 0; i < List->count(); ++i)
            if (List->item(i)->isSelected())
                SelectedRecord = List->item(i)->data(Qt::UserRole).toInt();
        // The list empties before a message only: otherwise its rows are rewritten in place.
        auto emptyList = [this] {
            fillingList_ = true;
            List->clear();
            fillingList_ = false;
            NumOfLum->setText(QStringLiteral("0"));
        };
        const SelectionInputs in = ReadInputs();
        const QString caption = windowTitle();
        // A refusal is settled before the warning, so the user is not asked to confirm inputs that
        // cannot be run.
        const QString refusal = SelectionRefusal(in);
        if (!refusal.isEmpty()) {
            emptyList();
            MsgBoxLogged(refusal, vbExclamation, caption);
            return;
        }
        // The warning concerns the modes other than CountExact and stops appearing once the second
        // button has set G_HideSelectionWarning.
        if (in.countMode != CountExact && !G_HideSelectionWarning) {
            WarningInputs w;
            w.countMode = in.countMode;
            w.parGoal = in.parGoal;
            w.luxMid = LuxMid->text();
            w.tolerance = Tolerance->text();
            w.lo = Lo->text();
            w.la = La->text();
            w.h = H->text();
            w.maxLum = MaxLum->text();
            w.maxLumValue = in.maxLum;
            w.minPercent = MinPercent->text();
            w.maxPercent = MaxPercent->text();
            w.goalH = GoalH->text();
            for (int i = 0; i < 3; ++i) {
                w.fab[size_t(i)] = in.fab[size_t(i)];
                w.fabCaptions[size_t(i)] = Fab[size_t(i)]->text();
            }
            w.withTemplateOnly = in.withTemplateOnly;
            w.minHeight = in.minHeight;
            w.lengthFilter = in.lengthFilter;
            emptyList();
            const int answer = MsgBoxEx(vbExclamation, caption + QStringLiteral(" - AVERTISSEMENT"),
                                        SelectionWarningText(w), QStringLiteral("J'ai compris"),
                                        QStringLiteral("J'ai compris, ne plus montrer ce message"),
                                        QStringLiteral("Annuler"));
            // Only an "J'ai compris" fills the list: "Annuler", Escape and the close box leave it empty.
            if (answer != 1 && answer != 2)
                return;
            if (answer == 2)
                G_HideSelectionWarning = true;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::vector<ListRow> rows = RunSelection(Records, in);
        // The new rows are sorted before they enter the list (the order a sort of the filled list would
        // give), so a keystroke fills the list once.
        const int column = in.countMode == CountRejected ? 1 : SortColumn;
        // Rejected lamps are sorted on column 1, but SortColumn keeps the user's choice for the
        // return to another mode.
        SortRows(rows, column);
        FillList(rows);
        QApplication::restoreOverrideCursor();
        // Passing true makes SortList update the titles without sorting the rows a second time.
        SortList(column, true);
        // Still needed after SortList, which returns early with fewer than two rows and leaves the
        // buttons alone when no row matches; this call also disables ViewLight in that case.
        SelectRemembered();
    });
}

void Luminaires::FillList(const std::vector<ListRow>& rows)
{
    fillingList_ = true;
    List->setUpdatesEnabled(false);
    // The rows already there are rewritten, only the difference is added or taken away: a keystroke
    // over 2 000 luminaires neither frees nor builds the whole list.
    const int count = int(rows.size());
    // takeItem gives up ownership of the item, so it has to be deleted here. Taking from the end
    // leaves the indexes of the remaining rows unchanged.
    while (List->count() > count)
        delete List->takeItem(List->count() - 1);
    for (int i = 0; i < count; ++i) {
        const ListRow& row = rows[size_t(i)];
        QListWidgetItem* item = i < List->count() ? List->item(i) : nullptr;
        if (!item) {
            item = new QListWidgetItem(row.text);
            // The offset of one separates the first record from no record: index 0 is stored as 1,
            // and data that was never set reads as 0.
            item->setData(Qt::UserRole, row.record + 1);
            List->addItem(item);
            continue;
        }
        // Text and record number are compared separately, so a row that has not changed is not
        // written at all.
        if (item->text() != row.text)
            item->setText(row.text);
        if (item->data(Qt::UserRole).toInt() != row.record + 1)
            item->setData(Qt::UserRole, row.record + 1);
    }
    List->setUpdatesEnabled(true);
    fillingList_ = false;
    NumOfLum->setText(rows.empty() ? QStringLiteral("0") : SignPlaceText(double(rows.size())));
}

// Inverse of FillList: takes the stored offset of one off again, so that the rows can go through
// SortRows and be written back.
std::vector<ListRow> Luminaires::TakeRows() const
{
    std::vector<ListRow> rows;
    rows.reserve(size_t(List->count()));
    for (int i = 0; i < List->count(); ++i)
        rows.push_back({List->item(i)->text(), List->item(i)->data(Qt::UserRole).toInt() - 1});
    return rows;
}

QStringList Luminaires::Rows() const
{
    QStringList rows;
    for (int i = 0; i < List->count(); ++i)
        rows << List->item(i)->text();
    return rows;
}

// Keeps the two flags and the enabled state of the buttons in step; a caller that changes one
// button passes the current flag for the other.
void Luminaires::SetHandOffs(bool viewLight, bool adjCct)
{
    viewLightAllowed_ = viewLight;
    adjCctAllowed_ = adjCct;
    ViewLight->setEnabled(viewLight);
    AdjCCT->setEnabled(adjCct);
}

// Selects by record number and not by position, since a new selection or sort can move a luminaire
// to another row. AdjCCT keeps its state.
void Luminaires::SelectRemembered()
{
    bool found = false;
    fillingList_ = true;
    // One clearing and the remembered row selected, rather than every row told apart.
    if (!List->selectedItems().isEmpty())
        List->clearSelection();
    if (SelectedRecord != 0)
        for (int i = 0; i < List->count(); ++i)
            if (List->item(i)->data(Qt::UserRole).toInt() == SelectedRecord) {
                List->item(i)->setSelected(true);
                found = true;
            }
    fillingList_ = false;
    SetHandOffs(found, adjCctAllowed_);
}

void Luminaires::Title_Click(int index)
{
    SortList(index, false);
}

// The title handling runs in both cases; alreadySorted only skips the reordering of the rows.
void Luminaires::SortList(int index, bool alreadySorted)
{
    Guarded(QStringLiteral("Title_Click"), [this, index, alreadySorted] {
        int column = index;
        // The list of rejected lamps has a single title and a fixed order, so the column asked for
        // is replaced by 1 and SortColumn is left as it was.
        if (Exact[2]->isChecked()) {
            for (int i = 1; i <= 5; ++i) {
                Titre[size_t(i)]->hide();
                Title[size_t(i)]->hide();
                TitleBold[size_t(i)]->hide();
            }
            Titre[0]->show();
            TitleBold[1]->show();
            Trier->hide();
            column = 1;
        } else {
            Titre[0]->hide();
            Trier->show();
            SortColumn = index;
            for (int i = 1; i <= 5; ++i) {
                Titre[size_t(i)]->show();
                TitleBold[size_t(i)]->setVisible(i == index);
                Title[size_t(i)]->setVisible(i != index);
            }
        }
        // Read before the rows are rewritten, because selection stays with the item while its text
        // and record change. After a title click only the last of several selected rows is
        // selected again.
        for (int i = 0; i < List->count(); ++i)
            if (List->item(i)->isSelected())
                SelectedRecord = List->item(i)->data(Qt::UserRole).toInt();
        // Comes after the titles, which must be right even when there is nothing to sort.
        if (List->count() < 2)
            return;
        if (!alreadySorted) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Sorted as plain values and written back into the same items, so no item is created
            // or freed.
            std::vector<ListRow> rows = TakeRows();
            SortRows(rows, column);
            fillingList_ = true;
            List->setUpdatesEnabled(false);
            for (int i = 0; i < int(rows.size()); ++i) {
                QListWidgetItem* item = List->item(i);
                item->setText(rows[size_t(i)].text);
                item->setData(Qt::UserRole, rows[size_t(i)].record + 1);
            }
            List->setUpdatesEnabled(true);
            QApplication::restoreOverrideCursor();
        }
        fillingList_ = true;
        bool found = false;
        if (!List->selectedItems().isEmpty())
            List->clearSelection();
        for (int i = 0; i < List->count(); ++i)
            if (List->item(i)->data(Qt::UserRole).toInt() == SelectedRecord) {
                List->item(i)->setSelected(true);
                found = true;
            }
        fillingList_ = false;
        if (found)
            SetHandOffs(true, adjCctAllowed_);
    });
}

void Luminaires::TitleBold_Click(int index)
{
    Title_Click(index);
}

// Each button needs one suitable row, not the same one: a row with a model and another with an
// adjustable temperature enable both. ViewLight_Click and AdjCCT_Click then each look for their
// own first suitable row.
void Luminaires::List_Click()
{
    bool view = false, adjust = false;
    for (const SelectedRow& s : SelectedRows()) {
        if (s.record->HasTemplate())
            view = true;
        if (CctAdjustable(*s.record))
            adjust = true;
    }
    SetHandOffs(view, adjust);
}

// The pointers refer to elements of Records and hold only as long as that vector is not refilled
// or resized.
std::vector<Luminaires::SelectedRow> Luminaires::SelectedRows() const
{
    std::vector<SelectedRow> rows;
    for (int i = 0; i < List->count(); ++i) {
        if (!List->item(i)->isSelected())
            continue;
        const int r = List->item(i)->data(Qt::UserRole).toInt() - 1;
        // A row without a valid record gives -1 and is left out, so callers can use the pointer
        // without testing it.
        if (r >= 0 && r < int(Records.size()))
            rows.push_back({i, &Records[size_t(r)]});
    }
    return rows;
}

// The limits are inclusive: a temperature equal to G_WhiteLedCct and a power fraction of exactly 1
// both pass.
bool Luminaires::CctAdjustable(const LuminaireRecord& rec)
{
    return !(rec.Cct < G_WhiteLedCct) && !(rec.PowerFraction > 1) && rec.CctStatus == 0;
}
