// Typing a record: the column codes, the entry boxes, and adding, updating or deleting a record.

#include "LogBook.h"

#include "derived.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/DateTime.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Logbook;

// ---------------------------------------------------------------------------------------------
// Entry and editing

QString LogBook::ValueText(int i)
{
    return Param[size_t(i)]->text();
}

// A value the record cannot hold (no number for it, or longer than its field): the keeper is told
// which one.
void LogBook::ValueTooHigh(int i)
{
    MsgBoxLogged(QStringLiteral("Valeur de ") + Col[size_t(i)]->text() + QStringLiteral(" trop élevée"),
                 vbExclamation, windowTitle());
}

void LogBook::Add_Click()
{
    Guarded(QStringLiteral("Add_Click"), [this] {
        TraceAdd(QStringLiteral("Add_Click dans LogBook"));
        // A tank whose folder did not answer when it was read takes no record while it still does not:
        // the record could never be saved there, and would be lost at the closing; what was typed
        // stays in the boxes. Answering now, it is read first, and the record joins its records.
        if (tankAway_ && !TankCameBack(QStringLiteral("Le relevé n'est pas ajouté, car il ne pourrait pas y "
                                                      "être enregistré ; les valeurs saisies restent "
                                                      "affichées. Ajoutez-le quand ce bac sera de nouveau "
                                                      "accessible."),
                                       true))
            return;
        Param[0]->setText(DateText(ShellNow()));
        RecordInput in;
        in.date = Param[0]->text();
        for (int i = 1; i <= kParams; ++i) {
            QLineEdit* box = Param[size_t(i)];
            const bool edited = IsEdited(box);
            if (!IsBlankValue(box->text())) {
                const QString rounded = DecArrondi(TypedNumber(box->text()), NormHigh(i));
                // A value no number can hold must not be stored as an empty field.
                if (edited && rounded == QStringLiteral("?")) {
                    ValueTooHigh(i);
                    return;
                }
                if (rounded != QStringLiteral("?"))
                    box->setText(rounded);
            }
            if (edited) {
                const QString text = box->text();
                if (text.size() > kValueWidth) {
                    ValueTooHigh(i);
                    return;
                }
                in.values[size_t(i)] = text;
            }
        }
        auto editedValue = [this, &in](int i) {
            return IsEdited(Param[size_t(i)]) ? TypedNumber(in.values[size_t(i)]) : 0.0;
        };
        in.pHm = editedValue(4);
        in.pHs = editedValue(5);
        in.orp = editedValue(10);
        if (IsEdited(Comment))
            in.comment = Comment->toPlainText();
        Busy = true;
        Records->insertItem(0, BuildRecordLine(in));
        Busy = false;
        BuildHisto();
        Busy = true;
        Records->setCurrentRow(0);
        Busy = false;
        FileSave->setEnabled(true);
        Add->setEnabled(false);
        Records_Click();
    });
}

void LogBook::Update_Click()
{
    Guarded(QStringLiteral("Update_Click"), [this] {
        TraceAdd(QStringLiteral("Update_Click dans LogBook"));
        const int row = Records->currentRow();
        if (row < 0 || row >= Records->count())
            return;
        // Only the boxes the keeper changed are written anew; every other field goes back as it was
        // stored, with its own digits, and a field that was not measured stays unmeasured.
        RecordEdit edit;
        edit.date = Param[0]->text();
        for (int i = 1; i <= kParams; ++i) {
            QLineEdit* box = Param[size_t(i)];
            if (box->text() == shownValues_[size_t(i)])
                continue;
            if (IsBlankValue(box->text())) {
                edit.values[size_t(i)] = kBlankValue;
                continue;
            }
            const QString rounded = DecArrondi(TypedNumber(box->text()), NormHigh(i));
            if (rounded == QStringLiteral("?")) {
                ValueTooHigh(i);
                return;
            }
            box->setText(rounded);
            const QString text = box->text();
            if (text.size() > kValueWidth) {
                ValueTooHigh(i);
                return;
            }
            edit.values[size_t(i)] = text;
        }
        if (Comment->toPlainText() != shownComment_)
            edit.comment = Comment->toPlainText();
        QStringList lines = RecordLines();
        lines[row] = RewriteRecordLine(lines[row], edit);
        SortNewestFirst(lines);
        SetRecords(lines);
        BuildHisto();
        Del->setEnabled(false);
        Add->setEnabled(false);
        Update->setEnabled(false);
        FileSave->setEnabled(true);
    });
}

void LogBook::Del_Click()
{
    Guarded(QStringLiteral("Del_Click"), [this] {
        TraceAdd(QStringLiteral("Del_Click dans LogBook"));
        const int row = Records->currentRow();
        // With no record selected there is nothing to delete (the window opened on an empty list).
        if (row < 0 || row >= Records->count())
            return;
        Del->setEnabled(false);
        Busy = true;
        delete Records->takeItem(row);
        Busy = false;
        recordFloor_ = std::max<qsizetype>(0, recordFloor_ - 1);
        FileSave->setEnabled(true);
        BuildHisto();
    });
}

void LogBook::Param_Click(int index)
{
    if (index != 0)
        return;
    Guarded(QStringLiteral("Param_Click"), [this] {
        const QString date = Param[0]->text();
        // An empty date belongs to no record: there is nothing to date.
        if (date.trimmed().isEmpty())
            return;
        // The dialog opens on the record's date whatever its year; only a date it cannot read at all
        // opens on today's.
        const QDateTime when = LineDate(date);
        const QString opened = when.isValid() ? date.left(kDateWidth) : DateText(ShellNow());
        G_DateTimeText = opened;
        ShowDateTime(this);
        // Left untouched, the dialog changed nothing: the record keeps its date and nothing is to save.
        if (G_DateTimeText == opened)
            return;
        Param[0]->setText(G_DateTimeText);
        Update_Click();
    });
}

void LogBook::Param_Change(int index)
{
    if (Busy)
        return;
    Busy = true;
    RunReported(
        this, QStringLiteral("Param_Change dans LogBook"),
        [this, index] {
            if (index >= 1 && index <= kParams) {
                QLineEdit* box = Param[size_t(index)];
                FilterNumericInput(Busy, box);
                if (index <= 3) {
                    ShowDensity();
                } else if (index == 6 || index == 7) {
                    const double v = TypedNumber(box->text());
                    CaCO3[size_t(index)]->setText(
                        IsBlankValue(box->text()) ? kBlankValue : Logbook::DecArrondi(v / kKhPerCaCO3, 999));
                } else if (index == 12 || index == 13) {
                    NO3PO4XDose();
                }
            }
            EditMode();
        },
        [this] { Busy = false; });
    Busy = false;
    Guarded(QStringLiteral("DrawBar"), [this] { DrawBar(); });
}

void LogBook::Param_MouseDown(int index)
{
    SetEditedLook(Param[size_t(index)]);
    if (index == 3)
        SetEditedLook(Rho);
    if (index == 6 || index == 7)
        SetEditedLook(CaCO3[size_t(index)]);
}

void LogBook::Comment_Change()
{
    if (Busy)
        return;
    Guarded(QStringLiteral("Comment_Change"), [this] {
        // What the user types is an edit, whether or not the box was clicked first.
        SetEditedLook(Comment);
        const QString text = Comment->toPlainText();
        if (StoredCommentUncut(text).size() <= kCommentMax) {
            EditMode();
            return;
        }
        MsgBoxLogged(QStringLiteral("Le commentaire ne peut pas contenir plus de 255 caractères"),
                     vbExclamation, windowTitle());
        Comment->setPlainText(CutComment(text, kCommentMax));
        QTextCursor end = Comment->textCursor();
        end.movePosition(QTextCursor::End);
        Comment->setTextCursor(end);
    });
}

void LogBook::Comment_MouseDown()
{
    SetEditedLook(Comment);
}

void LogBook::EditMode()
{
    Del->setEnabled(false);
    Add->setEnabled(true);
    Update->setEnabled(true);
}
