// Printing and copying the pump list of "Pompes de remontée".

#include "Pompes.h"

#include "shell/core/Globals.h"
#include "shell/dialogs/LinePrinter.h"
#include "shell/dialogs/MsgBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

using namespace Pumps;

// Takes the boxes' texts as typed, without parsing them; copying and printing both build their
// heading data here, so they agree.
Pumps::ListContext Pompes::ReadListContext() const
{
    ListContext c;
    c.KV = KV->text();
    c.KTO = KTO->text();
    c.KQ = KQ->text();
    c.KH = KH->text();
    c.KL0 = KL[0]->text();
    c.KD0 = KD[0]->text();
    c.KC90 = KC90[0]->text();
    c.KC45 = KC45[0]->text();
    c.KL90 = KL90[0]->text();
    c.KL45 = KL45[0]->text();
    c.title = Title->text();
    c.caption = windowTitle();
    c.fullSpeed = Match[0]->isChecked();
    return c;
}

// The modifiers are a sum, so only Ctrl alone copies: Ctrl with Shift gives 3 and prints. The
// mouse button is ignored.
void Pompes::Imprimer_MouseUp(int, int shift)
{
    Guarded(QStringLiteral("Imprimer_MouseUp"), [this, shift] {
        if (shift == 2)
            CopyList();
        else
            PrintList();
    });
}

// Works from the selected rows, whereas printing takes Rows().
void Pompes::CopyList()
{
    QClipboard* clip = QGuiApplication::clipboard();
    clip->clear();
    clip->setText(CopyText(ReadListContext(), SelectedRows()));
    MsgBoxLogged(QStringLiteral("La liste est dans le presse-papier"), vbInformation, windowTitle());
}

QString Pompes::PdfPath()
{
    return G_DataPath + QStringLiteral("/MyFiles/Pompes de remontée.pdf");
}

// The rows are taken once, so the count passed on and the printed lines match. The lambda captures
// by reference and must run before this function returns.
void Pompes::PrintList()
{
    const QStringList rows = Rows();
    AskAndPrintFixedPitch(
        int(rows.size()), QStringLiteral("pompes"), [&] { return PrintLines(ReadListContext(), rows); },
        PdfPath(), DesignCaption(), false, windowTitle());
}
