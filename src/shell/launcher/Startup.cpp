#include "shell/launcher/Startup.h"

#include "shell/dialogs/MsgBox.h"
#include "shell/launcher/Connexion.h"

#include <QApplication>

int RunPelvarion(QApplication& app)
{
    ReportShellOpenFailures();
    bool goOn = false;
    {
        Connexion form;
        goOn = form.Form_Load();
    }
    const int code = goOn ? app.exec() : 0;
    ReleaseInstanceLock();
    return code;
}
