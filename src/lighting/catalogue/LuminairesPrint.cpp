// "Choix luminaire": copying the list to the clipboard and printing it.

#include "Luminaires.h"

#include "shell/core/Globals.h"
#include "shell/dialogs/LinePrinter.h"
#include "shell/dialogs/MsgBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace {

const QString CRLF = QStringLiteral("\r\n");

} // namespace

// Snapshot of the catalogue's filters, goals and sort order for CopyText and PrintLines. Box
// contents are passed on as typed, with no parsing or range check here.
ListContext Luminaires::ReadListContext() const
{
    ListContext c;
    c.lo = Lo->text();
    c.la = La->text();
    c.h = H->text();
    c.luxMid = LuxMid->text();
    c.luxTop = LuxTop->text();
    c.luxBot = LuxBot->text();
    c.lm = Lm->text();
    c.tolerance = Tolerance->text();
    c.maxLum = MaxLum->text();
    c.minPercent = MinPercent->text();
    c.maxPercent = MaxPercent->text();
    c.powPercent = PowPercent->text();
    c.goalCct = GoalCCT->text();
    c.goalH = GoalH->text();
    c.numOfLum = NumOfLum->text();
    c.caption = windowTitle();
    c.countMode = CountMode();
    // One button stands for each option group, and not always the first: Dimmer, WithTempl, MinH
    // and Length are read through button 0, ColTemp and Flux through button 1.
    c.fixedPower = Dimmer[0]->isChecked();
    c.goalCctChosen = ColTemp[1]->isChecked();
    c.withTemplateOnly = WithTempl[0]->isChecked();
    c.minHeight = MinH[0]->isChecked();
    c.lengthFilter = Length[0]->isChecked();
    c.parGoal = Flux[1]->isChecked();
    c.sortColumn = SortColumn;
    return c;
}

void Luminaires::Imprimer_MouseUp(int, int shift)
{
    // The shift value is compared as a whole, not as a bit mask: 2 copies, while 3 prints like a
    // plain click.
    if (shift == 2)
        CopyList();
    else
        PrintList();
}

// Quick copy of the selected rows alone, without the settings CopyList adds. Each row ends with
// CRLF, the last one too; with no selection the clipboard ends up holding an empty text.
void Luminaires::List_MouseUp(int button, int)
{
    if (button != 2)
        return;
    QString text;
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->isSelected())
            text += List->item(i)->text() + CRLF;
    QClipboard* clip = QGuiApplication::clipboard();
    clip->clear();
    clip->setText(text);
}

void Luminaires::CopyList()
{
    const int answer =
        MsgBoxEx(32, windowTitle(), QStringLiteral("Que voulez-vous copier dans le presse papier ?"),
                 QStringLiteral("Les luminaires sélectionnés"), QStringLiteral("Toute la liste"));
    // Closed without a choice, the question copies nothing and leaves the clipboard as it was.
    if (answer != 1 && answer != 2)
        return;
    const bool all = answer == 2;
    QStringList rows;
    for (int i = 0; i < List->count(); ++i)
        if (all || List->item(i)->isSelected())
            rows << List->item(i)->text();
    // Cleared before the row test, so the earlier clipboard content is gone even when the message
    // below reports that there is nothing to copy.
    QClipboard* clip = QGuiApplication::clipboard();
    clip->clear();
    if (rows.isEmpty()) {
        MsgBoxLogged(QStringLiteral("Aucun luminaire sélectionné"), vbExclamation, windowTitle());
        return;
    }
    clip->setText(CopyText(ReadListContext(), rows));
    MsgBoxLogged(QStringLiteral("La liste est dans le presse-papier (") + QString::number(rows.size()) +
                     QStringLiteral(" luminaires)"),
                 vbInformation, windowTitle());
}

QString Luminaires::PdfPath()
{
    return G_DataPath + QStringLiteral("/MyFiles/Luminaires.pdf");
}

void Luminaires::PrintList()
{
    // Taken once before asking, so the count announced and the lines printed come from the same
    // rows. The callback holds `rows` by reference and must not be kept beyond this call.
    const QStringList rows = Rows();
    AskAndPrintFixedPitch(
        int(rows.size()), QStringLiteral("luminaires"), [&] { return PrintLines(ReadListContext(), rows); },
        PdfPath(), QStringLiteral("Choix d'un luminaire"), true, windowTitle());
}
