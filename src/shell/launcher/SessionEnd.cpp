/*
 * Keeps unsaved work when the desktop session ends, by two routes that meet in KeepAtSessionEnd.
 * The session's save request calls it directly and the program goes on. SIGTERM passes through the
 * g_wake pipe to a notifier on the window thread, which keeps the work and then ends the process.
 * WatchSessionEnd needs the QApplication to exist, since its connections hang on qApp.
 */
#include "shell/launcher/SessionEnd.h"

#include "shell/core/Log.h"
#include "shell/files/LinkedWork.h"
#include "shell/launcher/LocalServer.h"
#include "shell/tool/OwnFilesAside.h"
#include "shell/tool/ToolForm.h"

#include <QApplication>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_wake[2] = {-1, -1};

extern "C" void OnTerminate(int)
{
    // Only what a signal handler may do: the work waits for the window thread.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &byte, 1);
    // The write may change errno, which the interrupted code could be about to read.
    errno = saved;
}

void EndOfSession()
{
    LogEntry(QStringLiteral("Fin de session"), QString(),
             QStringLiteral("Signal de fin reçu : les données non enregistrées sont conservées"));
    KeepAtSessionEnd();
    EndInstalledServer();
    EndProcess(0);
}

} // namespace

QStringList KeepAtSessionEnd()
{
    // A window in the list may be closed by what another one does meanwhile: each is checked when its
    // turn comes.
    QList<QPointer<ToolForm>> tools;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* tool = qobject_cast<ToolForm*>(w); tool && tool->IsLoaded())
            tools << tool;
    for (const QPointer<ToolForm>& tool : tools)
        if (tool && tool->IsLoaded())
            tool->KeepForSessionEnd();
    return SettleOwnFilesAtClosing(false);
}

void WatchSessionEnd()
{
    static bool watching = false;
    if (watching)
        return;
    QObject::connect(
        qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager&) { KeepAtSessionEnd(); },
        Qt::DirectConnection);
#ifdef Q_OS_UNIX
    // Non-blocking at both ends: a full pipe cannot stall the handler, and the draining read
    // returns -1 once the pipe is empty. Created before sigaction, so the handler finds a valid
    // descriptor.
    if (::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        LogEntry(QStringLiteral("Fin de session"), QString(),
                 QStringLiteral("Le signal de fin de session ne peut pas être attendu"));
        return;
    }
    auto* notifier = new QSocketNotifier(g_wake[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        // A second SIGTERM cannot start EndOfSession again if events run during the first.
        notifier->setEnabled(false);
        char bytes[16];
        while (::read(g_wake[0], bytes, sizeof bytes) > 0) {
        }
        EndOfSession();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
#endif
    watching = true;
}
