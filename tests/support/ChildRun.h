#pragma once

// A case that may hang the program when it fails (an open that waits for the other end of a pipe for
// ever) runs in a child process of the test program, as a keeper's run meets it, within a bound only
// a fault reaches: the test fails on the child's failure, and on its hanging, which kills it, so that
// the rest of the suite still runs.
//
//     if (!ChildRun::InChild()) {
//         QVERIFY(ChildRun::Passes());
//         return;
//     }
//     ... the case itself, with its checks, in the child ...

#include "support/ShareGuard.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QtTest>

namespace ChildRun {

inline constexpr char kVariable[] = "PELVARION_CHILD_RUN";

// Whether this process is the child running the case.
inline bool InChild()
{
    return qEnvironmentVariableIsSet(kVariable);
}

// The environment of a child run: `variable` set, and the child's temporary folders made in this
// test's own, so that a child killed before its clean-up (as a case may kill it) leaves nothing behind.
inline QProcessEnvironment Environment(const char* variable = kVariable)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    const QString temporary = TestEnv::Root() + QStringLiteral("/child-tmp");
    QDir().mkpath(temporary);
    env.insert(QStringLiteral("TMPDIR"), temporary);
    return env;
}

// Runs the current test function, at its current row, in a child process of this test program; true
// when it passed. A child still running at the bound is killed, and the case fails, its output shown.
inline bool Passes()
{
    // Started where the share guard does not watch, the child arms a guard of its own.
    bool passed = false;
    const QString program = QCoreApplication::applicationFilePath();
    QString testCase = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* row = QTest::currentDataTag())
        testCase += u':' + QString::fromUtf8(row);
    ShareGuard::RunUnwatched([&] {
        QProcess child;
        child.setProcessEnvironment(Environment());
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(program, {testCase});
        if (!child.waitForStarted(TestEnv::kAnswerBound)) {
            qWarning("the child could not start: %s", qPrintable(child.errorString()));
            return;
        }
        if (!child.waitForFinished(TestEnv::kAnswerBound)) {
            child.kill();
            child.waitForFinished(TestEnv::kAnswerBound);
            qWarning("the child hung, and was killed:\n%s", child.readAll().constData());
            return;
        }
        passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
        if (!passed)
            qWarning("the child failed:\n%s", child.readAll().constData());
    });
    return passed;
}

} // namespace ChildRun
