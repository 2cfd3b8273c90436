#include "ModalWindow.h"

#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolForm.h"

#include <QEventLoop>

void RunModalWindow(ToolForm& window, const QString& name)
{
    DialogCall call;
    call.kind = DialogKind::Modal;
    call.name = name;
    call.title = window.windowTitle();
    call.window = &window;
    RunDialog(call, [&window]() -> QVariant {
        if (!window.IsLoaded())
            return 0;
        QEventLoop loop;
        // However the window goes (its close box, the error reporter), its unload ends the wait.
        QObject::connect(&window, &ToolForm::Unloaded, &loop, &QEventLoop::quit);
        QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
        return 0;
    });
}
