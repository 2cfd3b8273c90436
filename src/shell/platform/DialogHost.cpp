#include "shell/platform/DialogHost.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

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

QVariant RunDialog(DialogCall& call, const std::function<QVariant()>& real)
{
    call.deferred = false;
    if (call.kind != DialogKind::OpenUrl && Gate() && Gate()(call)) {
        call.deferred = true;
        switch (call.kind) {
        case DialogKind::MessageBox: return ClosedMessageBoxAnswer(call.style);
        case DialogKind::OpenFile:
        case DialogKind::SaveFile: return QString();
        case DialogKind::Printer: return false;
        default: return 0;
        }
    }
    if (Interceptor())
        return Interceptor()(call);
    return real();
}

bool ShellOpen(const QString& target)
{
    DialogCall call;
    call.kind = DialogKind::OpenUrl;
    call.text = target;
    return RunDialog(call, [&]() -> QVariant {
               QUrl url;
               if (QFileInfo(target).isAbsolute() && QFileInfo::exists(target))
                   url = QUrl::fromLocalFile(QDir::cleanPath(target));
               else
                   url = QUrl(target);
               return QDesktopServices::openUrl(url);
           })
        .toBool();
}
