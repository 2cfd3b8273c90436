// While the window thread waits on a share (for a helper's answer, for a look at a folder still being
// settled, for the looks before a file dialog, for the writes the closing hands aside), up to the
// bound of a few seconds, the windows keep painting: one uncovered, or asked to draw itself again, is
// drawn during the wait, not after it.

#include "shell/dialogs/DialogMemory.h"
#include "shell/files/AwayFiles.h"
#include "shell/files/FilesWire.h"
#include "shell/files/LinkedWork.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QPainter>
#include <QWidget>
#include <future>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A read from a pipe nobody writes to: the files' helper waits in its open, as on a share that holds
// it, until the pipe is opened at its other end.
HelperOutcome ReadOfAPipe(const QString& pipe, int milliseconds)
{
    FilesRequest request;
    request.kind = FilesRequest::Kind::Read;
    request.path = pipe;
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
        const QString pipe = TestEnv::Root() + QStringLiteral("/tuyau");
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        if (wait != QStringLiteral("a helper's answer"))
            SettleAside(folder, [released] { released.wait(); });

        window.painted = 0;
        window.update();
        if (wait == QStringLiteral("a helper's answer"))
            QCOMPARE(ReadOfAPipe(pipe, 1500), HelperOutcome::NotAnswering);
        else if (wait == QStringLiteral("a look at a folder being settled"))
            QVERIFY(!FolderAnswers(folder, 1500));
        else if (wait == QStringLiteral("the looks before a dialog"))
            QCOMPARE(FoldersAnswering({folder}).value(folder), FolderLook::Silent);
        else
            QVERIFY(!SettledAside(1500));
        const int duringTheWait = window.painted;

        release->set_value();
        // The helper left waiting in the pipe's open ends once it is opened at its other end.
        const int other = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (other >= 0)
            ::close(other);
        QTRY_COMPARE(HelpersAlive(), 0);
        QVERIFY(SettledAside(TestEnv::kAnswerBound));
        QVERIFY2(duringTheWait > 0, "the window was not painted while the window thread waited");
    }
};

PELVARION_TEST_MAIN(TestWaitsPaint)
#include "test_waitspaint.moc"
