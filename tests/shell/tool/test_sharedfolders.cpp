// The keeper's folder "MyFiles" and a tool's own parameter file reached through a link into a share
// that does not answer (a NAS switched off) or whose server died: every action that would look there
// tells the keeper within the bound, naming the folder, does nothing there, and leaves the window and
// what was typed as they were; nothing waits on the share, and once it is back every file in it is as
// it was, byte for byte.

#include "app/RegisterAllTools.h"
#include "chemistry/Balling.h"
#include "construction/Pompes.h"
#include "lighting/distribution/Angles.h"
#include "lighting/led/LEDPower.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/FileDialogs.h"
#include "shell/dialogs/FolderWait.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/HelperCalls.h"
#include "shell/files/LinkedWork.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/AwayShare.h"
#include "support/SilentShare.h"
#include "support/SlowShare.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QDirIterator>
#include <QListWidget>
#include <QMap>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <linux/fuse.h>
#include <unistd.h>

namespace {

// The texts of every box of the window, named.
QStringList Boxes(const QWidget* w)
{
    QStringList out;
    for (const QLineEdit* box : w->findChildren<QLineEdit*>())
        out << box->objectName() + u'=' + box->text();
    return out;
}

// The first box the keeper can type in.
QLineEdit* FirstTypingBox(const QWidget* w)
{
    for (QLineEdit* box : w->findChildren<QLineEdit*>())
        if (box->isVisible() && box->isEnabled() && !box->isReadOnly())
            return box;
    return nullptr;
}

// Every file under `folder`, relative, with its bytes.
QMap<QString, QByteArray> FilesUnder(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(folder).relativeFilePath(path), TestEnv::ReadBytes(path));
    }
    return out;
}

} // namespace

class TestSharedFolders : public QObject {
    Q_OBJECT

    QString reporterText_;
    QString fileDialog_;
    int told_ = 0;
    QString away_;

    // Every box answered as the keeper would: "URL" in "Héberger", "Oui" to a question, no file.
    void AnswerAsTheKeeper()
    {
        Dialogs::HandleAll([this](DialogCall& call) -> QVariant {
            if (TestEnv::IsReporterMessage(call.text) && reporterText_.isEmpty())
                reporterText_ = call.text;
            if (!away_.isEmpty() && call.text.startsWith(away_))
                ++told_;
            switch (call.kind) {
            case DialogKind::MessageBox: {
                const int buttons = call.style & 7;
                return buttons == vbYesNo || buttons == vbYesNoCancel ? vbYes : vbOK;
            }
            case DialogKind::MessageBoxEx: return 2;
            case DialogKind::OpenFile:
            case DialogKind::SaveFile: fileDialog_ = call.title; return QString();
            case DialogKind::Printer: return false;
            case DialogKind::OpenUrl: return true;
            case DialogKind::Modal: return 0;
            }
            return QVariant();
        });
    }

private slots:
    void initTestCase() { RegisterAllTools(); }

    void init()
    {
        TestEnv::Fresh();
        TestEnv::InstallProgramFiles();
        reporterText_.clear();
        fileDialog_.clear();
        told_ = 0;
        away_.clear();
        AnswerAsTheKeeper();
    }

    void cleanup()
    {
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
    }

    void myFilesOnAShareAwayIsToldAndLeftAlone_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("dead");
        const struct {
            const char* name;
            const char* form;
            const char* action;
        } rows[] = {
            {"Salinité, Héberger then URL", "Salinite", "host"},
            {"Analyse labo, Héberger then URL", "ICP", "host"},
            {"Photomètre, Héberger then URL", "Photometre", "host"},
            {"Répartition, Fichiers > Ouvrir", "Angles", "open"},
            {"Répartition, Fichiers > Sauver", "Angles", "save"},
            {"Combinaison de LED, Fichier > Ouvrir", "LEDPower", "open"},
            {"Combinaison de LED, Fichier > Sauver", "LEDPower", "save"},
            {"Pompes de remontée, Print then Oui", "Pompes", "print"},
        };
        for (const auto& row : rows)
            for (const bool dead : {false, true})
                QTest::newRow(qPrintable(QString::fromUtf8(row.name) +
                                         (dead ? QStringLiteral(", server dead") : QStringLiteral(", silent"))))
                    << QString::fromLatin1(row.form) << QString::fromLatin1(row.action) << dead;
    }
    void myFilesOnAShareAwayIsToldAndLeftAlone()
    {
        QFETCH(QString, form);
        QFETCH(QString, action);
        QFETCH(bool, dead);
        if (action == QStringLiteral("print") && !QPrinterInfo::defaultPrinter().isNull())
            QSKIP("a real printer is set up here: nothing goes to MyFiles");
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString link = UserFilesFolder();
        TestEnv::WriteBytes(nas + QStringLiteral("/MyFiles/Rampe.par"), "the keeper's");
        QVERIFY(QFile::link(nas + QStringLiteral("/MyFiles"), link));
        const QMap<QString, QByteArray> stored = FilesUnder(nas);

        // The window is in use while the share answers; then the share goes away.
        ToolForm* w = ToolWindowByName(form);
        QVERIFY(w);
        w->LoadForm();
        QVERIFY(w->IsLoaded());
        auto* pompes = qobject_cast<Pompes*>(w);
        if (pompes) {
            // Every pump of the list, to print.
            Dialogs::Answer(1);
            QTest::mouseClick(pompes->Match[0], Qt::LeftButton);
            QVERIFY(pompes->List->count() > 0);
        }
        QLineEdit* box = FirstTypingBox(w);
        QVERIFY(box);
        Ui::Type(box, QStringLiteral("7"));
        const QStringList shown = Boxes(w);
        const int boxesBefore = int(Dialogs::ShownList().size());
        away_ = QStringLiteral("Le dossier MyFiles (") + link + QStringLiteral(") ne répond pas : ");

        AwayShare share(nas, dead);
        if (!share.Mounted())
            QSKIP(qPrintable(share.Refusal()));
        share.Watch();
        if (action == QStringLiteral("host"))
            w->HostAction()->trigger();
        else if (action == QStringLiteral("print"))
            QTest::mouseClick(pompes->Imprimer, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
        else if (auto* angles = qobject_cast<Angles*>(w))
            (action == QStringLiteral("open") ? angles->Open : angles->Save)->trigger();
        else if (auto* led = qobject_cast<LEDPower*>(w))
            (action == QStringLiteral("open") ? led->Open : led->Save)->trigger();
        QVERIFY2(!share.Held(), "the window waited on the share that does not answer");

        QCOMPARE(told_, 1);
        QVERIFY2(reporterText_.isEmpty(), qPrintable(reporterText_));
        QVERIFY2(fileDialog_.isEmpty(), "a file dialog opened on the share");
        for (auto s = Dialogs::ShownList().begin() + boxesBefore; s != Dialogs::ShownList().end(); ++s)
            QVERIFY2(!s->text.contains(QStringLiteral("Aucun fichier sauvé")) &&
                         !s->text.contains(QStringLiteral("droit d'écrire")),
                     qPrintable(s->text));
        QCOMPARE(Dialogs::ShownList().back().text, FolderAwayText(link));
        QCOMPARE(Dialogs::ShownList().back().title, w->windowTitle());
        QVERIFY(w->IsLoaded() && w->isVisible());
        QCOMPARE(Boxes(w), shown);
        // Nothing hosted: no address of a picture that is nowhere.
        if (action == QStringLiteral("host"))
            QCOMPARE(QGuiApplication::clipboard()->text(), QString());

        share.BringBack();
        // The looks still held there come back, as they do once a share answers again.
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        QCOMPARE(FilesUnder(nas), stored);
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // "MyFiles" on a share that answers each request in a second (a NAS over a poor link),
    // where a look made a moment before ran past the bound: "Sauver" asks the folder afresh, shows
    // that it waits while it does, and opens the real dialog once it answers. Neither the dialog nor
    // anything else makes a call there from the window's thread, and the layout lands whole under
    // the name typed in the dialog, with nothing left beside it.
    void aSlowMyFilesGetsItsSaveDialog()
    {
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(nas));
        TestEnv::WriteBytes(disk + QStringLiteral("/MyFiles/Rampe.par"), "the keeper's");
        const QString link = UserFilesFolder();
        QVERIFY(QFile::link(nas + QStringLiteral("/MyFiles"), link));
        auto* w = qobject_cast<Angles*>(ToolWindowByName(QStringLiteral("Angles")));
        QVERIFY(w);
        w->LoadForm();
        QVERIFY(w->IsLoaded());
        w->Ident->setFocus();
        w->Ident->selectAll();
        QTest::keyClicks(w->Ident, QStringLiteral("Barre"));

        SlowShare share(nas, disk, std::chrono::milliseconds(1000));
        if (!share.Answering())
            QSKIP(qPrintable(share.Refusal()));
        const auto windowThread = uint32_t(::gettid());
        std::atomic<int> fromWindow {0};
        // Its first answer comes late, as a NAS's whose disks were asleep.
        std::atomic<bool> asleep {true};
        share.OnRequestFrom([&](uint32_t, uint32_t thread) {
            if (thread == windowThread)
                ++fromWindow;
            if (asleep.exchange(false))
                std::this_thread::sleep_for(std::chrono::milliseconds(kFolderAnswerMs + 1000));
        });
        // What the case is about: a look made a moment before ran past the bound, and its helper
        // still waits there as the keeper presses "Sauver".
        QVERIFY(!FolderAnswers(link));

        QStringList messages;
        bool waitShown = false;
        Dialogs::FileDialogSeen seen;
        Dialogs::HandleAll([&](DialogCall& call) -> QVariant {
            if (call.kind == DialogKind::SaveFile)
                return Dialogs::AcceptFileDialog(call, &seen);
            if (call.kind == DialogKind::Modal && call.name == QString::fromLatin1(kFolderWaitName)) {
                waitShown = true;
                return call.real();
            }
            messages << call.text;
            return int(vbOK);
        });
        w->Save->trigger();

        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
        QVERIFY(waitShown);
        QVERIFY(seen.shown);
        QVERIFY2(seen.otherBoxes.isEmpty(), qPrintable(seen.otherBoxes.join(u',')));
        QCOMPARE(QDir(disk + QStringLiteral("/MyFiles")).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"Barre.par", "Rampe.par"}));
        QVERIFY(TestEnv::ReadBytes(disk + QStringLiteral("/MyFiles/Barre.par")).contains("Barre"));
        QCOMPARE(TestEnv::ReadBytes(disk + QStringLiteral("/MyFiles/Rampe.par")), QByteArray("the keeper's"));
        QCOMPARE(fromWindow.load(), 0);
        share.BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
    }

    // A "Sauver" whose share stops answering while the file is written: the keeper is told that the
    // file was not saved and why, the window keeps what was typed, and once the share lets the write
    // go on, nothing of it is left beside the keeper's files.
    void aSaveTheShareDropsIsToldNotSaved()
    {
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(nas));
        TestEnv::WriteBytes(disk + QStringLiteral("/MyFiles/Rampe.par"), "the keeper's");
        const QString link = UserFilesFolder();
        QVERIFY(QFile::link(nas + QStringLiteral("/MyFiles"), link));
        auto* w = qobject_cast<Angles*>(ToolWindowByName(QStringLiteral("Angles")));
        QVERIFY(w);
        w->LoadForm();
        QVERIFY(w->IsLoaded());
        w->Ident->setFocus();
        w->Ident->selectAll();
        QTest::keyClicks(w->Ident, QStringLiteral("Tidewise/Barre"));
        const QStringList shown = Boxes(w);

        SlowShare share(nas, disk, std::chrono::milliseconds(20));
        if (!share.Answering())
            QSKIP(qPrintable(share.Refusal()));
        std::atomic<bool> held {false};
        std::atomic<bool> released {false};
        share.OnRequest([&](uint32_t opcode) {
            if (opcode != FUSE_WRITE || released)
                return;
            held = true;
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        const auto release = qScopeGuard([&released] { released = true; });
        const QString path = link + QStringLiteral("/Tidewise-Barre.par");
        Dialogs::HandleAll([&](DialogCall& call) -> QVariant {
            if (call.kind == DialogKind::SaveFile)
                return path;
            return int(vbOK);
        });
        const int before = int(Dialogs::ShownList().size());
        w->Save->trigger();

        QVERIFY(held);
        QCOMPARE(int(Dialogs::ShownList().size()), before + 2);
        FileOutcome away;
        away.result = FileResult::Away;
        QCOMPARE(Dialogs::ShownList().back().text, SaveNotLandedText(path, away));
        QVERIFY(Dialogs::ShownList().back().text.startsWith(
            QStringLiteral("Le fichier Tidewise-Barre.par n'a pas été enregistré : le partage où se trouve le "
                           "dossier MyFiles (")));
        QCOMPARE(Dialogs::ShownList().back().title, w->windowTitle());
        QCOMPARE(Boxes(w), shown);

        released = true;
        QTRY_COMPARE(HelpersAlive(), 0);
        QCOMPARE(QDir(disk + QStringLiteral("/MyFiles")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Rampe.par"});
        share.BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
    }

    // "MyFiles" a link into a NAS's mount point, the NAS not mounted (an empty local folder), or a loop
    // of links: every action that would read or write there says where the link leads and why nothing
    // is there, makes nothing under the mount point, and leaves the window open with what was typed;
    // no error report, no file dialog, nothing hosted.
    void myFilesLeadingNowhereIsToldAsSuch_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("loop");
        const struct {
            const char* name;
            const char* form;
            const char* action;
        } rows[] = {
            {"Balling, Héberger then URL", "Balling", "host"},
            {"Salinité, Héberger then URL", "Salinite", "host"},
            {"Répartition, Fichiers > Ouvrir", "Angles", "open"},
            {"Répartition, Fichiers > Sauver", "Angles", "save"},
            {"Combinaison de LED, Fichier > Ouvrir", "LEDPower", "open"},
            {"Combinaison de LED, Fichier > Sauver", "LEDPower", "save"},
            {"Pompes de remontée, Print then Oui", "Pompes", "print"},
        };
        for (const auto& row : rows)
            QTest::newRow(qPrintable(QString::fromUtf8(row.name) + QStringLiteral(", NAS not mounted")))
                << QString::fromLatin1(row.form) << QString::fromLatin1(row.action) << false;
        QTest::newRow("Balling, Héberger then URL, a loop of links")
            << QStringLiteral("Balling") << QStringLiteral("host") << true;
        QTest::newRow("Répartition, Fichiers > Sauver, a loop of links")
            << QStringLiteral("Angles") << QStringLiteral("save") << true;
    }
    void myFilesLeadingNowhereIsToldAsSuch()
    {
        QFETCH(QString, form);
        QFETCH(QString, action);
        QFETCH(bool, loop);
        if (action == QStringLiteral("print") && !QPrinterInfo::defaultPrinter().isNull())
            QSKIP("a real printer is set up here: nothing goes to MyFiles");
        const QString point = TestEnv::Root() + QStringLiteral("/point");
        QVERIFY(QDir().mkpath(point));
        const QString link = UserFilesFolder();
        const QString end = loop ? point + QStringLiteral("/a") : point + QStringLiteral("/MyFiles");
        QVERIFY(QFile::link(end, link));
        if (loop) {
            QVERIFY(QFile::link(QStringLiteral("b"), point + QStringLiteral("/a")));
            QVERIFY(QFile::link(QStringLiteral("a"), point + QStringLiteral("/b")));
        }
        const QStringList under = QDir(point).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

        ToolForm* w = ToolWindowByName(form);
        QVERIFY(w);
        w->LoadForm();
        QVERIFY(w->IsLoaded());
        auto* pompes = qobject_cast<Pompes*>(w);
        if (pompes) {
            Dialogs::Answer(1);
            QTest::mouseClick(pompes->Match[0], Qt::LeftButton);
            QVERIFY(pompes->List->count() > 0);
        }
        QLineEdit* box = FirstTypingBox(w);
        QVERIFY(box);
        Ui::Type(box, QStringLiteral("7"));
        const QStringList shown = Boxes(w);
        const int boxesBefore = int(Dialogs::ShownList().size());

        if (action == QStringLiteral("host"))
            w->HostAction()->trigger();
        else if (action == QStringLiteral("print"))
            QTest::mouseClick(pompes->Imprimer, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
        else if (auto* angles = qobject_cast<Angles*>(w))
            (action == QStringLiteral("open") ? angles->Open : angles->Save)->trigger();
        else if (auto* led = qobject_cast<LEDPower*>(w))
            (action == QStringLiteral("open") ? led->Open : led->Save)->trigger();

        QVERIFY2(reporterText_.isEmpty(), qPrintable(reporterText_));
        QVERIFY2(fileDialog_.isEmpty(), "a file dialog opened");
        // The one box on "MyFiles", after the action's own question (Pompes' "Voulez-vous imprimer").
        QStringList told;
        for (auto s = Dialogs::ShownList().begin() + boxesBefore; s != Dialogs::ShownList().end(); ++s)
            if (s->kind == DialogKind::MessageBox && !s->text.startsWith(QStringLiteral("Voulez-vous")))
                told << s->text;
        const QString named = QStringLiteral("Le dossier MyFiles (") + link + QStringLiteral(") mène à ");
        const QString why = loop ? QStringLiteral("boucle de liens") : QStringLiteral("pas branché ou monté");
        QVERIFY2(told.size() == 1 && told.front().startsWith(named) && told.front().contains(end) &&
                     told.front().contains(why),
                 qPrintable(told.join(u'\n')));
        QCOMPARE(Dialogs::ShownList().back().title, w->windowTitle());
        QVERIFY(w->IsLoaded() && w->isVisible());
        QCOMPARE(Boxes(w), shown);
        if (action == QStringLiteral("host"))
            QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        // Nothing made under the NAS's mount point, where the NAS would hide it.
        QCOMPARE(QDir(point).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), under);
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // A tool's own parameter file, a link into a share away at the opening: the tool says so and
    // opens as for a missing file; its closing waits on nothing and writes nothing there.
    void aToolFileOnAShareAwayOpensAsMissing_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("dead");
        for (const ToolEntry& e : ToolTable())
            for (const bool dead : {false, true})
                QTest::newRow(qPrintable(e.formName + (dead ? QStringLiteral(", server dead")
                                                            : QStringLiteral(", silent"))))
                    << e.index << dead;
    }
    void aToolFileOnAShareAwayOpensAsMissing()
    {
        QFETCH(int, index);
        QFETCH(bool, dead);
        ToolForm* w = ToolWindow(index);
        QVERIFY(w);
        w->LoadForm();
        if (!w->IsLoaded())
            QSKIP("the window closes itself at load");
        const QStringList fresh = Boxes(w);
        // Something of the keeper's in the file, which the opening must not show.
        if (QLineEdit* box = FirstTypingBox(w))
            Ui::Type(box, QStringLiteral("7"));
        w->UnloadForm();
        const QString path = w->ToolParameterFile();
        if (!QFile::exists(path))
            QSKIP("the tool keeps no parameter file");
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas));
        const QString kept = nas + u'/' + QFileInfo(path).fileName();
        QVERIFY(QFile::rename(path, kept));
        QVERIFY(QFile::link(kept, path));
        const QMap<QString, QByteArray> stored = FilesUnder(nas);
        away_ = QStringLiteral("Le fichier ") + QFileInfo(path).fileName() + QStringLiteral(" (") + path +
                QStringLiteral(") ne répond pas : ");

        AwayShare share(nas, dead);
        if (!share.Mounted())
            QSKIP(qPrintable(share.Refusal()));
        share.Watch();
        w->LoadForm();
        QVERIFY2(!share.Held(), "the opening waited on the share that does not answer");
        QCOMPARE(told_, 1);
        QVERIFY2(reporterText_.isEmpty(), qPrintable(reporterText_));
        QVERIFY(w->IsLoaded());
        QCOMPARE(Boxes(w), fresh);
        share.Watch();
        w->UnloadForm();
        QVERIFY2(!share.Held(), "the closing waited on the share that does not answer");
        QVERIFY2(reporterText_.isEmpty(), qPrintable(reporterText_));

        share.BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        QCOMPARE(FilesUnder(nas), stored);
        QVERIFY(QFileInfo(path).isSymLink());
    }

    // "Balling.par" a link into a share: away at the opening, the window shows its fields as for a
    // missing file, not the values kept there, and what is typed then is not written there; a share
    // that answered at the opening and went away since holds back no closing.
    void ballingFileThroughALink_data()
    {
        QTest::addColumn<bool>("awayAtOpening");
        QTest::newRow("away at the opening") << true;
        QTest::newRow("gone away while the window was open") << false;
    }
    void ballingFileThroughALink()
    {
        QFETCH(bool, awayAtOpening);
        auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
        QVERIFY(w);
        w->LoadForm();
        const QStringList fresh = Boxes(w);
        Ui::Type(w->VolTot, QStringLiteral("500"));
        w->UnloadForm();
        const QString path = w->ToolParameterFile();
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas));
        QVERIFY(QFile::rename(path, nas + QStringLiteral("/Balling.par")));
        QVERIFY(QFile::link(nas + QStringLiteral("/Balling.par"), path));
        const QByteArray stored = TestEnv::ReadBytes(nas + QStringLiteral("/Balling.par"));
        QVERIFY(stored.contains("500"));
        away_ = QStringLiteral("Le fichier Balling.par (") + path + QStringLiteral(") ne répond pas : ");

        std::unique_ptr<SilentShare> share;
        if (awayAtOpening) {
            share = std::make_unique<SilentShare>(nas);
            if (!share->Silent())
                QSKIP(qPrintable(share->Refusal()));
            share->Watch(TestEnv::kAnswerBound);
        }
        w->LoadForm();
        QVERIFY(w->IsLoaded());
        if (awayAtOpening) {
            QVERIFY2(!share->Held(), "the opening waited on the share that does not answer");
            QCOMPARE(told_, 1);
            QCOMPARE(Dialogs::ShownList().back().text, ToolFileAwayText(path));
            QCOMPARE(Dialogs::ShownList().back().title, w->windowTitle());
            QCOMPARE(Boxes(w), fresh);
        } else {
            QCOMPARE(told_, 0);
            QCOMPARE(w->VolTot->text(), QStringLiteral("500"));
            share = std::make_unique<SilentShare>(nas);
            if (!share->Silent())
                QSKIP(qPrintable(share->Refusal()));
        }
        Ui::Type(w->VolTot, QStringLiteral("800"));
        share->Watch(TestEnv::kAnswerBound);
        w->UnloadForm();
        QVERIFY2(!share->Held(), "the closing waited on the share that does not answer");
        QVERIFY2(reporterText_.isEmpty(), qPrintable(reporterText_));

        share->BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        const QByteArray after = TestEnv::ReadBytes(nas + QStringLiteral("/Balling.par"));
        if (awayAtOpening)
            QCOMPARE(after, stored);
        else // the closing's write, held there, failed with the share or landed once it was back
            QVERIFY2(after == stored || after == QByteArray(stored).replace("500", "800"), after.constData());
        QVERIFY(QFileInfo(path).isSymLink());
    }
};

PELVARION_TEST_MAIN(TestSharedFolders)
#include "test_sharedfolders.moc"
