/*
 * Checks the helpers that look for, delete, name and save files, stretch pictures and measure list
 * rows, against a data folder rebuilt before each case. Dialogs are answered by handlers or queued
 * answers set before the call under test, and the list of shown dialogs is read afterwards to
 * prove whether the user was told anything. The naming cases share one limit with the atomic
 * writer: a proposed name, its extension and the writer's temporary suffix must fit together in
 * 255 UTF-8 bytes.
 */
#include "shell/core/TextCodec.h"
#include "shell/dialogs/FileDialogs.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "shell/tool/Files.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QImage>
#include <QListWidget>

// Qt Test runs the private slots as cases; a slot ending in _data fills the table for its
// namesake, which then runs once per row, with init() before each row.
class TestFiles : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestEnv::Fresh();
        // Written after Fresh() and anew for each case, because some cases delete this file or
        // change its permissions. Only its presence matters, not its content.
        TestEnv::WriteBytes(TestEnv::DataPath() + QStringLiteral("/Salinite.par"), "x");
    }

    void existence_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("folder");
        QTest::newRow("file") << "Salinite.par" << true << false;
        QTest::newRow("folder") << "Stats" << false << true;
        QTest::newRow("missing") << "Pompes.par" << false << false;
        // Holds only on a file system that distinguishes case: the file on disk is "Salinite.par".
        QTest::newRow("case matters") << "salinite.par" << false << false;
        // The path goes through a regular file as if it were a folder, so it must count as absent
        // without an error.
        QTest::newRow("below a file") << "Salinite.par/x" << false << false;
    }
    void existence()
    {
        QFETCH(QString, name);
        QFETCH(bool, file);
        QFETCH(bool, folder);
        const QString path = TestEnv::DataPath() + u'/' + name;
        QCOMPARE(FileExists(path), file);
        QCOMPARE(FolderExists(path), folder);
    }

    void emptyPathIsNeither()
    {
        QVERIFY(!FileExists(QString()));
        QVERIFY(!FolderExists(QString()));
    }

    void deleteExistingFile()
    {
        const QString path = TestEnv::DataPath() + QStringLiteral("/Salinite.par");
        // True here means that a file was found at the path; the next check is what proves that it
        // went.
        QVERIFY(DeleteFile(path));
        QVERIFY(!QFile::exists(path));
        QVERIFY(Dialogs::ShownList().empty());
    }

    void deleteMissingFileOrFolderDoesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "Pompes.par";
        QTest::newRow("a folder is not a file") << "Stats";
    }
    void deleteMissingFileOrFolderDoesNothing()
    {
        QFETCH(QString, name);
        const QString path = TestEnv::DataPath() + u'/' + name;
        QVERIFY(!DeleteFile(path));
        QVERIFY(Dialogs::ShownList().empty());
        // The folder must survive the refused deletion, and the missing file must not have been
        // created: only the "Stats" row expects something at the path.
        QCOMPARE(QFileInfo::exists(path), name == QStringLiteral("Stats"));
    }

    void readOnlyFileIsKeptAndReported()
    {
        const QString path = TestEnv::DataPath() + QStringLiteral("/Salinite.par");
        // On Unix, removing a file depends on the rights of its folder, not on its own, so a
        // read-only file is kept only if DeleteFile itself respects the permission.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        Dialogs::AnswerAll(vbOK);
        // The result is true although the file stays: a caller must not take it as proof of
        // deletion. Failure shows only in the message, which names the path.
        QVERIFY(DeleteFile(path));
        QVERIFY(QFile::exists(path));
        QVERIFY(Dialogs::Texts().join(u'\n').contains(QStringLiteral("DeleteFile dans Routines ") + path));
    }

    void imageDialog_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("chosen") << "/home/reef/photo.jpg";
        QTest::newRow("cancelled") << "";
    }
    void imageDialog()
    {
        QFETCH(QString, answer);
        // Queued before the call, since OpenImageDialog() asks during it. An empty answer stands
        // for a cancelled dialog and must come back as an empty path.
        Dialogs::Answer(answer);
        QCOMPARE(OpenImageDialog(), answer);
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        QCOMPARE(Dialogs::ShownList()[0].kind, DialogKind::OpenFile);
        QCOMPARE(Dialogs::ShownList()[0].text, ImageDialogFilter());
    }

    // The names the program proposes fit the 255 bytes a file system allows a name, counted in UTF-8
    // with the extension the dialog adds and the atomic writer's temporary suffix: cut between two
    // characters, the extension kept, a short name left as it is.
    void proposedNamesFitTheDisk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected"); // "" when only the length is known
        const QString euros(110, QChar(0x20AC));
        QTest::newRow("short") << "Salon 120"
                               << "par"
                               << "Salon 120";
        QTest::newRow("short, its extension") << "Salon.par"
                                              << "par"
                                              << "Salon.par";
        // The room for a name and its ".par": what the disk allows less the writer's temporary suffix.
        const int room = kLongestWrittenNameBytes - 4;
        // "€" takes 3 bytes in UTF-8, so 110 of them take 330. The integer division drops the
        // character that would fit only in part.
        QTest::newRow("110 euros") << euros << "par" << QString(room / 3, QChar(0x20AC));
        QTest::newRow("110 euros, its extension") << euros + ".par"
                                                  << "par" << QString(room / 3, QChar(0x20AC)) + ".par";
        // With no extension to add, the 4 bytes kept for ".par" are free again and the whole
        // written length goes to the name.
        QTest::newRow("110 euros, no extension added")
            << euros << "" << QString(kLongestWrittenNameBytes / 3, QChar(0x20AC));
        QTest::newRow("ASCII at the limit") << QString(room, u'a') << "par" << QString(room, u'a');
        // One byte beyond the row above, so the two rows pin the limit exactly: the first is left
        // whole, the second loses one letter.
        QTest::newRow("ASCII a byte over") << QString(room + 1, u'a') << "par" << QString(room, u'a');
        // Characters beyond the first 65536 (4 bytes, two UTF-16 halves) are never split.
        QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x90\xA0").repeated(70) << "par"
                               << QString::fromUtf8("\xF0\x9F\x90\xA0").repeated(room / 4);
        // A letter and its combining accent stay together.
        QTest::newRow("combining accents") << QString::fromUtf8("e\xCC\x81").repeated(90) << "par"
                                           << QString::fromUtf8("e\xCC\x81").repeated(room / 3);
        // A cut that ends on a blank does not keep it.
        QTest::newRow("blank at the cut")
            << QString(room - 1, u'a') + QStringLiteral(" bbbb") << "par" << QString(room - 1, u'a');
    }
    void proposedNamesFitTheDisk()
    {
        QFETCH(QString, name);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        const QString fitted = FittedFileName(name, suffix);
        QCOMPARE(fitted, expected);
        // Rebuilds the name as it would reach the disk: "Salon 120" gains ".par", while
        // "Salon.par" already has its extension and is not given a second one.
        const QString file =
            QFileInfo(fitted).suffix().isEmpty() && !suffix.isEmpty() ? fitted + u'.' + suffix : fitted;
        QVERIFY(file.toUtf8().size() + kWriteTemporarySuffixBytes <= 255);
        // A cut between the two halves of a surrogate pair would leave invalid UTF-16, which the
        // byte count alone would not reveal.
        QVERIFY(fitted.isValidUtf16());
    }

    // "Répartition" proposes its identity as the name: 110 "€" make a name of 114 characters but of
    // 334 bytes, more than the disk holds. The real dialog proposes a name that fits, and the layout
    // saved under it is written.
    void saveDialogProposesANameTheDiskHolds()
    {
        const QString folder = TestEnv::DataPath() + QStringLiteral("/MyFiles");
        SaveFileRequest ask;
        ask.title = QStringLiteral("Select File");
        ask.filter = QStringLiteral("Apps (*.par)");
        ask.suffix = QStringLiteral("par");
        ask.caption = QStringLiteral("Angles");
        Dialogs::FileDialogSeen seen;
        Dialogs::Handle([&](DialogCall& call) { return Dialogs::AcceptFileDialog(call, &seen); });
        const QString chosen = AskSaveFileIn(folder, QString(110, QChar(0x20AC)), ask);
        // Without this, a path returned with no dialog shown could pass the checks below.
        QVERIFY(seen.shown);
        QCOMPARE(QFileInfo(chosen).absolutePath(), folder);
        const QString name = QFileInfo(chosen).fileName();
        QVERIFY(name.endsWith(QStringLiteral(".par")));
        QVERIFY2(name.toUtf8().size() <= 255 - kWriteTemporarySuffixBytes, qPrintable(name));
        QVERIFY(WriteFileAtomically(chosen, "Angles"));
        QCOMPARE(TestEnv::ReadBytes(chosen), QByteArray("Angles"));
    }

    // A name the keeper typed that the disk cannot hold is said to be too long, not blamed on the
    // folder's rights or its room.
    void tooLongANameIsToldSo()
    {
        const QString folder = TestEnv::DataPath() + QStringLiteral("/MyFiles");
        const QString tooLong = folder + u'/' + QString(110, QChar(0x20AC)) + QStringLiteral(".par");
        // The folder must exist, so that the write below can fail only because of the 334-byte
        // name.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!WriteFileAtomically(tooLong, "Angles"));
        QVERIFY(FileNotSavedText(tooLong).contains(QStringLiteral("Son nom est trop long pour le disque")));
        QVERIFY(!FileNotSavedText(tooLong).contains(QStringLiteral("droit")));
        // A short name in the same folder gets the usual explanation, so the wording depends on
        // the name's length.
        QVERIFY(FileNotSavedText(folder + QStringLiteral("/salon.par")).contains(QStringLiteral("droit")));
    }

    void stretchFillsTheWholeTarget()
    {
        // The shapes differ on purpose: 4 by 2 scaled with its proportions kept would cover only
        // 40 by 20 of the 40 by 30 target. The corner points below would then still be blue.
        QImage source(4, 2, QImage::Format_RGB32);
        source.fill(Qt::red);
        QImage target(40, 30, QImage::Format_RGB32);
        target.fill(Qt::blue);
        StretchPicture(source, target);
        QCOMPARE(target.size(), QSize(40, 30));
        for (QPoint p : {QPoint(0, 0), QPoint(39, 29), QPoint(20, 15), QPoint(0, 29)})
            QCOMPARE(target.pixelColor(p), QColor(Qt::red));
    }

    void stretchOfNothingClearsTheTarget()
    {
        QImage target(10, 10, QImage::Format_RGB32);
        target.fill(Qt::blue);
        // A null picture has nothing to scale, so the target must take the given colour instead of
        // keeping its earlier blue.
        StretchPicture(QImage(), target, Qt::white);
        QCOMPARE(target.pixelColor(5, 5), QColor(Qt::white));
    }

    void listItemHeightFitsTheText()
    {
        QListWidget list;
        // With no item to measure, the height must still hold a line of text, not be zero.
        const int empty = GetListItemHeight(&list);
        QVERIFY(empty >= list.fontMetrics().height());
        list.addItems({QStringLiteral("Pompe A"), QStringLiteral("Pompe B"), QStringLiteral("Pompe C")});
        const int h = GetListItemHeight(&list);
        QVERIFY(h >= list.fontMetrics().height());
        // Three rows together would take at least three text lines, so this bound catches a height
        // summed over the list. With a 16-pixel font, the result must lie from 16 to 47.
        QVERIFY(h < 3 * list.fontMetrics().height());
    }
};

// The .moc file included after this line is needed because the class with Q_OBJECT is declared in
// a source file, not a header.
PELVARION_TEST_MAIN(TestFiles)
#include "test_files.moc"
