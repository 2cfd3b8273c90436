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

QVariant RunDialog(DialogCall& call, const std::function<QVariant()>& real)
{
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
