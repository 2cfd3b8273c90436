// Pages, folders and e-mails handed to the desktop: when its opener (xdg-open) is missing or ends in
// failure, the keeper is told in French what could not be opened and where to open it by hand. The
// opener here is a script of the test's own, found first on PATH.

#include "support/TestEnv.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolForm.h"

#include <QDir>
#include <QFile>

class TestShellOpen : public QObject {
    Q_OBJECT
    QByteArray savedPath;
    DialogInterceptor recorder;

    QString folder() const { return TestEnv::Root() + QStringLiteral("/bin"); }
    QString argsFile() const { return TestEnv::Root() + QStringLiteral("/xdg-open.args"); }

    // A stand-in xdg-open that writes what it was given, waits `seconds`, and ends with `code`.
    void FakeOpener(int code, int seconds = 0)
    {
        QDir().mkpath(folder());
        const QString path = folder() + QStringLiteral("/xdg-open");
        QByteArray script = "#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(argsFile()) + ".part'\n";
        if (seconds > 0)
            script += "/bin/sleep " + QByteArray::number(seconds) + "\n";
        script +=
            "/bin/mv '" + QFile::encodeName(argsFile()) + ".part' '" + QFile::encodeName(argsFile()) + "'\n";
        script += "exit " + QByteArray::number(code) + "\n";
        TestEnv::WriteBytes(path, script);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // No xdg-open anywhere on PATH.
    void NoOpener() { QDir().mkpath(folder()); }

    QString Opened() const { return QString::fromUtf8(TestEnv::ReadBytes(argsFile())); }

    // Lets the events run a while: a message due would have come by then.
    static void Settle(int ms)
    {
        QTest::qWait(ms);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { savedPath = qgetenv("PATH"); }

    void init()
    {
        TestEnv::Fresh();
        SetShellOpenPatience(10000);
        // The pages are still recorded as every test sees them; here the desktop then really runs.
        recorder = SetDialogInterceptor({});
        SetDialogInterceptor([this](DialogCall& call) {
            const QVariant answer = recorder(call);
            return call.kind == DialogKind::OpenUrl ? call.real() : answer;
        });
    }

    void cleanup()
    {
        // Whatever a late opener still has to say is heard here, not in the next test.
        Settle(50);
        SetDialogInterceptor(std::move(recorder));
        SetShellOpenPatience(0);
        qputenv("PATH", savedPath);
    }

    void helpPageWithoutBrowserIsToldInFrench()
    {
        FakeOpener(3); // xdg-open's answer when it finds no browser
        qputenv("PATH", QFile::encodeName(folder()));
        Dialogs::Answer(vbOK);
        HelpMenu(0, 12);
        const QString page = ServerRoot() + QStringLiteral("/Dudidure/PLVN/PLVN.php#12");
        // The menu item returns at once; the message comes once xdg-open has ended.
        QCOMPARE(Dialogs::OpenedUrls(), QStringList{page});
        QVERIFY(Dialogs::Texts().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(int(Dialogs::Texts().size()), 1, TestEnv::kAnswerBound);
        QCOMPARE(Opened(), page);
        QCOMPARE(Dialogs::LastText(), QStringLiteral("Impossible d'ouvrir la page dans un navigateur.\n\n"
                                                     "Ouvrez-la à la main : ") +
                                          page);
        const Dialogs::Shown& shown = Dialogs::ShownList().back();
        QCOMPARE(shown.kind, DialogKind::MessageBox);
        QCOMPARE(shown.style, int(vbExclamation));
        QCOMPARE(shown.title, QStringLiteral("Pelvarion"));
        QCOMPARE(Dialogs::Pending(), 0);
        // Logged as every message the keeper sees.
        QVERIFY(FromAnsi(TestEnv::ReadBytes(LogFilePath())).contains(page));
    }

    void helpPageWithoutXdgOpenIsToldInFrench()
    {
        NoOpener();
        qputenv("PATH", QFile::encodeName(folder()));
        Dialogs::Answer(vbOK);
        HelpMenu(0, 3);
        const QString page = ServerRoot() + QStringLiteral("/Dudidure/PLVN/PLVN.php#3");
        QCOMPARE(Dialogs::OpenedUrls(), QStringList{page});
        QVERIFY(Dialogs::Texts().isEmpty()); // told from the event loop, as when xdg-open fails
        QTRY_COMPARE_WITH_TIMEOUT(int(Dialogs::Texts().size()), 1, TestEnv::kAnswerBound);
        QVERIFY2(
            Dialogs::LastText().startsWith(QStringLiteral("Impossible d'ouvrir la page dans un navigateur.")),
            qPrintable(Dialogs::LastText()));
        QVERIFY(Dialogs::LastText().endsWith(QStringLiteral("Ouvrez-la à la main : ") + page));
    }

    void dataFolderWithoutFileManagerIsToldInFrench()
    {
        FakeOpener(4); // the folder's handler failed
        qputenv("PATH", QFile::encodeName(folder()));
        Dialogs::Answer(vbOK);
        HelpMenu(2, 0);
        QTRY_COMPARE_WITH_TIMEOUT(int(Dialogs::Texts().size()), 1, TestEnv::kAnswerBound);
        QCOMPARE(Opened(), QUrl::fromLocalFile(G_DataPath).toString(QUrl::FullyEncoded));
        QCOMPARE(Dialogs::LastText(),
                 QStringLiteral("Impossible d'ouvrir le dossier dans un gestionnaire de fichiers.\n\n"
                                "Ouvrez-le à la main : ") +
                     QDir::toNativeSeparators(QDir::cleanPath(G_DataPath)));
    }

    void openedPageSaysNothing()
    {
        FakeOpener(0);
        qputenv("PATH", QFile::encodeName(folder()));
        HelpMenu(0, 7);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argsFile()), TestEnv::kAnswerBound);
        Settle(300);
        QCOMPARE(Opened(), ServerRoot() + QStringLiteral("/Dudidure/PLVN/PLVN.php#7"));
        // Any message would have had no answer scripted and ended the program.
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    void browserKeptInTheForegroundSaysNothing()
    {
        // xdg-open waits for a browser it started; how that ends later is the browser's business.
        SetShellOpenPatience(200);
        FakeOpener(3, 1);
        qputenv("PATH", QFile::encodeName(folder()));
        HelpMenu(0, 1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argsFile()), TestEnv::kAnswerBound);
        Settle(300);
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    void failureTexts_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::newRow("page") << "https://plvn.example/forum/index.php"
                              << "Impossible d'ouvrir la page dans un navigateur.\n\n"
                                 "Ouvrez-la à la main : https://plvn.example/forum/index.php";
        QTest::newRow("e-mail") << "mailto:contact@plvn.example?Subject=PLVN 240502"
                                << "Impossible d'ouvrir un message dans un logiciel de courrier électronique."
                                   "\n\nÉcrivez à la main à : contact@plvn.example\nObjet : PLVN 240502";
        QTest::newRow("e-mail without subject")
            << "mailto:contact@plvn.example"
            << "Impossible d'ouvrir un message dans un logiciel de courrier électronique."
               "\n\nÉcrivez à la main à : contact@plvn.example";
        QTest::newRow("absent folder")
            << "/plvn/absent/Programme"
            << "Impossible d'ouvrir le dossier dans un gestionnaire de fichiers.\n\n"
               "Ouvrez-le à la main : /plvn/absent/Programme";
    }
    void failureTexts()
    {
        QFETCH(QString, target);
        QFETCH(QString, text);
        QCOMPARE(ShellOpenFailureText(target), text);
    }

    void fileAndFolderTexts()
    {
        const QString folderPath = TestEnv::Root() + QStringLiteral("/Mes bacs");
        QDir().mkpath(folderPath);
        QCOMPARE(ShellOpenFailureText(folderPath + u'/'),
                 QStringLiteral("Impossible d'ouvrir le dossier dans un gestionnaire de fichiers.\n\n"
                                "Ouvrez-le à la main : ") +
                     folderPath);
        const QString file = folderPath + QStringLiteral("/Bac 1.par");
        TestEnv::WriteBytes(file, "x");
        QCOMPARE(ShellOpenFailureText(file),
                 QStringLiteral("Impossible d'ouvrir le fichier Bac 1.par.\n\nOuvrez-le à la main : ") +
                     file);
    }
};

PELVARION_TEST_MAIN(TestShellOpen)
#include "test_shellopen.moc"
