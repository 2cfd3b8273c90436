/*
 * Each dialog, and each target meant for the desktop, passes through RunDialog, which consults the
 * gate, then the interceptor, and runs the real action only when neither takes the call. ShellOpen
 * wraps OpenWithDesktop in such a call. On Linux that starts a watched process and returns without
 * waiting, so a failure surfaces later, from the event loop, through the installed report. The
 * interceptor, gate, report and patience are shared by the whole process, and each is read at the
 * moment it is needed.
 */
#include "shell/platform/DialogHost.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <cstdio>

namespace {
DialogInterceptor& Interceptor()
{
    static DialogInterceptor interceptor;
    return interceptor;
}

DialogGate& Gate()
{
    static DialogGate gate;
    return gate;
}

// Read when an opener ends, not when it starts, so a change also applies to openers already
// running.
int g_patienceMs = 10000;

ShellOpenReport& Report()
{
    static ShellOpenReport report;
    return report;
}

// Tells of a target the desktop could not open, from the event loop: the menu or button that asked
// for it has returned by then, as it does when the page opens.
void ReportFailure(const QString& target)
{
    // The text is built and the report looked up inside the queued call, so a report installed in
    // the meantime is the one used.
    QTimer::singleShot(0, [target] {
        const QString text = ShellOpenFailureText(target);
        if (Report()) {
            Report()(text);
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(text));
            std::fflush(stderr);
        }
    });
}

QUrl TargetUrl(const QString& target)
{
    // An existing path must not be parsed as an address: in "/tmp/a#1" the "#1" would become a
    // fragment instead of part of the name.
    if (PathText::IsAbsolute(target) && Files::Exists(target))
        return QUrl::fromLocalFile(PathText::Clean(target));
    return QUrl(target);
}

bool OpenWithDesktop(const QString& target)
{
    const QUrl url = TargetUrl(target);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // QDesktopServices starts xdg-open detached and answers true whatever it then finds: a desktop
    // with no browser or file manager would fail in silence. Run it here and hear how it ends.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        ReportFailure(target);
        return false;
    }
    // Not parented: a browser xdg-open waits for must not be killed when the program closes.
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer since;
    since.start();
    // The handler copies the timer, which must therefore be started before this. With 10000 ms of
    // patience, exit code 3 after 200 ms is reported, after 12000 ms it is not.
    QObject::connect(process, &QProcess::finished, process,
                     [process, target, since](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) && since.elapsed() < g_patienceMs)
                             ReportFailure(target);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, target](QProcess::ProcessError error) {
                         // Only a failed start comes without a finished signal, so it is reported
                         // and cleaned up here. A crash also raises finished, and handling it here
                         // too would report it twice.
                         if (error != QProcess::FailedToStart)
                             return;
                         ReportFailure(target);
                         process->deleteLater();
                     });
    process->start(opener, {QString::fromUtf8(url.toEncoded())});
    // The object is still valid even if the error handler has run, because deleteLater waits for
    // the event loop. True means only that no start failure is known yet.
    return process->error() != QProcess::FailedToStart;
#else
    const bool opened = QDesktopServices::openUrl(url);
    if (!opened)
        ReportFailure(target);
    return opened;
#endif
}
} // namespace

DialogInterceptor SetDialogInterceptor(DialogInterceptor interceptor)
{
    DialogInterceptor previous = std::move(Interceptor());
    Interceptor() = std::move(interceptor);
    return previous;
}

bool DialogsIntercepted()
{
    return static_cast<bool>(Interceptor());
}

void SetDialogGate(DialogGate gate)
{
    Gate() = std::move(gate);
}

int ClosedMessageBoxAnswer(int style)
{
    // The numbers of OK, Cancel and No: an OK-only box closes with OK, a Yes/No one with No.
    switch (style & 7) {
    case 0: return 1;
    case 4: return 7;
    default: return 2;
    }
}

QVariant QuietAnswer(const DialogCall& call)
{
    switch (call.kind) {
    case DialogKind::MessageBox: return ClosedMessageBoxAnswer(call.style);
    case DialogKind::OpenFile:
    case DialogKind::SaveFile: return QString();
    case DialogKind::Printer: return false;
    case DialogKind::OpenUrl: return true;
    default: return 0;
    }
}

QVariant RunDialog(DialogCall& call, const std::function<QVariant()>& real)
{
    call.deferred = false;
    // The gate comes before the interceptor, so a held-back dialog never reaches it. The flag is
    // cleared first because a caller may reuse the same call.
    if (call.kind != DialogKind::OpenUrl && Gate() && Gate()(call)) {
        call.deferred = true;
        return QuietAnswer(call);
    }
    if (Interceptor()) {
        call.real = real;
        return Interceptor()(call);
    }
    return real();
}

bool ShellOpen(const QString& target)
{
    DialogCall call;
    call.kind = DialogKind::OpenUrl;
    call.text = target;
    // The target is captured by value, since an interceptor may keep `call.real` after this
    // function has returned.
    return RunDialog(call, [target]() -> QVariant { return OpenWithDesktop(target); }).toBool();
}

QString ShellOpenFailureText(const QString& target)
{
    if (target.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) {
        const QUrl url(target);
        QString text =
            QStringLiteral("Impossible d'ouvrir un message dans un logiciel de courrier électronique."
                           "\n\nÉcrivez à la main à : ") +
            url.path(QUrl::FullyDecoded);
        // "mailto:x?subject=Bonjour" yields "x", then a line "Objet : Bonjour"; other fields and
        // an empty subject are left out.
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            if (key.compare(QStringLiteral("subject"), Qt::CaseInsensitive) == 0 && !value.isEmpty())
                text += QStringLiteral("\nObjet : ") + value;
        return text;
    }
    const QUrl url(target);
    const bool local = PathText::IsAbsolute(target) || url.isLocalFile();
    if (local) {
        const QString path =
            PathText::Native(PathText::Clean(url.isLocalFile() ? url.toLocalFile() : target));
        PathFacts facts;
        // The file wording needs a completed look that finds a file; a missing path or a failed
        // look falls through to the folder wording.
        if (Files::Look(path, facts).Done() && facts.exists && facts.kind == EntryKind::File)
            return QStringLiteral("Impossible d'ouvrir le fichier ") + PathText::FileName(path) +
                   QStringLiteral(".\n\nOuvrez-le à la main : ") + path;
        return QStringLiteral("Impossible d'ouvrir le dossier dans un gestionnaire de fichiers."
                              "\n\nOuvrez-le à la main : ") +
               path;
    }
    return QStringLiteral("Impossible d'ouvrir la page dans un navigateur.\n\nOuvrez-la à la main : ") +
           target;
}

void SetShellOpenPatience(int milliseconds)
{
    // Zero or a negative value restores the default.
    g_patienceMs = milliseconds > 0 ? milliseconds : 10000;
}

void SetShellOpenReport(ShellOpenReport report)
{
    Report() = std::move(report);
}
