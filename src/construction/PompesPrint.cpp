// Printing and copying the pump list of "Pompes de remontée".

#include "Pompes.h"

#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>

using namespace Pumps;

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

void Pompes::Imprimer_MouseUp(int, int shift)
{
    Guarded(QStringLiteral("Imprimer_MouseUp"), [this, shift] {
        if (shift == 2)
            CopyList();
        else
            PrintList();
    });
}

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

void Pompes::PrintList()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    const bool toPdf = info.isNull();
    const QString device = toPdf ? QDir::toNativeSeparators(PdfPath()) : info.printerName();
    const QStringList rows = Rows();
    if (MsgBoxLogged(QStringLiteral("Voulez-vous imprimer les ") + SignPlaceText(rows.size()) +
                         QStringLiteral(" pompes\r\nsur l'imprimante ") + device + QStringLiteral(" ?"),
                     vbYesNo + vbQuestion, windowTitle()) != vbYes)
        return;

    QPrinter printer(QPrinter::HighResolution);
    QString partial;
    if (toPdf) {
        QDir().mkpath(G_DataPath + QStringLiteral("/MyFiles"));
        // Written aside, then put in place: an interrupted printout never leaves half a file.
        partial = PdfPath() + QStringLiteral(".part");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(partial);
    } else {
        printer.setPrinterName(info.printerName());
    }
    printer.setDocName(DesignCaption());

    // The rows line up only in a fixed-pitch face: the first "Courier…" family, else the name that the
    // font configuration maps onto its fixed-pitch stand-in.
    QString family = QStringLiteral("Courier New");
    for (const QString& f : QFontDatabase::families())
        if (f.startsWith(QStringLiteral("Courier"))) {
            family = f;
            break;
        }

    QPainter painter;
    if (!painter.begin(&printer)) {
        QFile::remove(partial);
        MsgBoxLogged(QStringLiteral("Impossible d'imprimer sur ") + device + QStringLiteral("."),
                     vbExclamation, windowTitle());
        return;
    }
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    double y = 0;
    for (const PrintedLine& line : PrintLines(ReadListContext(), rows)) {
        QFont font(family);
        font.setStyleHint(QFont::TypeWriter);
        font.setPointSize(line.pointSize);
        font.setBold(line.bold);
        font.setUnderline(line.underline);
        painter.setFont(font);
        const QFontMetricsF fm(font, &printer);
        if (y + fm.height() > page.height()) {
            printer.newPage();
            y = 0;
        }
        const double x = (line.column - 1) * fm.horizontalAdvance(u'M');
        painter.drawText(QPointF(x, y + fm.ascent()), line.text);
        y += fm.lineSpacing();
    }
    painter.end();
    if (toPdf) {
        QFile::remove(PdfPath());
        if (!QFile::rename(partial, PdfPath())) {
            QFile::remove(partial);
            MsgBoxLogged(QStringLiteral("Impossible d'enregistrer ") + device + QStringLiteral("."),
                         vbExclamation, windowTitle());
        }
    }
}
