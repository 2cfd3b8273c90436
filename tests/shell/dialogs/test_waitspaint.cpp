// While the window thread waits on a share (for a helper's answer, for a look at a folder still being
// settled, for the looks before a file dialog, for the writes the closing hands aside), up to the
// bound of a few seconds, the windows keep painting: one uncovered, or asked to draw itself again, is
// drawn during the wait, not after it.

#include "shell/dialogs/DialogMemory.h"
#include "shell/files/AwayFiles.h"
#include "shell/files/FilesWire.h"
#include "shell/files/LinkedWork.h"
#include "support/SilentShare.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QPainter>
#include <QWidget>
#include <future>
#include <memory>
#include <optional>


namespace {

class Counted : public QWidget {
public:
    int painted = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++painted;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

// A read on a share that never answers: the files' helper waits there until the share comes back.
HelperOutcome ReadOnAShare(const QString& path, int milliseconds)
{
    FilesRequest request;
    request.kind = FilesRequest::Kind::Read;
    request.path = path;
    FilesAnswer answer;
    return AskFilesHelper(request, answer, milliseconds);
}

} // namespace

class TestWaitsPaint : public QObject {
    Q_OBJECT

private slots:
    void init() { TestEnv::Fresh(); }

    void aWaitOnTheWindowThreadPaints_data()
    {
        QTest::addColumn<QString>("wait");
        for (const char* wait : {"a helper's answer", "a look at a folder being settled", "the looks before a dialog",
                                 "the closing's wait for the work aside"})
            QTest::newRow(wait) << QString::fromLatin1(wait);
    }
    void aWaitOnTheWindowThreadPaints()
    {
        QFETCH(QString, wait);
        Counted window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.painted > 0);

        const QString folder = TestEnv::Root() + QStringLiteral("/Bac");
        QVERIFY(QDir().mkpath(folder));
        // A named pipe no longer holds a helper: it is refused at once as no regular file.
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas));
        std::optional<SilentShare> share;
        if (wait == QStringLiteral("a helper's answer")) {
            share.emplace(nas);
            if (!share->Silent())
                QSKIP(qPrintable(share->Refusal()));
        }
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        if (wait != QStringLiteral("a helper's answer"))
            SettleAside(folder, [released] { released.wait(); });

        window.painted = 0;
        window.update();
        if (wait == QStringLiteral("a helper's answer"))
            QCOMPARE(ReadOnAShare(nas + QStringLiteral("/Data.par"), 1500), HelperOutcome::NotAnswering);
        else if (wait == QStringLiteral("a look at a folder being settled"))
            QVERIFY(!FolderAnswers(folder, 1500));
        else if (wait == QStringLiteral("the looks before a dialog"))
            QCOMPARE(FoldersAnswering({folder}).value(folder), FolderLook::Silent);
        else
            QVERIFY(!SettledAside(1500));
        const int duringTheWait = window.painted;

        release->set_value();
        // The helper left waiting on the share ends once it comes back.
        if (share)
            share->BringBack();
        QTRY_COMPARE(HelpersAlive(), 0);
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        QVERIFY2(duringTheWait > 0, "the window was not painted while the window thread waited");
    }
};

PELVARION_TEST_MAIN(TestWaitsPaint)
#include "test_waitspaint.moc"
