// Lines of a fixed-pitch printout laid on a page too narrow for them: each piece stands inside the
// page, at the line's own left margin, with no word lost and its underlines kept where they were.

#include "shell/dialogs/FileDialogs.h"
#include "shell/dialogs/LinePrinter.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPrinterInfo>
#include <QRegularExpression>

namespace {

QFont Face()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(9);
    return font;
}

// "text" with its underlined ranges written "[like this]".
QString Marked(const PrintedLine& line)
{
    QString out = line.text;
    for (auto it = line.underlined.rbegin(); it != line.underlined.rend(); ++it)
        out.insert(it->second, u']').insert(it->first, u'[');
    return out;
}

QStringList Words(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

} // namespace

class TestLinePrinter : public QObject {
    Q_OBJECT
private slots:
    void linesFitThePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<QList<int>>("ranges"); // first, last, first, last, …
        QTest::addColumn<int>("pageChars");
        QTest::addColumn<int>("expectedColumn");   // 0: wherever it stands inside the page
        QTest::addColumn<QStringList>("expected"); // marked as Marked() writes them

        QTest::newRow("a line that fits stays whole")
            << "Total : 12 LEDs" << 11 << false << QList<int>{} << 40 << 11 << QStringList{"Total : 12 LEDs"};
        QTest::newRow("cut at blanks, continued at its column")
            << "aaaa bbbb cccc dddd" << 11 << false << QList<int>{} << 20 << 11
            << QStringList{"aaaa bbbb", "cccc dddd"};
        QTest::newRow("blanks between words are not carried over")
            << "aaaa bbbb    cccc" << 1 << false << QList<int>{} << 11 << 1
            << QStringList{"aaaa bbbb", "cccc"};
        QTest::newRow("a margin of blanks is kept on every line")
            << "     aaaa bbbb cccc" << 1 << false << QList<int>{} << 15 << 1
            << QStringList{"     aaaa bbbb", "     cccc"};
        QTest::newRow("a number's thousands stay together")
            << "aaaa 1 234 567 bbbb" << 1 << false << QList<int>{} << 12 << 1
            << QStringList{"aaaa", "1 234 567", "bbbb"};
        QTest::newRow("a word wider than the room is cut inside")
            << "abcdefghijklmnopqrstuvwxyz" << 1 << false << QList<int>{} << 10 << 1
            << QStringList{"abcdefghij", "klmnopqrst", "uvwxyz"};
        QTest::newRow("a whole-line underline follows the text, not the margin")
            << "  aaaa bbbb cccc" << 1 << true << QList<int>{} << 12 << 1
            << QStringList{"  [aaaa bbbb]", "  [cccc]"};
        QTest::newRow("an underline across the cut is on both lines")
            << "xx aaaa bbbb yy" << 1 << false << QList<int>{3, 12} << 9 << 1
            << QStringList{"xx [aaaa]", "[bbbb] yy"};
        QTest::newRow("underlined blanks that fit stay underlined")
            << "ab      LEDs      " << 1 << false << QList<int>{2, 18} << 30 << 1
            << QStringList{"ab[      LEDs      ]"};
        QTest::newRow("a margin past the page moves left")
            << "aaaa bbbb" << 50 << false << QList<int>{} << 40 << 0 << QStringList{"aaaa bbbb"};
    }

    void linesFitThePage()
    {
        QFETCH(QString, text);
        QFETCH(int, column);
        QFETCH(bool, underline);
        QFETCH(QList<int>, ranges);
        QFETCH(int, pageChars);
        QFETCH(int, expectedColumn);
        QFETCH(QStringList, expected);

        const QFontMetricsF fm(Face());
        const double pitch = fm.horizontalAdvance(u'M');
        // Half a character of slack: the page is that many characters wide, give or take the rounding
        // of the advances.
        const double width = (pageChars + 0.5) * pitch;
        PrintedLine line{text, column, true, underline, 9};
        for (int i = 0; i + 1 < ranges.size(); i += 2)
            line.underlined.emplace_back(ranges[i], ranges[i + 1]);

        const std::vector<PrintedLine> lines = FitToWidth(line, fm, width);
        QStringList got, words;
        for (const PrintedLine& l : lines) {
            got << Marked(l);
            words << Words(l.text);
            const double right = (l.column - 1) * pitch + fm.horizontalAdvance(l.text);
            QVERIFY2(right <= width,
                     qPrintable(QStringLiteral("%1 ends at %2 of %3").arg(l.text).arg(right).arg(width)));
            QVERIFY(l.column >= 1);
            if (expectedColumn > 0)
                QCOMPARE(l.column, expectedColumn);
            QCOMPARE(l.column, lines.front().column);
            QVERIFY(!l.underline || lines.size() == 1);
            QCOMPARE(l.bold, true);
            QCOMPARE(l.pointSize, 9);
        }
        QCOMPARE(got, expected);
        // Nothing lost: the words, cut words joined again, are the line's.
        QCOMPARE(words.join(QString()), Words(text).join(QString()));
    }

    // Without a printer the lines go to a PDF, which replaces the one printed before only once the
    // new one is whole on the disk: a write, a flush or a closing the disk refuses (a full disk)
    // leaves the old PDF byte for byte, tells the keeper, and leaves no other file.
    void pdfReplacesTheOldOneWhole_data()
    {
        QTest::addColumn<int>("refused"); // the writer's call the disk refuses; -1: none
        QTest::newRow("written") << -1;
        QTest::newRow("write refused") << int(WriteCall::Write);
        QTest::newRow("flush refused") << int(WriteCall::Flush);
        QTest::newRow("flush to the disk refused") << int(WriteCall::Sync);
        QTest::newRow("closing refused") << int(WriteCall::Close);
    }
    void pdfReplacesTheOldOneWhole()
    {
        QFETCH(int, refused);
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("a printer is installed: the lines go to it");
        TestEnv::Fresh();
        const QString folder = TestEnv::DataPath() + QStringLiteral("/MyFiles");
        const QString pdf = folder + QStringLiteral("/Pompes.pdf");
        const QByteArray old = "%PDF-1.4 the old printout, " + QByteArray(9000, 'o') + "\n%%EOF\n";
        TestEnv::WriteBytes(pdf, old);
        SetWriteFailureForTests([refused](WriteCall call) { return int(call) == refused; });
        if (refused >= 0)
            Dialogs::Answer(vbOK);
        PrintFixedPitch({PrintedLine{QStringLiteral("Pompe A   1200 l/h"), 1, false, false, 10}}, pdf,
                        QStringLiteral("Pompes"), false, QStringLiteral("Pompes de remontée"));
        SetWriteFailureForTests({});
        if (refused >= 0) {
            QCOMPARE(TestEnv::ReadBytes(pdf), old);
            QCOMPARE(Dialogs::Texts(), QStringList({FileNotSavedText(pdf)}));
        } else {
            const QByteArray printed = TestEnv::ReadBytes(pdf);
            QVERIFY(IsWholePdf(printed));
            QVERIFY(printed.size() > 100);
            QVERIFY(Dialogs::ShownList().empty());
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("Pompes.pdf")}));
    }

    // A PDF cut short anywhere lacks its end mark, which only the printer's last write puts there.
    void wholePdf_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole") << QByteArray("%PDF-1.4\n1 0 obj\nendobj\n%%EOF") << true;
        QTest::newRow("blanks after the end") << QByteArray("%PDF-1.4\n%%EOF\r\n \n") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("cut at 4096 bytes") << QByteArray("%PDF-1.4\n") + QByteArray(4087, 'x') << false;
        QTest::newRow("end mark cut") << QByteArray("%PDF-1.4\n%%EO") << false;
        QTest::newRow("no head") << QByteArray("\n%%EOF\n") << false;
        QTest::newRow("zeros after the end") << QByteArray("%PDF-1.4\n%%EOF\n") + QByteArray(8, '\0') << false;
    }
    void wholePdf()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        QCOMPARE(IsWholePdf(bytes), whole);
    }
};

PELVARION_TEST_MAIN(TestLinePrinter)
#include "test_lineprinter.moc"
