#include "LinePrinter.h"

#include "MsgBox.h"
#include "shell/core/Numeric.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

QString PrintDevice(const QString& pdfPath)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    return info.isNull() ? QDir::toNativeSeparators(pdfPath) : info.printerName();
}

void PrintFixedPitch(const std::vector<PrintedLine>& lines, const QString& pdfPath, const QString& docName,
                     bool landscape, const QString& caption)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    const bool toPdf = info.isNull();
    const QString device = PrintDevice(pdfPath);

    QPrinter printer(QPrinter::HighResolution);
    QString partial;
    if (toPdf) {
        QDir().mkpath(QFileInfo(pdfPath).absolutePath());
        // Written aside, then put in place: an interrupted printout never leaves half a file.
        partial = pdfPath + QStringLiteral(".part");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(partial);
    } else {
        printer.setPrinterName(info.printerName());
    }
    if (landscape)
        printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(docName);

    // The columns line up only in a fixed-pitch face: the first "Courier…" family, else the name that
    // the font configuration maps onto its fixed-pitch stand-in.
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
                     vbExclamation, caption);
        return;
    }
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    double y = 0;
    for (const PrintedLine& line : lines) {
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
        QFile::remove(pdfPath);
        if (!QFile::rename(partial, pdfPath)) {
            QFile::remove(partial);
            MsgBoxLogged(QStringLiteral("Impossible d'enregistrer ") + device + QStringLiteral("."),
                         vbExclamation, caption);
        }
    }
}

void AskAndPrintFixedPitch(int count, const QString& what,
                           const std::function<std::vector<PrintedLine>()>& lines, const QString& pdfPath,
                           const QString& docName, bool landscape, const QString& caption)
{
    const QString device = PrintDevice(pdfPath);
    if (MsgBoxLogged(QStringLiteral("Voulez-vous imprimer les ") + SignPlaceText(count) + u' ' + what +
                         QStringLiteral("\r\nsur l'imprimante ") + device + QStringLiteral(" ?"),
                     vbYesNo + vbQuestion, caption) != vbYes)
        return;

    PrintFixedPitch(lines(), pdfPath, docName, landscape, caption);
}
