#include "shell/launcher/Startup.h"

#include "shell/dialogs/FocusKeeper.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/TabChain.h"
#include "shell/launcher/Connexion.h"
#include "shell/launcher/LocalServer.h"
#include "shell/platform/DeferredIcons.h"

#include <QApplication>

int RunPelvarion(QApplication& app)
{
    // The program's menus are in its own windows: no window asks the desktop for a menu bar of its
    // own (a probe over the session bus each time a menu bar is built).
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    UseDeferredIcons();
    TabChain::Install();
    FocusKeeper::Install();
    LoadPictureReadersAhead();
    ReportShellOpenFailures();
    bool goOn = false;
    {
        Connexion form;
        goOn = form.Form_Load();
    }
    const int code = goOn ? app.exec() : 0;
    EndInstalledServer();
    ReleaseInstanceLock();
    return code;
}
