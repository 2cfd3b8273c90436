// Qt's file dialog remembers, in QtProject.conf and in the process, the folder the last dialog showed,
// the folders before it and the places of its sidebar, and goes to them on the window thread as it is
// made. One of them on a share that does not answer (a NAS switched off) must never hold the window:
// the program's dialog shows within the bound on the folder asked, and what Qt remembers of the share
// is forgotten; a folder that answers stays remembered.

#include "app/RegisterAllTools.h"
#include "lighting/distribution/Angles.h"
#include "lighting/led/LEDPower.h"
#include "lighting/photo/Photometre.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/FolderAway.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/LinkedWork.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/AwayShare.h"
#include "support/ShareGuard.h"
#include "support/SlowShare.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <memory>

namespace {

// What the test saw of the real dialog, closed by it as the keeper's cancel.
struct Seen {
    bool shown = false;
    qint64 afterMs = -1; // from the keeper's click
    QString folder;
    QStringList history;
    QStringList sidebar;
    QStringList otherBoxes;
    QStringList messages; // the texts of the program's own boxes
};

QString Url(const QString& folder)
{
    return QUrl::fromLocalFile(folder).toString();
}

void Remember(const QString& last, const QStringList& history, const QStringList& sidebar)
{
    QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
    qt.beginGroup(QStringLiteral("FileDialog"));
    QStringList historyUrls;
    for (const QString& h : history)
        historyUrls << Url(h);
    QStringList sidebarUrls = {QStringLiteral("file:")};
    for (const QString& s : sidebar)
        sidebarUrls << Url(s);
    qt.setValue(QStringLiteral("lastVisited"), Url(last));
    qt.setValue(QStringLiteral("history"), historyUrls);
    qt.setValue(QStringLiteral("shortcuts"), sidebarUrls);
    // As Qt writes them, so that it reads the history and the sidebar back.
    qt.setValue(QStringLiteral("sidebarWidth"), 90);
    qt.setValue(QStringLiteral("viewMode"), QStringLiteral("Detail"));
    qt.sync();
}

// Every folder QtProject.conf names for the next dialog.
QStringList Remembered()
{
    QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
    qt.beginGroup(QStringLiteral("FileDialog"));
    QStringList out = {QUrl(qt.value(QStringLiteral("lastVisited")).toString()).toLocalFile()};
    for (const QString& key : {QStringLiteral("history"), QStringLiteral("shortcuts")})
        for (const QString& url : qt.value(key).toStringList())
            out << QUrl(url).toLocalFile();
    out.removeAll(QString());
    return out;
}

bool Under(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

bool AnyUnder(const QStringList& paths, const QString& folder)
{
    return std::any_of(paths.begin(), paths.end(),
                       [&folder](const QString& p) { return p == folder || p.startsWith(folder + u'/'); });
}

} // namespace

class TestRememberedFolders : public QObject {
    Q_OBJECT

    QElapsedTimer clicked_;
    Seen seen_;
    // Where the dialog is sent before the keeper cancels it ("" to cancel at once).
    QString browseTo_;

    // The real dialog shows; it is looked at, sent to `browseTo_` as the keeper browsing there, and
    // cancelled. Every other box answers OK.
    void CloseDialogs()
    {
        Dialogs::HandleAll([this](DialogCall& call) -> QVariant {
            if (call.kind != DialogKind::OpenFile && call.kind != DialogKind::SaveFile) {
                seen_.messages << call.text;
                return int(vbOK);
            }
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [this] {
                QWidget* top = QApplication::activeModalWidget();
                auto* dialog = qobject_cast<QFileDialog*>(top);
                if (!top || !top->isVisible())
                    return;
                if (!dialog) {
                    seen_.otherBoxes << QString::fromLatin1(top->metaObject()->className());
                    if (auto* box = qobject_cast<QDialog*>(top))
                        box->reject();
                    return;
                }
                if (seen_.shown)
                    return;
                seen_.shown = true;
                seen_.afterMs = clicked_.elapsed();
                seen_.folder = dialog->directory().absolutePath();
                seen_.history = dialog->history();
                for (const QUrl& url : dialog->sidebarUrls())
                    seen_.sidebar << url.toLocalFile();
                if (!browseTo_.isEmpty())
                    dialog->setDirectory(browseTo_);
                dialog->reject();
            });
            poll.start();
            return call.real();
        });
    }

    void Click(ToolForm* w)
    {
        seen_ = Seen();
        clicked_.start();
        if (auto* angles = qobject_cast<Angles*>(w))
            angles->Save->trigger();
        else if (auto* led = qobject_cast<LEDPower*>(w))
            led->Open->trigger();
        else if (auto* photo = qobject_cast<Photometre*>(w))
            QTest::mouseClick(photo->OpenFile, Qt::LeftButton);
    }

private slots:
    void initTestCase() { RegisterAllTools(); }

    void init()
    {
        TestEnv::Fresh();
        TestEnv::InstallProgramFiles();
        browseTo_.clear();
        CloseDialogs();
    }

    void cleanup()
    {
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
    }

    // QtProject.conf left by an earlier session (of this program or another Qt program) names folders
    // of a share now away: the one its last dialog showed, one of its history, one of its sidebar.
    void aShareQtRemembersHoldsNoDialog_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("dead");
        const struct {
            const char* name;
            const char* form;
        } rows[] = {
            {"Répartition, Fichiers > Sauver", "Angles"},
            {"Combinaison de LED, Fichier > Ouvrir", "LEDPower"},
            {"Photomètre, Ouvrir une photo", "Photometre"},
        };
        for (const auto& row : rows)
            for (const bool dead : {false, true})
                QTest::newRow(qPrintable(QString::fromUtf8(row.name) + (dead ? QStringLiteral(", server dead")
                                                                             : QStringLiteral(", silent"))))
                    << QString::fromLatin1(row.form) << dead;
    }
    void aShareQtRemembersHoldsNoDialog()
    {
        QFETCH(QString, form);
        QFETCH(bool, dead);
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString local = TestEnv::Root() + QStringLiteral("/Récifs");
        for (const QString& folder : {nas + QStringLiteral("/Photos"), nas + QStringLiteral("/Anciens"),
                                      nas + QStringLiteral("/Partage"), local})
            QVERIFY(QDir().mkpath(folder));
        const QString myFiles = UserFilesFolder();
        QVERIFY(QDir().mkpath(myFiles));
        // "Combinaison de LED" opens only where a file was saved.
        TestEnv::WriteBytes(myFiles + QStringLiteral("/Rampe.par"), "the keeper's");
        Remember(nas + QStringLiteral("/Photos"), {nas + QStringLiteral("/Anciens"), local},
                 {nas + QStringLiteral("/Partage"), local});

        ToolForm* w = ToolWindowByName(form);
        QVERIFY(w);
        w->LoadForm();
        QVERIFY(w->IsLoaded());
        AwayShare share(nas, dead);
        if (!share.Mounted())
            QSKIP(qPrintable(share.Refusal()));
        share.Watch();
        Click(w);
        QVERIFY2(!share.Held(), "the window waited on the share Qt remembered");
        QVERIFY(seen_.shown);
        QVERIFY2(seen_.otherBoxes.isEmpty(), qPrintable(seen_.otherBoxes.join(u',')));
        // Within the looks' bound, with room for a loaded machine.
        QVERIFY2(seen_.afterMs < kFolderAnswerMs + 10000, qPrintable(QString::number(seen_.afterMs)));
        const QString asked = form == QStringLiteral("Photometre") ? QDir::homePath() : myFiles;
        QCOMPARE(seen_.folder, asked);
        QVERIFY2(!AnyUnder(seen_.history, nas), qPrintable(seen_.history.join(u',')));
        QVERIFY2(!AnyUnder(seen_.sidebar, nas), qPrintable(seen_.sidebar.join(u',')));
        QVERIFY(seen_.history.contains(local));
        QVERIFY(seen_.sidebar.contains(local));
        // Every Qt program of the account shares these settings: a share whose server is gone is
        // forgotten there, one that is only silent (asleep, slow) stays for the next dialog, of this
        // program or another, once it answers; what answers stays.
        const QStringList remembered = Remembered();
        if (dead) {
            QVERIFY2(!AnyUnder(remembered, nas), qPrintable(remembered.join(u',')));
        } else {
            for (const QString& kept : {nas + QStringLiteral("/Anciens"), nas + QStringLiteral("/Partage")})
                QVERIFY2(remembered.contains(kept), qPrintable(remembered.join(u',')));
        }
        QVERIFY(remembered.contains(local));
        QVERIFY(w->IsLoaded() && w->isVisible());

        share.BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
    }

    // The keeper browsed, in a dialog of this session, to a folder of the share, which went away since:
    // the next dialogs, asked for a folder or for none, neither go there nor wait for it.
    void aShareTheLastDialogShowedHoldsNoNextDialog_data()
    {
        QTest::addColumn<bool>("dead");
        QTest::newRow("silent") << false;
        QTest::newRow("server dead") << true;
    }
    void aShareTheLastDialogShowedHoldsNoNextDialog()
    {
        QFETCH(bool, dead);
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString photos = nas + QStringLiteral("/Photos");
        QVERIFY(QDir().mkpath(photos));
        QVERIFY(QDir().mkpath(UserFilesFolder()));
        ToolForm* angles = ToolWindowByName(QStringLiteral("Angles"));
        ToolForm* photo = ToolWindowByName(QStringLiteral("Photometre"));
        QVERIFY(angles && photo);
        angles->LoadForm();
        photo->LoadForm();
        browseTo_ = photos;
        Click(photo);
        QVERIFY(seen_.shown);
        // Qt's own memory, for the next session.
        QVERIFY(Remembered().contains(photos));
        browseTo_.clear();

        AwayShare share(nas, dead);
        if (!share.Mounted())
            QSKIP(qPrintable(share.Refusal()));
        for (ToolForm* w : {photo, angles}) {
            share.Watch();
            Click(w);
            QVERIFY2(!share.Held(), "the window waited on the share the last dialog showed");
            QVERIFY(seen_.shown);
            QVERIFY2(seen_.afterMs < kFolderAnswerMs + 10000, qPrintable(QString::number(seen_.afterMs)));
            QCOMPARE(seen_.folder, w == photo ? QDir::homePath() : UserFilesFolder());
            QVERIFY2(!AnyUnder(seen_.history, nas), qPrintable(seen_.history.join(u',')));
        }
        // Forgotten in the shared settings only when its server is gone.
        QCOMPARE(AnyUnder(Remembered(), nas), !dead);

        share.BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        // Given no folder, a dialog opens where the last one was left.
        Click(photo);
        QCOMPARE(seen_.folder, UserFilesFolder());
        // Back, the folder is where the next dialog given none opens again, once browsed to.
        browseTo_ = photos;
        Click(photo);
        browseTo_.clear();
        Click(photo);
        QCOMPARE(seen_.folder, photos);
    }

    // In the first seconds after a start, the start still settles what lies behind "MyFiles", a link
    // into a share that does not answer. The keeper's home, a few folders above that link, is on the
    // local disk: "Ouvrir une photo" opens there at once, and nothing says it does not answer.
    void theHomeAnswersWhileTheStartSettlesAShare()
    {
        const QString home = TestEnv::Root();
        const QString nas = home + QStringLiteral("/mnt/nas");
        QVERIFY(QDir().mkpath(nas));
        QVERIFY(Under(G_DataPath, home));
        const QByteArray homeBefore = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
        const auto homeBack = qScopeGuard([&homeBefore] { qputenv("HOME", homeBefore); });
        QCOMPARE(QDir::homePath(), home);
        ToolForm* photo = ToolWindowByName(QStringLiteral("Photometre"));
        QVERIFY(photo);
        photo->LoadForm();
        AwayShare share(nas, false);
        if (!share.Mounted())
            QSKIP(qPrintable(share.Refusal()));
        QVERIFY(QFile::link(nas, UserFilesFolder()));
        const auto unlink = qScopeGuard([] { QFile::remove(UserFilesFolder()); });
        // As the start settles a link of the data folder.
        const QString link = UserFilesFolder();
        const QString data = G_DataPath;
        SettleAside(link, [link, data] { SettleThroughLink(link, data, false); });

        Click(photo);
        QVERIFY2(seen_.messages.isEmpty(), qPrintable(seen_.messages.join(u'\n')));
        QVERIFY(seen_.shown);
        QCOMPARE(seen_.folder, home);
        // Within the bound, not at its end: the home was never waited for.
        QVERIFY2(seen_.afterMs < kFolderAnswerMs, qPrintable(QString::number(seen_.afterMs)));

        share.BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
    }

    // QtProject.conf names 3, or 6, folders of a share that only answers slowly (1.2 s a look, as a
    // NAS over a poor link): what did not answer in time is left out of the dialog, which shows
    // within the bound, and every one of them stays in the settings every Qt program shares.
    void aSlowShareQtRemembersStaysRemembered_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("3 folders") << 3;
        QTest::newRow("6 folders") << 6;
    }
    void aSlowShareQtRemembersStaysRemembered()
    {
        QFETCH(int, count);
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        const QString local = TestEnv::Root() + QStringLiteral("/Récifs");
        QVERIFY(QDir().mkpath(nas));
        QVERIFY(QDir().mkpath(local));
        QStringList onShare;
        for (int i = 1; i <= count; ++i) {
            QVERIFY(QDir().mkpath(disk + QStringLiteral("/Bac ") + QString::number(i)));
            onShare << nas + QStringLiteral("/Bac ") + QString::number(i);
        }
        QVERIFY(QDir().mkpath(UserFilesFolder()));
        // Half in the history, half in the sidebar.
        const QStringList history = onShare.mid(0, count / 2) + QStringList{local};
        const QStringList sidebar = onShare.mid(count / 2);
        Remember(local, history, sidebar);

        ToolForm* w = ToolWindowByName(QStringLiteral("Angles"));
        QVERIFY(w);
        w->LoadForm();
        SlowShare share(nas, disk, std::chrono::milliseconds(1200));
        if (!share.Answering())
            QSKIP(qPrintable(share.Refusal()));
        Click(w);
        QVERIFY(seen_.shown);
        QVERIFY2(seen_.afterMs < kFolderAnswerMs + 10000, qPrintable(QString::number(seen_.afterMs)));
        QCOMPARE(seen_.folder, UserFilesFolder());
        const QStringList remembered = Remembered();
        for (const QString& folder : std::as_const(onShare))
            QVERIFY2(remembered.contains(folder), qPrintable(folder + QStringLiteral(" not in ") +
                                                             remembered.join(u',')));
        QVERIFY(remembered.contains(local));

        share.BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
    }

    // Qt's sidebar names four folders of a share that answers, slowly (1.5 s a request, as a NAS over
    // a poor link), and its last folder is one of them: "Ouvrir une photo" looks at them all at once,
    // and gives Qt's dialog none of them, whatever a look found: Qt's own calls there, a dozen and more
    // as the dialog is made, would each hold the window as long. The dialog shows on the home within
    // the looks' bound, and the settings every Qt program shares keep all four.
    void aSlowShareInTheSidebarHoldsNoDialog()
    {
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        const QString local = TestEnv::Root() + QStringLiteral("/Récifs");
        QVERIFY(QDir().mkpath(nas));
        QVERIFY(QDir().mkpath(local));
        QStringList onShare;
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(QDir().mkpath(disk + QStringLiteral("/Photos ") + QString::number(i)));
            onShare << nas + QStringLiteral("/Photos ") + QString::number(i);
        }
        Remember(onShare.front(), {local}, onShare + QStringList{local});

        ToolForm* w = ToolWindowByName(QStringLiteral("Photometre"));
        QVERIFY(w);
        w->LoadForm();
        SlowShare share(nas, disk, std::chrono::milliseconds(1500));
        if (!share.Answering())
            QSKIP(qPrintable(share.Refusal()));
        Click(w);
        QVERIFY(seen_.shown);
        QVERIFY2(seen_.otherBoxes.isEmpty(), qPrintable(seen_.otherBoxes.join(u',')));
        QVERIFY2(seen_.messages.isEmpty(), qPrintable(seen_.messages.join(u'\n')));
        QCOMPARE(seen_.folder, QDir::homePath());
        QVERIFY2(!AnyUnder(seen_.sidebar, nas), qPrintable(seen_.sidebar.join(u',')));
        QVERIFY(seen_.sidebar.contains(local));
        // Within the looks' bound, with room for a loaded machine.
        QVERIFY2(seen_.afterMs < kFolderAnswerMs + 10000, qPrintable(QString::number(seen_.afterMs)));
        const QStringList remembered = Remembered();
        for (const QString& folder : std::as_const(onShare))
            QVERIFY2(remembered.contains(folder),
                     qPrintable(folder + QStringLiteral(" not in ") + remembered.join(u',')));
        QVERIFY(w->IsLoaded() && w->isVisible());

        share.BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
    }

    // Qt's settings every Qt program shares (QtProject.conf) are a link onto a NAS switched off, as a
    // dot-file manager keeps them: "Sauver" reads them first through the door, says they do not
    // answer, and opens no dialog; nothing waits on the NAS, and the window keeps its values.
    void qtsSettingsOnAShareAwayHoldNoDialog()
    {
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas));
        QVERIFY(QDir().mkpath(UserFilesFolder()));
        Remember(UserFilesFolder(), {}, {});
        const QString qt = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/QtProject.conf");
        QVERIFY(QFile::rename(qt, nas + QStringLiteral("/QtProject.conf")));
        QVERIFY(QFile::link(nas + QStringLiteral("/QtProject.conf"), qt));
        ToolForm* w = ToolWindowByName(QStringLiteral("Angles"));
        QVERIFY(w);
        w->LoadForm();
        AwayShare share(nas, false);
        if (!share.Mounted())
            QSKIP(qPrintable(share.Refusal()));
        share.Watch();
        Click(w);
        QVERIFY2(!share.Held(), "the window waited on Qt's settings on the share");
        QVERIFY(!seen_.shown);
        QVERIFY2(seen_.messages.size() == 1 &&
                     seen_.messages.front().contains(QStringLiteral("réglages des fenêtres de fichiers")) &&
                     seen_.messages.front().contains(QStringLiteral("ne répond pas")),
                 qPrintable(seen_.messages.join(u'\n')));
        QVERIFY(w->IsLoaded() && w->isVisible());
        share.BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
    }

    // "MyFiles" is a link onto a NAS that answers, slowly (1.5 s a request), and Qt remembers folders
    // of the same NAS: "Sauver" looks at MyFiles first, before anything Qt remembers there, and the
    // dialog shows on it; the NAS is never told as one that does not answer.
    void myFilesOnASlowShareBesideQtsMemoryOpensItsDialog()
    {
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        const QString local = TestEnv::Root() + QStringLiteral("/Récifs");
        QVERIFY(QDir().mkpath(nas));
        QVERIFY(QDir().mkpath(local));
        QVERIFY(QDir().mkpath(disk + QStringLiteral("/MyFiles")));
        QStringList onShare;
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(QDir().mkpath(disk + QStringLiteral("/Bac ") + QString::number(i)));
            onShare << nas + QStringLiteral("/Bac ") + QString::number(i);
        }
        const QString myFiles = UserFilesFolder();
        QDir(myFiles).removeRecursively();
        QVERIFY(QFile::link(nas + QStringLiteral("/MyFiles"), myFiles));
        Remember(onShare.front(), onShare.mid(0, 2) + QStringList{local}, onShare.mid(2) + QStringList{local});

        ToolForm* w = ToolWindowByName(QStringLiteral("Angles"));
        QVERIFY(w);
        w->LoadForm();
        SlowShare share(nas, disk, std::chrono::milliseconds(1500));
        if (!share.Answering())
            QSKIP(qPrintable(share.Refusal()));
        {
            const ShareGuard::KnownWait dialog("Qt's file dialog, opened on the folder asked for once it "
                                               "answered, lists it on the window thread");
            Click(w);
        }
        QVERIFY2(seen_.messages.isEmpty(), qPrintable(seen_.messages.join(u'\n')));
        QVERIFY(seen_.shown);
        QCOMPARE(seen_.folder, myFiles);
        QVERIFY2(!AnyUnder(seen_.sidebar, nas), qPrintable(seen_.sidebar.join(u',')));
        const QStringList remembered = Remembered();
        for (const QString& folder : std::as_const(onShare))
            QVERIFY2(remembered.contains(folder),
                     qPrintable(folder + QStringLiteral(" not in ") + remembered.join(u',')));

        share.BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
    }

    // Another Qt program left its last folder on a share that answers slowly, or is asleep (not known
    // gone): a dialog of this program cancelled at once, on the home, leaves that folder in the
    // settings every Qt program shares, for that program's next dialog.
    void aCancelledDialogLeavesAnotherProgramsLastFolder_data()
    {
        QTest::addColumn<bool>("slow");
        QTest::newRow("share answering slowly") << true;
        QTest::newRow("share asleep") << false;
    }
    void aCancelledDialogLeavesAnotherProgramsLastFolder()
    {
        QFETCH(bool, slow);
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        const QString disk = TestEnv::Root() + QStringLiteral("/disk");
        const QString local = TestEnv::Root() + QStringLiteral("/Récifs");
        const QString theirs = nas + QStringLiteral("/Photos");
        QVERIFY(QDir().mkpath(theirs));
        QVERIFY(QDir().mkpath(disk + QStringLiteral("/Photos")));
        QVERIFY(QDir().mkpath(local));
        Remember(theirs, {local}, {local});

        ToolForm* w = ToolWindowByName(QStringLiteral("Photometre"));
        QVERIFY(w);
        w->LoadForm();
        std::unique_ptr<SlowShare> slowShare;
        std::unique_ptr<AwayShare> asleep;
        if (slow) {
            slowShare = std::make_unique<SlowShare>(nas, disk, std::chrono::milliseconds(1500));
            if (!slowShare->Answering())
                QSKIP(qPrintable(slowShare->Refusal()));
        } else {
            asleep = std::make_unique<AwayShare>(nas, false);
            if (!asleep->Mounted())
                QSKIP(qPrintable(asleep->Refusal()));
        }
        Click(w);
        QVERIFY(seen_.shown);
        QCOMPARE(seen_.folder, QDir::homePath());
        QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
        qt.beginGroup(QStringLiteral("FileDialog"));
        QCOMPARE(QUrl(qt.value(QStringLiteral("lastVisited")).toString()).toLocalFile(), theirs);
        QVERIFY(Remembered().contains(local));

        if (slowShare)
            slowShare->BringBack();
        if (asleep)
            asleep->BringBack();
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
    }
};

PELVARION_TEST_MAIN(TestRememberedFolders)
#include "test_rememberedfolders.moc"
