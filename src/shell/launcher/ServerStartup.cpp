#include "shell/launcher/ServerStartup.h"

#include "shell/core/Globals.h"
#include "shell/core/PublicAddress.h"
#include "shell/core/Settings.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/launcher/VersionCheck.h"
#include "shell/net/Transfers.h"
#include "shell/tool/ToolForm.h"

#include <QGuiApplication>

bool ServerStartupSteps()
{
    ResetVersionCheck();
    // The server's reply is the caller's public address. It goes into every usage record: a reply
    // that is not one address (an error text offline, an error page, a forged line) leaves it empty.
    G_PublicAddress = AcceptedPublicAddress(HttpGet(ServerRoot() + QStringLiteral("/GetIP.php")));

    // The start-up form may have put the message up already; setting it again would log it twice.
    if (!WaitWindow())
        SetWaitMessage(
            QStringLiteral("Recherche d'une nouvelle version éventuelle\r\nmerci de patienter ..."));
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const bool fetched = AcquireFile(QStringLiteral("VerCheck.key"));
    QGuiApplication::restoreOverrideCursor();
    if (!fetched)
        MsgBoxLogged(
            QStringLiteral("Vous utilisez la version ") + G_Version +
                QStringLiteral(".\nLe logiciel ne peut pas vérifier si une nouvelle version est disponible "
                               "parce que votre PC n'est pas connecté à Internet ou parce qu'un pare-feu en "
                               "bloque l'accès.\n\nIl est de votre intérêt de permettre l'accès à Internet "
                               "afin de disposer des dernières corrections et fonctionnalités.\nVous pouvez "
                               "consulter ce qui a changé sur\n") +
                VersionHistoryUrl(),
            vbInformation, StartupCaption());
    // Gone before any question about a newer version.
    UnloadWait();
    return VerCheck();
}
