#include "shell/launcher/ServerStartup.h"

#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/core/PublicAddress.h"
#include "shell/core/Settings.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/launcher/VersionCheck.h"
#include "shell/net/Transfers.h"
#include "shell/tool/ToolForm.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

namespace {

QString AddressUrl()
{
    return ServerRoot() + QStringLiteral("/GetIP.php");
}

// The busy pointer for a wait that lasts long enough to be seen. A fetch that answers at once never
// changes the pointer: changing it loads the desktop's pointer theme, and a pointer that flickers for
// a few milliseconds tells the keeper nothing.
class BusyPointerWhileWaiting {
public:
    BusyPointerWhileWaiting()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QGuiApplication::setOverrideCursor(Qt::BusyCursor);
            set_ = true;
        });
        timer_.start(kNoticeableMs);
    }
    ~BusyPointerWhileWaiting()
    {
        timer_.stop();
        if (set_)
            QGuiApplication::restoreOverrideCursor();
    }
    BusyPointerWhileWaiting(const BusyPointerWhileWaiting&) = delete;
    BusyPointerWhileWaiting& operator=(const BusyPointerWhileWaiting&) = delete;

private:
    static constexpr int kNoticeableMs = 100;
    QTimer timer_;
    bool set_ = false;
};

} // namespace

const QStringList& StartupCatalogues()
{
    static const QStringList names = {QStringLiteral("Tanks.key"), QStringLiteral("Ramps.key"),
                                      QStringLiteral("Pumps.key"), QStringLiteral("LEDs.key"),
                                      QStringLiteral("Labos.key")};
    return names;
}

void BeginStartupTransfers()
{
    QStringList urls = {AddressUrl(), ServerFileUrl(QStringLiteral("VerCheck.key"))};
    for (const QString& name : StartupCatalogues())
        urls << ServerFileUrl(name);
    SendAhead(urls);
}

bool ServerStartupSteps()
{
    ResetVersionCheck();
    // The server's reply is the caller's public address. It goes into every usage record: a reply
    // that is not one address (an error text offline, an error page, a forged line) leaves it empty.
    // Nothing before the launcher needs it, so a slow answer holds nothing up.
    const QString address = AddressUrl();
    SendAhead({address, ServerFileUrl(QStringLiteral("VerCheck.key"))});
    WhenAnswered(address, QCoreApplication::instance(),
                 [address] { G_PublicAddress = AcceptedPublicAddress(HttpGet(address)); });

    // The start-up form may have put the message up already; setting it again would log it twice.
    if (!WaitWindow())
        SetWaitMessage(
            QStringLiteral("Recherche d'une nouvelle version éventuelle\r\nmerci de patienter ..."));
    bool fetched = false;
    {
        const BusyPointerWhileWaiting busy;
        fetched = AcquireFile(QStringLiteral("VerCheck.key"));
    }
    // The keeper has been told already why nothing can be fetched or kept at this start.
    const bool told = ServerWithheld() || !DataFolderWritable();
    if (!fetched && !told)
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
