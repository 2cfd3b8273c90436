// "MyFiles" and a tool's own file reached through a link into a share whose client answers looks from
// its cache for 30 s after the share went away, and holds every open, read and write: the look before
// the work says the share answers, and the work itself is what must not hold the window. Each case
// runs in a child process, as a keeper's run: the window answers within the bound, keeps what was
// typed, tells the keeper, and the process ends, with no thread of it left in the share's wait.

#include "app/RegisterAllTools.h"
#include "chemistry/Balling.h"
#include "lighting/distribution/Angles.h"
#include "lighting/photo/Photometre.h"
#include "records/lab/ICP.h"
#include "records/lab/LabFixtures.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AwayFiles.h"
#include "shell/files/LinkedWork.h"
#include "shell/dialogs/FolderWait.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/CachingShare.h"
#include "support/ChildRun.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QPushButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <thread>

namespace {

constexpr char kShareVariable[] = "PELVARION_TEST_SHARE";
// The bound and as much again, for a machine as loaded as a parallel test run makes it.
constexpr qint64 kBoundWithMargin = 2 * kFolderAnswerMs;

QString ShareFolder()
{
    return qEnvironmentVariable(kShareVariable);
}

// The share stops answering, as the keeper's NAS does; its client answers looks from its cache.
void ShareGoesAway()
{
    QVERIFY(!QFileInfo::exists(ShareFolder() + u'/' + QString::fromLatin1(CachingShare::kGoAwayName)));
    // A little later, well within what its client keeps.
    std::this_thread::sleep_for(std::chrono::seconds(2));
}

// Where a link to `name` on the share points: the share's mount itself, or "~/NAS/<name>" with
// "~/NAS" a link to the share's mount, as a keeper reaching a NAS mounted elsewhere has it.
QString OnShare(const QString& name, bool throughNas)
{
    const QString home = TestEnv::Root() + QStringLiteral("/home");
    if (throughNas && !QFileInfo(home + QStringLiteral("/NAS")).isSymLink()) {
        QDir().mkpath(home);
        QFile::link(ShareFolder(), home + QStringLiteral("/NAS"));
    }
    return (throughNas ? home + QStringLiteral("/NAS") : ShareFolder()) +
           (name.isEmpty() ? QString() : u'/' + name);
}

// The links a case made, removed as it ends: the test's own clean-up would look through them.
auto Unlinked(const QStringList& links)
{
    return qScopeGuard([links] {
        for (const QString& link : links)
            QFile::remove(link);
        QFile::remove(TestEnv::Root() + QStringLiteral("/home/NAS"));
    });
}

void ThroughNas()
{
    QTest::addColumn<bool>("throughNas");
    QTest::newRow("linked to the share") << false;
    QTest::newRow("linked through ~/NAS") << true;
}

// Runs the current case in a child process over a caching share serving `backing`; the share's
// files stay as they were.
void RunOverCachingShare(const QString& backing)
{
    const QString nas = TestEnv::Root() + QStringLiteral("/nas");
    const QByteArray before = TestEnv::ReadBytes(backing + QStringLiteral("/Balling.par"));
    const ChildOverShare run = RunChildOverCachingShare(nas, backing, kShareVariable);
    if (!run.mounted)
        QSKIP(qPrintable(run.refusal));
    QVERIFY(run.away);
    QVERIFY2(run.passed, "the window waited on the share beyond the bound, or the process could not end");
    QCOMPARE(TestEnv::ReadBytes(backing + QStringLiteral("/Balling.par")), before);
}

// Qt's memory of its dialogs, as an earlier dialog of any Qt program left it.
void QtRemembers(const QString& last, const QString& place)
{
    QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
    qt.beginGroup(QStringLiteral("FileDialog"));
    qt.setValue(QStringLiteral("lastVisited"), QUrl::fromLocalFile(last).toString());
    QStringList places = {QStringLiteral("file:")};
    if (!place.isEmpty())
        places << QUrl::fromLocalFile(place).toString();
    qt.setValue(QStringLiteral("shortcuts"), places);
    qt.setValue(QStringLiteral("sidebarWidth"), 90);
    qt.setValue(QStringLiteral("viewMode"), QStringLiteral("Detail"));
    qt.sync();
}

bool Within(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

} // namespace

class TestCachedShare : public QObject {
    Q_OBJECT

    QStringList texts_;

private slots:
    void initTestCase() { RegisterAllTools(); }

    void init()
    {
        TestEnv::Fresh();
        texts_.clear();
        Dialogs::HandleAll([this](DialogCall& call) -> QVariant {
            texts_ << call.text;
            // "URL" in "Héberger"; "OK" elsewhere.
            return call.kind == DialogKind::MessageBoxEx ? QVariant(2) : QVariant(vbOK);
        });
    }

    void cleanup()
    {
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
    }

    // "Balling.par" a link into the share, read as the window opened; the share goes away, 500 is
    // typed in "Volume total" and the window closed: the closing goes on at once, the write it hands
    // aside ends within the bound as not written, with its bytes (500 among them) for the closing to
    // keep, and a journal line.
    void aToolFileWrittenAtClosingEndsWithinTheBound()
    {
        if (ChildRun::InChild()) {
            auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
            QVERIFY(w);
            const QString path = w->ToolParameterFile();
            QVERIFY(QFile::link(ShareFolder() + QStringLiteral("/Balling.par"), path));
            // The test's own clean-up would look through it.
            const auto unlink = qScopeGuard([&path] { QFile::remove(path); });
            w->LoadForm();
            QVERIFY(w->IsLoaded());
            QCOMPARE(w->VolTot->text(), QStringLiteral("300"));
            ShareGoesAway();
            Ui::Type(w->VolTot, QStringLiteral("500"));

            QElapsedTimer clock;
            clock.start();
            w->UnloadForm();
            QVERIFY2(clock.elapsed() < kBoundWithMargin, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(!w->IsLoaded());
            QVERIFY(SettledAside(int(kBoundWithMargin)));
            const QList<UnlandedWrite> unlanded = TakeUnlandedWrites();
            QCOMPARE(unlanded.size(), qsizetype(1));
            QCOMPARE(unlanded.front().path, path);
            QVERIFY(unlanded.front().bytes.contains("500"));
            QCOMPARE(unlanded.front().caption, w->windowTitle());
            QVERIFY(FromAnsi(TestEnv::ReadBytes(LogFilePath()))
                        .contains(QStringLiteral("Fichier de paramètres non écrit : ") + path));
            QVERIFY2(texts_.isEmpty(), qPrintable(texts_.join(u'\n')));
            return; // and the process ends
        }
        const QString backing = TestEnv::Root() + QStringLiteral("/disk");
        TestEnv::WriteBytes(backing + QStringLiteral("/Balling.par"), "\"VolTot\",300\r\n");
        RunOverCachingShare(backing);
    }

    // "MyFiles" a link into the share, which answered when the window opened; it goes away, then
    // "Héberger" and "URL": the window tells the folder away within the bound, hosts nothing, leaves
    // the clipboard empty, and keeps what was typed.
    void hostingIntoMyFilesEndsWithinTheBound()
    {
        if (ChildRun::InChild()) {
            QVERIFY(QFile::link(ShareFolder(), UserFilesFolder()));
            const auto unlink = qScopeGuard([] { QFile::remove(UserFilesFolder()); });
            ToolForm* w = ToolWindowByName(QStringLiteral("Salinite"));
            QVERIFY(w);
            w->LoadForm();
            QVERIFY(w->IsLoaded());
            QVERIFY(FolderAnswers(UserFilesFolder()));
            QLineEdit* box = nullptr;
            for (QLineEdit* each : w->findChildren<QLineEdit*>())
                if (!box && each->isVisible() && each->isEnabled() && !each->isReadOnly())
                    box = each;
            QVERIFY(box);
            Ui::Type(box, QStringLiteral("7"));
            const QString typed = box->text();
            ShareGoesAway();

            QElapsedTimer clock;
            clock.start();
            w->HostAction()->trigger();
            QVERIFY2(clock.elapsed() < kBoundWithMargin, qPrintable(QString::number(clock.elapsed())));
            QVERIFY2(!texts_.isEmpty() && texts_.back() == FolderAwayText(UserFilesFolder()),
                     qPrintable(texts_.join(u'\n')));
            QCOMPARE(QGuiApplication::clipboard()->text(), QString());
            QVERIFY(w->IsLoaded());
            QCOMPARE(box->text(), typed);
            return; // and the process ends
        }
        const QString backing = TestEnv::Root() + QStringLiteral("/disk");
        TestEnv::WriteBytes(backing + QStringLiteral("/Balling.par"), "not Balling's: a file of MyFiles");
        RunOverCachingShare(backing);
    }

    // "Répartition"'s own file, read in a format of its own, a link into the share, looked at a moment
    // before the share went away (its client keeps what it answered then): the opening reads it within
    // the bound, tells the file away, opens with its design values, and leaves the file as it is.
    void aToolsOwnFileReadAtOpeningEndsWithinTheBound()
    {
        if (ChildRun::InChild()) {
            auto* w = qobject_cast<Angles*>(ToolWindowByName(QStringLiteral("Angles")));
            QVERIFY(w);
            const QString path = w->ToolParameterFile();
            QVERIFY(QFile::link(ShareFolder() + QStringLiteral("/Angles.par"), path));
            const auto unlink = qScopeGuard([&path] { QFile::remove(path); });
            QVERIFY(QFileInfo(path).isFile());
            ShareGoesAway();

            QElapsedTimer clock;
            clock.start();
            w->LoadForm();
            QVERIFY2(clock.elapsed() < kBoundWithMargin, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(w->IsLoaded());
            QVERIFY2(texts_.contains(ToolFileAwayText(path)), qPrintable(texts_.join(u'\n')));
            QCOMPARE(w->KL[1]->text(), QStringLiteral("150"));
            w->UnloadForm();
            return; // and the process ends
        }
        const QString backing = TestEnv::Root() + QStringLiteral("/disk");
        TestEnv::WriteBytes(backing + QStringLiteral("/Angles.par"), "\"KL\",\"200\",\"80\"\r\n");
        RunOverCachingShare(backing);
        QCOMPARE(TestEnv::ReadBytes(backing + QStringLiteral("/Angles.par")), "\"KL\",\"200\",\"80\"\r\n");
    }

    // The history of "Analyse labo" a link into the share, looked at a moment before the share went
    // away: the opening reads it within the bound, tells it away, offers none of its lists, and a
    // save into it writes nothing there.
    void aHistoryReadAtOpeningEndsWithinTheBound()
    {
        if (ChildRun::InChild()) {
            TestEnv::WriteBytes(G_DataPath + QStringLiteral("/Labos.key"),
                                LabFixtures::Scrambled(LabFixtures::ShippedClearLines()));
            auto* w = qobject_cast<ICP*>(ToolWindowByName(QStringLiteral("ICP")));
            QVERIFY(w);
            const QString path = G_DataPath + QStringLiteral("/ICP.log");
            QVERIFY(QFile::link(ShareFolder() + QStringLiteral("/ICP.log"), path));
            const auto unlink = qScopeGuard([&path] { QFile::remove(path); });
            QVERIFY(QFileInfo(path).isFile());
            ShareGoesAway();

            QElapsedTimer clock;
            clock.start();
            w->LoadForm();
            QVERIFY2(clock.elapsed() < kBoundWithMargin, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(w->IsLoaded());
            QVERIFY2(texts_.contains(ToolFileAwayText(path)), qPrintable(texts_.join(u'\n')));
            QVERIFY(!w->BuildLists->isEnabled());
            w->UnloadForm();
            return; // and the process ends
        }
        const QString backing = TestEnv::Root() + QStringLiteral("/disk");
        const QByteArray history = "\"01/02/2024 10:00\",\"35\"\r\n";
        TestEnv::WriteBytes(backing + QStringLiteral("/ICP.log"), history);
        RunOverCachingShare(backing);
        QCOMPARE(TestEnv::ReadBytes(backing + QStringLiteral("/ICP.log")), history);
    }

    // "MyFiles" a link into the share (or into "~/NAS", itself a link to the share's mount), which
    // answered a look a moment before it went away; then "Ouvrir" in "Répartition": its listing of
    // "MyFiles" is held, and the window tells the folder away within the bound, opens no dialog and
    // keeps its values.
    void listingMyFilesBeforeOpeningEndsWithinTheBound_data() { ThroughNas(); }
    void listingMyFilesBeforeOpeningEndsWithinTheBound()
    {
        QFETCH(bool, throughNas);
        if (ChildRun::InChild()) {
            QVERIFY(QFile::link(OnShare({}, throughNas), UserFilesFolder()));
            const auto unlink = Unlinked({UserFilesFolder()});
            auto* w = qobject_cast<Angles*>(ToolWindowByName(QStringLiteral("Angles")));
            QVERIFY(w);
            w->LoadForm();
            QVERIFY(w->IsLoaded());
            QVERIFY(FolderAnswers(UserFilesFolder()));
            Ui::Type(w->KL[1], QStringLiteral("120"));
            ShareGoesAway();
            texts_.clear();

            QElapsedTimer clock;
            clock.start();
            w->Open_Click();
            QVERIFY2(clock.elapsed() < kBoundWithMargin, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(texts_, QStringList{FolderAwayText(UserFilesFolder())});
            QVERIFY(w->IsLoaded());
            QCOMPARE(w->KL[1]->text(), QStringLiteral("120"));
            return; // and the process ends
        }
        const QString backing = TestEnv::Root() + QStringLiteral("/disk");
        TestEnv::WriteBytes(backing + QStringLiteral("/Balling.par"), "not Balling's: a file of MyFiles");
        RunOverCachingShare(backing);
    }

    // "Balling.par" a link to "~/NAS/Balling.par" (or to the share straight), looked at a moment
    // before the share went away: its client answers the look from its cache and holds the read.
    // Balling's window opens within the bound, says the file does not answer, and shows its design
    // values; the file on the share stays as it was.
    void aToolFileReachedThroughTwoLinksIsReadWithinTheBound_data() { ThroughNas(); }
    void aToolFileReachedThroughTwoLinksIsReadWithinTheBound()
    {
        QFETCH(bool, throughNas);
        if (ChildRun::InChild()) {
            auto* w = qobject_cast<Balling*>(ToolWindowByName(QStringLiteral("Balling")));
            QVERIFY(w);
            const QString path = w->ToolParameterFile();
            QVERIFY(QFile::link(OnShare(QStringLiteral("Balling.par"), throughNas), path));
            const auto unlink = Unlinked({path});
            QVERIFY(QFileInfo(path).isFile());
            ShareGoesAway();

            QElapsedTimer clock;
            clock.start();
            w->LoadForm();
            QVERIFY2(clock.elapsed() < kBoundWithMargin, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(w->IsLoaded());
            QVERIFY2(texts_.contains(ToolFileAwayText(path)), qPrintable(texts_.join(u'\n')));
            QVERIFY(w->VolTot->text() != QStringLiteral("500"));
            w->UnloadForm();
            return; // and the process ends
        }
        const QString backing = TestEnv::Root() + QStringLiteral("/disk");
        TestEnv::WriteBytes(backing + QStringLiteral("/Balling.par"), "\"VolTot\",500\r\n");
        RunOverCachingShare(backing);
    }

    // A file dialog on a folder of the share, gone two seconds earlier: its client still answers the
    // looks it made (the folder is there), and would hold the dialog's own listing of it on the
    // window thread. The window tells the folder away, or opens its dialog elsewhere, within the
    // bound: "MyFiles" a link into the share; "MyFiles" here, and only Qt's memory of an earlier
    // dialog (the folder it showed, a place of its sidebar) on the share.
    void aFileDialogOnTheShareEndsWithinTheBound_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("where");
        QTest::newRow("Répartition, Fichiers > Sauver, MyFiles a link") << "Angles" << "MyFiles";
        QTest::newRow("Photomètre, Ouvrir une photo, the last dialog in MyFiles, a link")
            << "Photometre" << "last MyFiles";
        QTest::newRow("Répartition, Fichiers > Sauver, Qt's last folder") << "Angles" << "last";
        QTest::newRow("Répartition, Fichiers > Sauver, a place of the sidebar") << "Angles" << "sidebar";
        QTest::newRow("Photomètre, Ouvrir une photo, a place of the sidebar") << "Photometre" << "sidebar";
    }
    void aFileDialogOnTheShareEndsWithinTheBound()
    {
        QFETCH(QString, form);
        QFETCH(QString, where);
        if (ChildRun::InChild()) {
            const QString share = ShareFolder() + QStringLiteral("/Photos");
            if (where.endsWith(QStringLiteral("MyFiles"))) {
                QVERIFY(QFile::link(share, UserFilesFolder()));
            } else {
                QVERIFY(QDir().mkpath(UserFilesFolder()));
            }
            const auto unlink = qScopeGuard([] { QFile::remove(UserFilesFolder()); });
            QtRemembers(where.startsWith(QStringLiteral("last")) ? (where == QStringLiteral("last") ? share
                                                                                                    : UserFilesFolder())
                                                                 : QDir::homePath(),
                        where == QStringLiteral("sidebar") ? share : QString());
            ToolForm* w = ToolWindowByName(form);
            QVERIFY(w);
            w->LoadForm();
            QVERIFY(w->IsLoaded());
            // Looked at while the share answered: its client keeps what it said.
            QVERIFY(FolderAnswers(share));
            QVERIFY(FolderAnswers(UserFilesFolder()));
            ShareGoesAway();
            texts_.clear();
            QStringList shown;
            Dialogs::HandleAll([this, &shown](DialogCall& call) -> QVariant {
                // The box that says MyFiles does not answer yet, left with « Ne plus attendre ».
                if (call.kind == DialogKind::Modal && call.name == QString::fromLatin1(kFolderWaitName))
                    return 0;
                if (call.kind != DialogKind::OpenFile && call.kind != DialogKind::SaveFile) {
                    texts_ << call.text;
                    return int(vbOK);
                }
                // The real dialog: what it shows is noted, and it is cancelled.
                QTimer poll;
                poll.setInterval(10);
                QObject::connect(&poll, &QTimer::timeout, [&shown] {
                    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                    if (!dialog || !dialog->isVisible())
                        return;
                    shown << dialog->directory().absolutePath();
                    for (const QUrl& url : dialog->sidebarUrls())
                        shown << url.toLocalFile();
                    dialog->reject();
                });
                poll.start();
                return call.real();
            });

            QElapsedTimer clock;
            clock.start();
            if (auto* angles = qobject_cast<Angles*>(w))
                angles->Save->trigger();
            else
                QTest::mouseClick(qobject_cast<Photometre*>(w)->OpenFile, Qt::LeftButton);
            QVERIFY2(clock.elapsed() < kBoundWithMargin, qPrintable(QString::number(clock.elapsed())));
            for (const QString& folder : std::as_const(shown))
                QVERIFY2(!Within(folder, share) && !(where.endsWith(QStringLiteral("MyFiles")) &&
                                                     Within(folder, UserFilesFolder())),
                         qPrintable(shown.join(u',')));
            if (where == QStringLiteral("MyFiles"))
                QCOMPARE(texts_, QStringList{FolderAwayText(UserFilesFolder())});
            else
                QVERIFY2(!shown.isEmpty() && texts_.isEmpty(), qPrintable(texts_.join(u'\n')));
            QVERIFY(w->IsLoaded());
            return; // and the process ends
        }
        const QString backing = TestEnv::Root() + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(backing + QStringLiteral("/Photos")));
        TestEnv::WriteBytes(backing + QStringLiteral("/Balling.par"), "not Balling's: a file of the share");
        TestEnv::WriteBytes(backing + QStringLiteral("/Photos/Bac.jpg"), "a photograph");
        RunOverCachingShare(backing);
    }
};

PELVARION_TEST_MAIN(TestCachedShare)
#include "test_cachedshare.moc"
