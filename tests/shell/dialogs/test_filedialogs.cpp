// The save dialog of the files a keeper names: the name it proposes, the extension it adds, and the
// question before a file is replaced, through the real dialog and scripted.

#include "shell/dialogs/FileDialogs.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "support/DeadShare.h"
#include "support/SilentShare.h"
#include "support/SlowShare.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <memory>

#include <unistd.h>

class TestFileDialogs : public QObject {
    Q_OBJECT

    SaveFileRequest Request(const QString& start) const
    {
        SaveFileRequest r;
        r.title = QStringLiteral("Select File");
        r.filter = QStringLiteral("Apps (*.par)");
        r.start = start;
        r.suffix = QStringLiteral("par");
        r.caption = QStringLiteral("Répartition");
        return r;
    }

private slots:
    void init() { TestEnv::Fresh(); }

    void fileNameFrom_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("a model after its download") << "Tidewise/Barre.par" << "Tidewise-Barre.par";
        QTest::newRow("accents and blanks stay") << "Récif du salon" << "Récif du salon";
        QTest::newRow("every refused character") << "a\\b:c*d?e\"f<g>h|i" << "a-b-c-d-e-f-g-h-i";
        QTest::newRow("control characters") << QString("a\tb\x01" "c") << "a-b-c";
        QTest::newRow("blanks and dots at the ends") << " .bac. " << "bac";
        QTest::newRow("only dots") << ".." << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("very long") << QString(300, u'x') << QString(120, u'x');
    }
    void fileNameFrom()
    {
        QFETCH(QString, text);
        QTEST(FileNameFrom(text), "name");
    }

    // Return in the real dialog takes the proposed name in the proposed folder; over an existing file
    // the dialog itself asks nothing (its question could not be scripted), the program's question
    // does, and Yes keeps the name.
    void realDialogAcceptedAsProposed()
    {
        const QString folder = TestEnv::DataPath() + QStringLiteral("/MyFiles");
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/Récif.par");
        for (const bool exists : {false, true}) {
            if (exists)
                TestEnv::WriteBytes(path, "ancien");
            Dialogs::Clear();
            Dialogs::FileDialogSeen seen;
            Dialogs::Handle([&](DialogCall& call) { return Dialogs::AcceptFileDialog(call, &seen); });
            if (exists)
                Dialogs::Answer(vbYes);
            QCOMPARE(AskSaveFile(Request(path)), path);
            QCOMPARE(seen.folder, folder);
            QVERIFY2(seen.otherBoxes.isEmpty(), qPrintable(seen.otherBoxes.join(", ")));
            QCOMPARE(Dialogs::ShownList().size(), size_t(exists ? 2 : 1));
            if (exists) {
                QCOMPARE(Dialogs::LastText(), "Le fichier Récif.par existe déjà dans le répertoire " + folder +
                                                  ".\nVoulez-vous le remplacer ?");
                QCOMPARE(Dialogs::ShownList().back().title, QStringLiteral("Répartition"));
            }
        }
    }

    // No shows the dialog again at the name the keeper chose, as a desktop's dialog stays open.
    void noShowsTheDialogAgainAtThatName()
    {
        const QString folder = TestEnv::DataPath() + QStringLiteral("/MyFiles");
        const QString path = folder + QStringLiteral("/bac.par");
        TestEnv::WriteBytes(path, "ancien");
        Dialogs::Answer(folder + QStringLiteral("/bac")); // typed without its extension
        Dialogs::Answer(vbNo);
        Dialogs::FileDialogSeen again;
        Dialogs::Handle([&](DialogCall& call) {
            Dialogs::FileDialogSeen seen;
            Dialogs::AcceptFileDialog(call, &seen);
            again = seen;
            return QVariant(folder + QStringLiteral("/neuf"));
        });
        QCOMPARE(AskSaveFile(Request(folder + u'/')), folder + QStringLiteral("/neuf.par"));
        QCOMPARE(again.proposed, path);
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("ancien"));
        QCOMPARE(Dialogs::Pending(), 0);
    }

    // A dialog asked to open on a share that does not answer, or whose server died, would hold the
    // window inside Qt's dialog, or open elsewhere: the keeper is told, naming the folder, and no
    // dialog shows.
    void aStartOnAShareAwayOpensNoDialog_data()
    {
        QTest::addColumn<bool>("dead");
        QTest::newRow("silent") << false;
        QTest::newRow("server dead") << true;
    }
    void aStartOnAShareAwayOpensNoDialog()
    {
        QFETCH(bool, dead);
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas + QStringLiteral("/MyFiles")));
        const QString folder = TestEnv::DataPath() + QStringLiteral("/MyFiles");
        QVERIFY(QFile::link(nas + QStringLiteral("/MyFiles"), folder));
        bool shown = false;
        Dialogs::HandleAll([&shown](DialogCall& call) -> QVariant {
            if (call.kind != DialogKind::SaveFile)
                return int(vbOK);
            Dialogs::FileDialogSeen seen;
            const QVariant chosen = Dialogs::AcceptFileDialog(call, &seen);
            shown = seen.shown;
            return chosen;
        });
        std::unique_ptr<SilentShare> silent;
        std::unique_ptr<DeadShare> gone;
        if (dead) {
            gone = std::make_unique<DeadShare>(nas);
            if (!gone->Dead())
                QSKIP(qPrintable(gone->Refusal()));
        } else {
            silent = std::make_unique<SilentShare>(nas);
            if (!silent->Silent())
                QSKIP(qPrintable(silent->Refusal()));
            silent->Watch(TestEnv::kAnswerBound);
        }
        const QString chosen = AskSaveFile(Request(folder + QStringLiteral("/bac.par")));
        if (silent)
            QVERIFY2(!silent->Held(), "the dialog waited on the share that does not answer");
        QCOMPARE(chosen, QString());
        QVERIFY(!shown);
        QCOMPARE(Dialogs::LastText(), FolderAwayText(folder));
    }

    // The folder a dialog opens on lies on a share that answers, slowly (a NAS over a poor link): Qt's
    // dialog, which lists and looks at what it shows on the window thread, is shown what the program
    // listed there through its helpers, and the name chosen is the share's. No call reaches the share
    // from the window's thread, whatever the keeper does in the dialog: a new name, the name of a file
    // there (replaced once the keeper says so), a file opened.
    void aDialogOnAShareListsItThroughTheDoor_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("save, a new name") << true << "Récif" << "Récif.par";
        QTest::newRow("save, the name of a file there") << true << "Rampe.par" << "Rampe.par";
        QTest::newRow("open a file there") << false << "Rampe.par" << "Rampe.par";
    }
    void aDialogOnAShareListsItThroughTheDoor()
    {
        QFETCH(bool, save);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(nas));
        TestEnv::WriteBytes(disk + QStringLiteral("/MyFiles/Rampe.par"), "the keeper's");
        QVERIFY(QDir().mkpath(disk + QStringLiteral("/MyFiles/Anciens")));
        const QString folder = UserFilesFolder();
        QVERIFY(QDir().mkpath(TestEnv::DataPath()));
        QVERIFY(QFile::link(nas + QStringLiteral("/MyFiles"), folder));
        SlowShare share(nas, disk, std::chrono::milliseconds(100));
        if (!share.Answering())
            QSKIP(qPrintable(share.Refusal()));
        const auto windowThread = uint32_t(::gettid());
        std::atomic<int> fromWindow {0};
        share.OnRequestFrom([&](uint32_t, uint32_t thread) {
            if (thread == windowThread)
                ++fromWindow;
        });
        Dialogs::FileDialogSeen seen;
        QStringList questions;
        Dialogs::HandleAll([&](DialogCall& call) -> QVariant {
            if (call.kind == DialogKind::SaveFile || call.kind == DialogKind::OpenFile)
                return Dialogs::AcceptFileDialog(call, &seen, typed);
            questions << call.text;
            return int(vbYes);
        });
        QString got;
        if (save) {
            got = AskSaveFile(Request(folder + u'/'));
        } else {
            DialogCall call;
            call.kind = DialogKind::OpenFile;
            got = RunDialog(call, [&]() -> QVariant {
                      return OpenFileDialog(nullptr, QStringLiteral("Select File"), folder + u'/',
                                            QStringLiteral("Apps (*.par)"));
                  }).toString();
        }
        QVERIFY(seen.shown);
        QVERIFY2(seen.otherBoxes.isEmpty(), qPrintable(seen.otherBoxes.join(u',')));
        QCOMPARE(got, folder + u'/' + chosen);
        const bool replaces = save && chosen == QStringLiteral("Rampe.par");
        QCOMPARE(questions, replaces ? QStringList{ReplaceQuestionText(got)} : QStringList());
        QCOMPARE(fromWindow.load(), 0);
        // The keeper's files as they were: the dialog made, renamed and removed nothing there.
        QCOMPARE(QDir(disk + QStringLiteral("/MyFiles")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"Anciens", "Rampe.par"}));
        share.BringBack();
    }

    void cancelledIsNoName()
    {
        Dialogs::Answer(QString());
        QCOMPARE(AskSaveFile(Request(TestEnv::DataPath() + u'/')), QString());
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
    }
};

PELVARION_TEST_MAIN(TestFileDialogs)
#include "test_filedialogs.moc"
