// The catalogue encoder as the build runs it: a good source becomes a .key file that decodes back to
// it; a line it cannot encode stops it and leaves the previous .key file alone.

#include "support/TestEnv.h"

#include "shell/core/Catalogue.h"
#include "shell/core/TextCodec.h"

#include <QProcess>

namespace {

struct Run {
    // Stays -1 unless the tool ends normally, so it can't be mistaken for the codes the tests
    // expect: 0, 1 and 2.
    int exitCode = -1;
    QString errors;
};

// Runs the built tool as a separate process and waits up to 60 s. If it can't start or doesn't
// finish in time, the default Run comes back and the caller's exit code check fails.
Run Encode(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(PELVARION_BINARY_DIR) + "/tools/keyencode", args);
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is kept at -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

QStringList DecodeFile(const QByteArray& bytes)
{
    QStringList lines;
    for (const QByteArray& line : CatalogueLines(bytes))
        lines << Decrypt(line, KCatalogueShift);
    return lines;
}

} // namespace

class TestKeyEncode : public QObject {
    Q_OBJECT

private slots:
    void init() { TestEnv::Fresh(); }

    void encodesASource_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QStringList>("lines");
        // The empty middle entry checks that a blank line keeps its place instead of being
        // dropped.
        const QStringList lines{QStringLiteral("Récifor Nano 60;60;40;45;0.6;0;0;0;0;0"), QString(),
                                QStringLiteral("Marévo;Ø Courant;3500;300;-5;-0.0222;35")};
        QTest::newRow("UTF-8") << lines.join(u'\n').toUtf8() + "\n" << lines;
        // The mark must not end up in the first decoded line. The last line has no line end here,
        // yet the checks still expect one in the key file.
        QTest::newRow("UTF-8 with mark and CR LF")
            << "\xef\xbb\xbf" + lines.join(QStringLiteral("\r\n")).toUtf8() << lines;
        // The lone accented bytes are not valid UTF-8, which is what sets this source apart from
        // the first row.
        QTest::newRow("Windows-1252") << ToAnsi(lines.join(QStringLiteral("\r\n"))) + "\r\n" << lines;
    }
    void encodesASource()
    {
        QFETCH(QByteArray, source);
        QFETCH(QStringList, lines);
        const QString in = TestEnv::Root() + "/Essai.txt";
        const QString out = TestEnv::Root() + "/Essai.key";
        TestEnv::WriteBytes(in, source);
        const Run run = Encode({in, out});
        QCOMPARE(run.exitCode, 0);
        const QByteArray key = TestEnv::ReadBytes(out);
        QVERIFY(key.endsWith("\r\n"));
        // Three lines must give exactly three CR LF pairs, the blank one included, so no scrambled
        // line may contain that pair itself.
        QCOMPARE(key.count("\r\n"), lines.size());
        QCOMPARE(DecodeFile(key), lines);
        QVERIFY(LooksLikeCatalogue(key));
    }

    void refusesWhatItCannotEncode_data()
    {
        QTest::addColumn<QString>("badLine");
        QTest::addColumn<QString>("where");
        // Positions count from 1: 76 letters put the accent at 77, and the tab below, after one
        // letter, is at 2.
        QTest::newRow("accent at an accented key place")
            << QString(76, u'a') + QStringLiteral("é;") << "position 77";
        QTest::newRow("outside Windows-1252") << QStringLiteral("Pompe \u2192 rapide;1;") << "Windows-1252";
        QTest::newRow("tab") << QStringLiteral("a\tb;1;") << "position 2";
    }
    void refusesWhatItCannotEncode()
    {
        QFETCH(QString, badLine);
        QFETCH(QString, where);
        const QString in = TestEnv::Root() + "/Essai.txt";
        const QString out = TestEnv::Root() + "/Essai.key";
        TestEnv::WriteBytes(
            in, (QStringLiteral("Bonne;1;\n") + badLine + QStringLiteral("\nAutre;2;\n")).toUtf8());
        // The bad line follows a good one, so output written line by line would already have
        // replaced these bytes.
        TestEnv::WriteBytes(out, "ancien");
        const Run run = Encode({in, out});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("ligne 2")), qPrintable(run.errors));
        QVERIFY2(run.errors.contains(where), qPrintable(run.errors));
        QCOMPARE(TestEnv::ReadBytes(out), QByteArray("ancien"));
    }

    void refusesAWrongCommandLine()
    {
        QCOMPARE(Encode({}).exitCode, 2);
        // A missing source gives 1, not the 2 of a call without arguments, and must not leave an
        // output file behind.
        QCOMPARE(Encode({TestEnv::Root() + "/absent.txt", TestEnv::Root() + "/x.key"}).exitCode, 1);
        QVERIFY(!QFile::exists(TestEnv::Root() + "/x.key"));
    }
};

PELVARION_TEST_MAIN(TestKeyEncode)
#include "test_keyencode.moc"
