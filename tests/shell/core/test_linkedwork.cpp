// The work a start leaves to threads of its own (what lies through a link of the data folder) and the
// program's end: the end neither waits for that work nor destroys anything under it, and a share whose
// server takes requests and never answers cannot keep the program's process alive.

#include "shell/core/Globals.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/LinkedWork.h"
#include "support/ChildRun.h"
#include "support/DeafShare.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

constexpr char kLinkVariable[] = "PELVARION_TEST_LINK";

std::atomic<bool> g_released {false};
std::atomic<bool> g_over {true}; // no work held

// Run at the program's end, after the objects made since it was registered are destroyed: lets the
// held work go on, and gives it time to meet whatever the end destroyed.
void ReleaseHeldWork()
{
    g_released = true;
    for (int waited = 0; !g_over && waited < 20000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The work never came to its end: it met something the end destroyed (a lock of freed memory).
    if (!g_over)
        std::_Exit(3);
}

} // namespace

class TestLinkedWork : public QObject {
    Q_OBJECT
private slots:
    // Registered before anything the work asks is made, so that the end destroys all of it first.
    void initTestCase()
    {
        if (ChildRun::InChild())
            std::atexit(ReleaseHeldWork);
    }
    void init() { TestEnv::Fresh(); }

    // A thread still settling the copies of the record as the program ends: the end destroys what it
    // made after the thread was started (freed memory is overwritten here), then the thread goes on.
    // The program ends cleanly, every time.
    void aThreadSettlingAsTheProgramEndsMeetsNothingDestroyed()
    {
        if (!ChildRun::InChild()) {
            // Freed memory is filled, so that a look into it goes wrong at once rather than by chance.
            qputenv("MALLOC_PERTURB_", "165");
            const bool passed = ChildRun::Passes();
            qunsetenv("MALLOC_PERTURB_");
            QVERIFY(passed);
            return;
        }
        const QString data = TestEnv::DataPath();
        const QString tank = data + QStringLiteral("/Log Book 1");
        TestEnv::WriteBytes(tank + QStringLiteral("/Data.par"), "goals\r\nheader\r\n");
        QByteArray record;
        for (int n = 0; n < 50; ++n) {
            const QString copy = tank + QStringLiteral("/Data autre version 20240101-1010%1.par").arg(n % 60, 2, 10, QLatin1Char('0'));
            TestEnv::WriteBytes(copy, "goals\r\nheader\r\nrecord\r\n");
            record += QFile::encodeName(copy) + '\t' + QFile::encodeName(tank + QStringLiteral("/Data.par")) + '\n';
        }
        TestEnv::WriteBytes(data + QStringLiteral("/.pelvarion-copies"), record);
        // What the settling asks, made now: after the end's release was registered, so destroyed first.
        QVERIFY(IsKeptCopyName(QStringLiteral("Data 20240101-101010.par")));
        g_over = false;
        SettleAside(QString(), [data] {
            while (!g_released)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (int round = 0; round < 200; ++round) {
                RemoveOwnCopiesLeft(data);
                IsKeptCopyName(QStringLiteral("Data 20240101-101010.par"));
            }
            g_over = true;
        });
    }

    // A share whose server takes every request and answers none (a NAS switched off behind a network
    // mount that waits) behind "Log Book 1": the start's settling there and the Log Book's look at
    // the folder leave the program free to end, and it ends at once.
    void aShareThatNeverAnswersHoldsNoEnd()
    {
        if (ChildRun::InChild()) {
            const QString link = qEnvironmentVariable(kLinkVariable);
            SettleAside(link, [link] { QDir(link).entryList(); });
            QVERIFY(!FolderAnswers(link, 500));
            return; // and the program ends
        }
        const QString nas = TestEnv::Root() + QStringLiteral("/nas");
        QVERIFY(QDir().mkpath(nas + QStringLiteral("/bac1")));
        const QString link = TestEnv::DataPath() + QStringLiteral("/Log Book 1");
        QVERIFY(QFile::link(nas + QStringLiteral("/bac1"), link));
        DeafShare share(nas);
        if (!share.Deaf())
            QSKIP(qPrintable(share.Refusal()));
        qputenv(kLinkVariable, QFile::encodeName(link));
        const bool ended = ChildRun::Passes();
        qunsetenv(kLinkVariable);
        // The share did take the program's requests.
        QTRY_VERIFY(share.Unanswered() > 0);
        share.BringBack();
        QVERIFY2(ended, "the program's process did not end while the share held a look");
        QVERIFY(QFileInfo(link).isSymLink());
    }
};

PELVARION_TEST_MAIN(TestLinkedWork)
#include "test_linkedwork.moc"
