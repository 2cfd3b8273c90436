#include "shell/launcher/Startup.h"

#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/ShareWait.h"
#include "shell/keyboard/Keyboard.h"
#include "shell/launcher/Connexion.h"
#include "shell/launcher/LocalServer.h"
#include "shell/launcher/SessionEnd.h"
#include "shell/platform/DeferredIcons.h"

#include <QApplication>

int RunPelvarion(QApplication& app)
{
    // The program's menus are in its own windows: no window asks the desktop for a menu bar of its
    // own (a probe over the session bus each time a menu bar is built).
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    UseDeferredIcons();
    // Where the keyboard goes and what a key does, in every window the program shows from now on.
    Keyboard::Install();
    // A wait on a share that lasts says so, and may be stopped.
    InstallShareWait();
    LoadPictureReadersAhead();
    ReportShellOpenFailures();
    // From the first window on, the session's end keeps what is not saved before the program ends.
    WatchSessionEnd();
    bool goOn = false;
    {
        Connexion form;
        goOn = form.Form_Load();
    }
    const int code = goOn ? app.exec() : 0;
    // Ended without the launcher's closing (the session's end): what the open tools hold unsaved, and
    // the tools' own files handed aside, are kept all the same, while the data folder is still the
    // program's, without a box nobody would answer; the next start names them.
    KeepAtSessionEnd();
    EndInstalledServer();
    ReleaseInstanceLock();
    return code;
}
