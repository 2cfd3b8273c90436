// A write of the window thread on a share that answers slowly but steadily holds the windows for as
// long as the transfer takes, each beat of its helper giving it a bound more: past a moment a box says
// what is waited for, and its button stops the wait; not stopped, the transfer lands.

#include "shell/dialogs/ShareWait.h"
#include "shell/files/Door.h"
#include "support/SlowShare.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <memory>

namespace {

// What the keeper saw of the wait's box, and when, counted from the write's start.
struct Seen {
    qint64 shownAfterMs = -1;
    QString text;
    bool clicked = false;
};

// Watches for the wait's box; when `click`, its button is clicked, as the keeper's click reaches
// the program, once the box has painted.
std::unique_ptr<QObject> WatchTheBox(Seen& seen, const QElapsedTimer& since, bool click)
{
    return std::unique_ptr<QObject>(TestEnv::OnEvents([&seen, &since, click](QObject* o, QEvent* e) {
        if (e->type() != QEvent::Paint || !o->isWidgetType())
            return;
        QWidget* box = static_cast<QWidget*>(o)->window();
        if (box->objectName() != QString::fromLatin1(kShareWaitName) || seen.shownAfterMs >= 0)
            return;
        seen.shownAfterMs = since.elapsed();
        for (const QLabel* label : box->findChildren<QLabel*>())
            seen.text += label->text();
        if (!click)
            return;
        QPointer<QAbstractButton> stop = box->findChild<QAbstractButton*>(QStringLiteral("NePlusAttendre"));
        QMetaObject::invokeMethod(
            qApp,
            [stop, &seen] {
                if (!stop)
                    return;
                QTest::mouseClick(stop, Qt::LeftButton);
                seen.clicked = true;
            },
            Qt::QueuedConnection);
    }));
}

} // namespace

class TestShareWait : public QObject {
    Q_OBJECT

    QString nas_;
    QString disk_;

private slots:
    void init()
    {
        TestEnv::Fresh();
        nas_ = TestEnv::Root() + QStringLiteral("/nas");
        disk_ = TestEnv::Root() + QStringLiteral("/disk");
        QVERIFY(QDir().mkpath(nas_));
        QVERIFY(QDir().mkpath(disk_));
        TestEnv::WriteBytes(disk_ + QStringLiteral("/Data.par"), "valeurs d'avant\r\n");
        InstallShareWait();
    }
    void cleanup() { RemoveShareWait(); }

    // 3 MB at 50 ms a request: the box shows within three seconds, naming the file; its button ends
    // the wait as a share that does not answer ends it, the file there left as it stood.
    void theBoxStopsALongWrite()
    {
        SlowShare share(nas_, disk_, std::chrono::milliseconds(50));
        if (!share.Answering())
            QSKIP(qPrintable(share.Refusal()));
        const QString file = nas_ + QStringLiteral("/Data.par");
        Seen seen;
        QElapsedTimer since;
        since.start();
        const auto watch = WatchTheBox(seen, since, true);
        const FileOutcome outcome = Files::Write(file, QByteArray(3 << 20, 'x'));
        const qint64 waited = since.elapsed();
        QVERIFY2(seen.shownAfterMs >= 0, "no box told the wait");
        QVERIFY2(seen.shownAfterMs < 3000, qPrintable(QString::number(seen.shownAfterMs)));
        QVERIFY(seen.text.contains(QDir::toNativeSeparators(file)));
        // Counted from the wait's start, not from the box's.
        QVERIFY2(!seen.text.contains(QStringLiteral("Attente depuis 0 s")) &&
                     !seen.text.contains(QStringLiteral("Attente depuis 1 s")),
                 qPrintable(seen.text));
        QVERIFY(seen.clicked);
        QCOMPARE(int(outcome.result), int(FileResult::Away));
        QVERIFY2(waited < 10000, qPrintable(QString::number(waited)));
        QVERIFY(!QApplication::activeModalWidget());
        share.BringBack();
        QCOMPARE(TestEnv::ReadBytes(disk_ + QStringLiteral("/Data.par")), QByteArray("valeurs d'avant\r\n"));
    }

    // Not stopped, the steady transfer lands whole, however long it takes, and its box goes with it.
    void aSteadyWriteNotStoppedLands()
    {
        SlowShare share(nas_, disk_, std::chrono::milliseconds(50));
        if (!share.Answering())
            QSKIP(qPrintable(share.Refusal()));
        Seen seen;
        QElapsedTimer since;
        since.start();
        const auto watch = WatchTheBox(seen, since, false);
        const QByteArray bytes(400 << 10, 'y');
        const FileOutcome outcome = Files::Write(nas_ + QStringLiteral("/Data.par"), bytes);
        QCOMPARE(int(outcome.result), int(FileResult::Done));
        QVERIFY2(seen.shownAfterMs >= 0, qPrintable(QString::number(since.elapsed())));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!QApplication::topLevelWidgets().contains(nullptr));
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(w->objectName() != QString::fromLatin1(kShareWaitName) || !w->isVisible());
        share.BringBack();
        QCOMPARE(TestEnv::ReadBytes(disk_ + QStringLiteral("/Data.par")), bytes);
    }
};

PELVARION_TEST_MAIN(TestShareWait)
#include "test_sharewait.moc"
