/*
 * Checks how a tool window is turned into a picture and published: the border arithmetic, the
 * drawn caption strip, the JPEG file, then the whole run of Shelter. The first tests call the
 * building blocks directly, while the later ones open tool 7, script the answers to its boxes and
 * call Shelter. Results are read from the clipboard, the MyFiles folder, the list of boxes shown
 * and, where a TestServer is started, its store. These are shared between tests, so init resets
 * them and scripted answers must be in place before Shelter is called.
 */
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/errors/Capture.h"
#include "shell/errors/ErrorReport.h"
#include "shell/errors/WindowPicture.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QSettings>
#include <QTimer>
#include <QWindow>
#include <memory>

#include "support/TestServer.h"

namespace {

// Shelter's file names come from this moment: 2 May 2024 at 14:03:07 gives 240502140307, the stamp
// found in each expected name and in G_TimeStamp.
const QDateTime kWhen(QDate(2024, 5, 2), QTime(14, 3, 7));

QString Clipboard()
{
    return QGuiApplication::clipboard()->text();
}

// Gives a loaded tool window of a fixed size. The table counts from zero, so entry 6 goes with
// tool 7, and the Forum row further down expects #7 in its link.
ToolForm* OpenTool7()
{
    ToolForm* tool = ToolWindow(7);
    tool->resize(400, 260);
    tool->LoadForm();
    // The launcher gives each tool its button index as help anchor.
    tool->HelpContextID = ToolTable()[6].index;
    return tool;
}

// A folder that does not exist lists as empty, so an empty result holds whether MyFiles was never
// made or was made and left without files.
QStringList MyFiles()
{
    return QDir(G_DataPath + QStringLiteral("/MyFiles")).entryList(QDir::Files);
}

} // namespace

class TestCapture : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the clipboard or files of the one before.
    void init()
    {
        TestEnv::Fresh();
        SetShellClockForTests(kWhen);
        // A known text that is not empty: a test that later finds the clipboard empty knows
        // Shelter emptied it.
        QGuiApplication::clipboard()->setText(QStringLiteral("texte d'avant"));
    }
    void cleanup()
    {
        ResetToolWindows();
        // Override cursors form a stack, so one restore would not be enough if a failed test left
        // several behind.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    // The border is half the difference of the widths, taken off left, right and bottom but not
    // the top: (800 - 792) / 2 = 4 gives a width of 800 - 8 = 792 and a height of 600 - 4 = 596.
    void shelterRect_data()
    {
        QTest::addColumn<int>("outerWidth");
        QTest::addColumn<int>("outerHeight");
        QTest::addColumn<int>("innerWidth");
        QTest::addColumn<QRect>("rect");
        QTest::newRow("borders of 4") << 800 << 600 << 792 << QRect(4, 0, 792, 596);
        QTest::newRow("no border") << 800 << 600 << 800 << QRect(0, 0, 800, 600);
        // Halves go to the even number: 9 / 2 = 4.5 becomes 4, and in the next row 11 / 2 = 5.5
        // becomes 6, leaving 803 - 12 = 791 by 600 - 6 = 594.
        QTest::newRow("4.5 goes to 4") << 801 << 600 << 792 << QRect(4, 0, 793, 596);
        QTest::newRow("5.5 goes to 6") << 803 << 600 << 792 << QRect(6, 0, 791, 594);
        // Here the half difference is -10; the border stops at 0 and the whole outer rectangle is
        // kept.
        QTest::newRow("inner wider than outer") << 300 << 200 << 320 << QRect(0, 0, 300, 200);
    }
    void shelterRect()
    {
        QFETCH(int, outerWidth);
        QFETCH(int, outerHeight);
        QFETCH(int, innerWidth);
        QFETCH(QRect, rect);
        QCOMPARE(ShelterRect(outerWidth, outerHeight, innerWidth), rect);
    }

    void captureIsContentUnderCaptionStrip()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Pompes de remontée - Pelvarion"));
        window.resize(320, 200);
        auto* label = new QLabel(QStringLiteral("Débit 1200 l/h"), &window);
        label->move(10, 10);
        window.show();

        const QImage picture = CaptureForm(&window);
        // Brought to RGB32 so that the comparison below is between images of one format.
        const QImage content = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(picture.width(), 320);
        // The strip's height is not fixed here: it is what the picture has above the 200 rows of
        // content, and it must be at least 16.
        const int strip = picture.height() - 200;
        QVERIFY(strip >= 16);
        QCOMPARE(picture.copy(0, strip, 320, 200), content);
        const QColor highlight = window.palette().color(QPalette::Active, QPalette::Highlight);
        // The far right of the strip, beyond the end of the caption, shows the bare background
        // colour.
        QCOMPARE(picture.pixelColor(319, 1), highlight);

        // The strip carries the caption: another caption gives another strip.
        window.setWindowTitle(QStringLiteral("Surverse - Pelvarion"));
        const QImage other = CaptureForm(&window);
        QVERIFY(other.copy(0, 0, 320, strip) != picture.copy(0, 0, 320, strip));
        window.setWindowTitle(QString());
        const QImage plain = CaptureForm(&window);
        // With no caption the strip must be the plain highlight colour all over, which shows that
        // nothing but the caption text is drawn on it.
        QImage bare(320, strip, QImage::Format_RGB32);
        bare.fill(highlight);
        QCOMPARE(plain.copy(0, 0, 320, strip), bare);
    }

    void savedAsRealJpegUnderItsName()
    {
        QImage picture(64, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QString path = G_DataPath + QStringLiteral("/240502140307.jpg");
        QVERIFY(SaveCaptureJpeg(picture, path).Done());
        // These three bytes open a JPEG file, so the content is checked and not just the
        // extension.
        QVERIFY(TestEnv::ReadBytes(path).startsWith("\xFF\xD8\xFF"));
        QImageReader reader(path);
        // Makes the reader go by the bytes; otherwise the .jpg suffix could settle the format by
        // itself.
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(64, 40));
        // A null image must be refused without leaving an empty file behind.
        QVERIFY(!SaveCaptureJpeg(QImage(), G_DataPath + QStringLiteral("/empty.jpg")).Done());
        QVERIFY(!QFile::exists(G_DataPath + QStringLiteral("/empty.jpg")));
    }

    void cancelLeavesOnlyAnEmptyClipboard()
    {
        ToolForm* tool = OpenTool7();
        // Answers are button positions in the order checked below: 1 is Forum, 2 is URL, 3 is
        // Annuler.
        Dialogs::Answer(3);
        Shelter(tool);
        QCOMPARE(Clipboard(), QString());
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        const Dialogs::Shown& asked = Dialogs::ShownList().front();
        QCOMPARE(asked.style, 32);
        QCOMPARE(asked.title, tool->windowTitle());
        QCOMPARE(asked.buttons,
                 (QStringList{QStringLiteral("Forum"), QStringLiteral("URL"), QStringLiteral("Annuler")}));
        QVERIFY(MyFiles().isEmpty());
        QVERIFY(tool->IsLoaded());
    }

    // The question closed without a button (Escape, its frame) is the keeper's cancel: nothing is
    // captured, kept or sent to the server, and the clipboard stays empty.
    void questionClosedWithoutAButtonPublishesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close button") << false;
    }
    void questionClosedWithoutAButtonPublishesNothing()
    {
        QFETCH(bool, escape);
        // A server that would accept the picture is running, so an empty store at the end means
        // nothing was sent, not that sending failed.
        TestServer stand;
        QVERIFY(stand.Start());
        G_UserID = QStringLiteral("equipe");
        ToolForm* tool = OpenTool7();
        bool closed = false;
        Dialogs::Handle([&](DialogCall& call) {
            // call.real() blocks in the box's own event loop, so the gesture is queued first and
            // runs from inside that loop once the box is up.
            QTimer::singleShot(0, [&] {
                QWidget* box = QApplication::activeModalWidget();
                QVERIFY(box);
                if (escape)
                    QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
                else
                    box->windowHandle()->close();
                QCoreApplication::processEvents();
                closed = !box->isVisible();
                // If the gesture did not close the box, it is closed here so that call.real()
                // returns and the test fails on `closed` instead of hanging.
                if (!closed)
                    box->close();
            });
            return call.real();
        });
        Shelter(tool);
        QVERIFY(closed);
        QCOMPARE(Dialogs::ShownList().size(), size_t(1)); // the question only: no outcome to tell
        QCOMPARE(Clipboard(), QString());
        QVERIFY(MyFiles().isEmpty());
        QVERIFY(stand.Stored(QStringLiteral("Shelter")).isEmpty());
        QVERIFY(tool->IsLoaded());
    }

    // No TestServer is started in this test, so the upload fails. Each row gives the button
    // chosen, the user, the local file name and the link expected on the clipboard while the
    // failure box is up.
    void failedUploadEmptiesClipboardAndKeepsLocalCopy_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("clipboardDuringUpload");
        const QString root = QStringLiteral("http://127.0.0.1:9");
        QTest::newRow("URL") << 2 << QStringLiteral("equipe") << QStringLiteral("equipe240502140307.jpg")
                             << root + QStringLiteral("/Dudidure/PLVN/Shelter/equipe240502140307.jpg");
        // Forum wraps the picture's address in forum tags linking back to the tool's page; URL
        // gives the bare address.
        QTest::newRow("Forum from tool 7")
            << 1 << QStringLiteral("u1") << QStringLiteral("u1240502140307.jpg")
            << QStringLiteral("[url=") + root + QStringLiteral("/Dudidure/PLVN/PLVN.php#7][img]") + root +
                   QStringLiteral("/Dudidure/PLVN/Shelter/u1240502140307.jpg[/img][/url]");
        QTest::newRow("no user") << 2 << QString() << QStringLiteral("240502140307.jpg")
                                 << root + QStringLiteral("/Dudidure/PLVN/Shelter/240502140307.jpg");
        // An identifier breaking the rule gives no part of the name, as none.
        QTest::newRow("user breaking the rule")
            << 2 << QStringLiteral("../équipe") << QStringLiteral("240502140307.jpg")
            << root + QStringLiteral("/Dudidure/PLVN/Shelter/240502140307.jpg");
        // Closed by its frame, the question publishes nothing: questionClosedWithoutAButtonPublishesNothing.
    }
    void failedUploadEmptiesClipboardAndKeepsLocalCopy()
    {
        QFETCH(int, answer);
        QFETCH(QString, user);
        QFETCH(QString, picture);
        QFETCH(QString, clipboardDuringUpload);
        G_UserID = user;
        ToolForm* tool = OpenTool7();
        Dialogs::Answer(answer);
        QString seen;
        // The first box takes the scripted answer and this handler takes the next, the failure
        // message. The clipboard still holds the link at that point and is empty only once Shelter
        // has returned.
        Dialogs::Handle([&](DialogCall&) {
            seen = Clipboard();
            return QVariant(int(vbOK));
        });
        Shelter(tool);

        QCOMPARE(seen, clipboardDuringUpload);
        QCOMPARE(Clipboard(), QString());
        const Dialogs::Shown& failure = Dialogs::ShownList().back();
        QCOMPARE(failure.style, 48);
        QCOMPARE(failure.title, tool->windowTitle());
        QCOMPARE(failure.text, QStringLiteral("Impossible d'héberger la fenêtre \r\n") + G_UploadResult);
        QVERIFY(!G_UploadResult.isEmpty());
        QCOMPARE(MyFiles(), QStringList{picture});
        QVERIFY(
            TestEnv::ReadBytes(G_DataPath + QStringLiteral("/MyFiles/") + picture).startsWith("\xFF\xD8"));
        QCOMPARE(G_TimeStamp, QStringLiteral("240502140307"));
        // The failed upload must not leave an override cursor in place.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(tool->IsLoaded());
    }

    // A plain file of that name keeps the folder from being made, so the local copy cannot be
    // written. Unlike a failed upload, this ends in the error report, answered by the second
    // scripted OK, and the tool window is unloaded.
    void hostingFailureIsReportedAndClosesTheWindow()
    {
        // A file stands where the "MyFiles" folder should be.
        TestEnv::WriteBytes(G_DataPath + QStringLiteral("/MyFiles"), "x");
        ToolForm* tool = OpenTool7();
        Dialogs::Answer(2);
        Dialogs::Answer(vbOK);
        Shelter(tool);
        QVERIFY(Dialogs::LastText().contains(QStringLiteral(" procédure Shelter dans ScreenCapture")));
        QVERIFY(!tool->IsLoaded());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // The full successful run: the link stays on the clipboard after the closing message, and the
    // file in the server's store matches the local copy byte for byte.
    void captureReachesShelterOnTheServer()
    {
        TestServer stand;
        QVERIFY(stand.Start());
        StandInServer& server = stand.server;
        G_UserID = QStringLiteral("equipe");
        ToolForm* tool = OpenTool7();
        Dialogs::Answer(2);
        Dialogs::Answer(vbOK);
        Shelter(tool);
        const QString address =
            server.url() + QStringLiteral("/Dudidure/PLVN/Shelter/equipe240502140307.jpg");
        const Dialogs::Shown& done = Dialogs::ShownList().back();
        QCOMPARE(done.style, 64);
        QCOMPARE(done.text, QStringLiteral("La fenêtre a été sauvée sur\r\n") + address +
                                QStringLiteral("\r\nLe presse-papier contient ce lien."));
        QCOMPARE(Clipboard(), address);
        const QByteArray local =
            TestEnv::ReadBytes(G_DataPath + QStringLiteral("/MyFiles/equipe240502140307.jpg"));
        QVERIFY(local.startsWith("\xFF\xD8"));
        QCOMPARE(TestEnv::ReadBytes(server.store() + QStringLiteral("/Shelter/equipe240502140307.jpg")),
                 local);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp and not
// in a header.
PELVARION_TEST_MAIN(TestCapture)
#include "test_capture.moc"
