#include "LinePrinter.h"

#include "FileDialogs.h"
#include "FolderAway.h"
#include "MsgBox.h"
#include "shell/core/Numeric.h"
#include "shell/core/TextCodec.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace {

// A line pushed this far right still keeps this many characters of room.
constexpr int kLeastRoom = 10;

int LeadingBlanks(const QString& text)
{
    int n = 0;
    while (n < text.size() && text[n] == u' ')
        ++n;
    return n;
}

// The ranges of [from, to) of the text, counted from `from` and moved by `shift`.
std::vector<std::pair<int, int>> RangesWithin(const std::vector<std::pair<int, int>>& ranges, int from,
                                              int to, int shift)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& [first, last] : ranges) {
        const int a = std::max(first, from), b = std::min(last, to);
        if (a < b)
            out.emplace_back(a - from + shift, b - from + shift);
    }
    return out;
}

} // namespace

std::vector<PrintedLine> FitToWidth(const PrintedLine& line, const QFontMetricsF& metrics, double width)
{
    const double pitch = metrics.horizontalAdvance(u'M');
    auto left = [pitch](const PrintedLine& l) { return (l.column - 1) * pitch; };
    auto fits = [&](const PrintedLine& l, int chars) {
        return left(l) + metrics.horizontalAdvance(l.text.left(chars)) <= width;
    };
    if (fits(line, int(line.text.size())))
        return {line};

    PrintedLine rest = line;
    int indent = LeadingBlanks(rest.text);
    if (rest.underline) {
        // The continuation lines' margin is not the text: only the text stays underlined.
        rest.underlined = {{indent, int(rest.text.size())}};
        rest.underline = false;
    }
    if (left(rest) + indent * pitch > width - kLeastRoom * pitch) {
        const int column = std::max(1, int((width - kLeastRoom * pitch) / pitch) + 1);
        rest.underlined = RangesWithin(rest.underlined, indent, int(rest.text.size()), 0);
        rest.text = rest.text.mid(indent);
        rest.column = std::min(rest.column, column);
        indent = 0;
    }

    std::vector<PrintedLine> out;
    while (!fits(rest, int(rest.text.size()))) {
        // The most characters that fit, at least one past the margin so that every line moves on.
        int room = indent + 1;
        while (room < rest.text.size() && fits(rest, room + 1))
            ++room;
        // Cut at the last blank that leaves the rest of a word whole; a blank between two digits
        // groups the thousands of one number ("2 690 000"), which a cut would read as two.
        auto digit = [&](int i) { return i >= 0 && i < rest.text.size() && rest.text[i].isDigit(); };
        int cut = room;
        for (int i = std::min(room, int(rest.text.size()) - 1); i > indent; --i)
            if (rest.text[i] == u' ' && !(digit(i - 1) && digit(i + 1))) {
                cut = i;
                break;
            }
        int end = cut;
        while (end > indent && rest.text[end - 1] == u' ')
            --end;
        if (end == indent)
            end = cut;
        int next = cut;
        while (next < rest.text.size() && rest.text[next] == u' ')
            ++next;

        PrintedLine piece = rest;
        piece.text = rest.text.left(end);
        piece.underlined = RangesWithin(rest.underlined, 0, end, 0);
        out.push_back(std::move(piece));
        if (next >= rest.text.size())
            return out;
        rest.underlined = RangesWithin(rest.underlined, next, int(rest.text.size()), indent);
        rest.text = QString(indent, u' ') + rest.text.mid(next);
    }
    out.push_back(std::move(rest));
    return out;
}

QString PrintDevice(const QString& pdfPath)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    return info.isNull() ? PathText::Native(pdfPath) : info.printerName();
}

namespace {

enum class Printed { Done, NotStarted, NotWritten };

// The lines on `printer` (a printer, or a PDF writer) of `resolution` dots per inch, a page after
// another.
Printed PaintLines(QPagedPaintDevice& printer, int resolution, const std::vector<PrintedLine>& lines)
{
    // The columns line up only in a fixed-pitch face: the first "Courier…" family, else the name that
    // the font configuration maps onto its fixed-pitch stand-in.
    QString family = QStringLiteral("Courier New");
    for (const QString& f : QFontDatabase::families())
        if (f.startsWith(QStringLiteral("Courier"))) {
            family = f;
            break;
        }

    QPainter painter;
    if (!painter.begin(&printer))
        return Printed::NotStarted;
    const QRectF page = printer.pageLayout().paintRectPixels(resolution);
    double y = 0;
    for (const PrintedLine& given : lines) {
        QFont font(family);
        font.setStyleHint(QFont::TypeWriter);
        font.setPointSize(given.pointSize);
        font.setBold(given.bold);
        const QFontMetricsF fm(font, &printer);
        for (const PrintedLine& line : FitToWidth(given, fm, page.width())) {
            if (y + fm.height() > page.height()) {
                printer.newPage();
                y = 0;
            }
            const double x = (line.column - 1) * fm.horizontalAdvance(u'M');
            // The line in pieces, each underlined or not, each where its characters fall.
            auto piece = [&](int from, int to, bool underline) {
                if (from >= to)
                    return;
                QFont f = font;
                f.setUnderline(underline);
                painter.setFont(f);
                painter.drawText(QPointF(x + fm.horizontalAdvance(line.text.left(from)), y + fm.ascent()),
                                 line.text.mid(from, to - from));
            };
            int at = 0;
            for (const auto& [first, last] : line.underlined) {
                piece(at, first, line.underline);
                piece(first, last, true);
                at = last;
            }
            piece(at, int(line.text.size()), line.underline);
            y += fm.lineSpacing();
        }
    }
    return painter.end() ? Printed::Done : Printed::NotWritten;
}

// The PDF of the lines, laid out on `printer`'s page, in memory: its own writes cannot fail there,
// so that the bytes are all that the printer wrote. Empty when it could not be made.
QByteArray PdfOfLines(const QPrinter& printer, const QString& docName, const std::vector<PrintedLine>& lines,
                      Printed& printed)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(printer.pageLayout());
        writer.setResolution(printer.resolution());
        writer.setTitle(docName);
        printed = PaintLines(writer, printer.resolution(), lines);
    }
    buffer.close();
    if (printed == Printed::Done && !IsWholePdf(buffer.data()))
        printed = Printed::NotWritten;
    return printed == Printed::Done ? buffer.data() : QByteArray();
}

} // namespace

bool IsWholePdf(const QByteArray& bytes)
{
    if (!bytes.startsWith("%PDF-"))
        return false;
    qsizetype end = bytes.size();
    while (end > 0 && QByteArrayView(" \t\r\n\f").contains(bytes[end - 1]))
        --end;
    return QByteArrayView(bytes).first(end).endsWith("%%EOF");
}

void PrintFixedPitch(const std::vector<PrintedLine>& lines, const QString& pdfPath, const QString& docName,
                     bool landscape, const QString& caption, const QString& cannotStart)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    const bool toPdf = info.isNull();
    const QString device = PrintDevice(pdfPath);
    // The PDF's folder ("MyFiles") may be on a share away: nothing is printed there, and the window
    // waits for no look at it.
    if (toPdf && !FolderAnswersOrTell(PathText::AbsoluteFolderOf(pdfPath), caption))
        return;

    QPrinter printer(QPrinter::HighResolution);
    if (landscape)
        printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(docName);
    Printed printed = Printed::NotStarted;
    if (toPdf) {
        // Printed whole in memory first, then handed to the atomic writer, which checks each of its
        // own writes: the PDF printed before stays until the new one is whole on the disk. A printer
        // writing to the disk by itself would tell none of its failed writes (a full disk leaves a
        // cut or empty file that its end calls a success).
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QByteArray pdf = PdfOfLines(printer, docName, lines, printed);
        // A share that answered the look from its cache may hold the write: made in a helper, within
        // the bound, and told as away when it does not answer.
        const QString folder = PathText::AbsoluteFolderOf(pdfPath);
        FileOutcome made;
        FileOutcome written;
        if (printed == Printed::Done &&
            !((made = Files::MakeFolder(folder)).Done() && (written = Files::Write(pdfPath, pdf)).Done())) {
            // A share that did not answer the folder's making, or the write, as the keeper hears it.
            if (ToldShareAway(folder, caption, made.Done() ? written.ShareAway() : made.Away()))
                return;
            printed = Printed::NotWritten;
        }
    } else {
        printer.setPrinterName(info.printerName());
        printed = PaintLines(printer, printer.resolution(), lines);
    }
    switch (printed) {
    case Printed::Done: return;
    case Printed::NotStarted:
        MsgBoxLogged(cannotStart.isEmpty()
                         ? QStringLiteral("Impossible d'imprimer sur ") + device + QStringLiteral(".")
                         : cannotStart,
                     vbExclamation, caption);
        return;
    case Printed::NotWritten:
        MsgBoxLogged(toPdf ? FileNotSavedText(pdfPath)
                           : QStringLiteral("Impossible d'imprimer sur ") + device + QStringLiteral("."),
                     vbExclamation, caption);
        return;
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
