/*
 * Decides at start-up whether the running version may go on, by comparing it with the version text
 * read from a local key file. VerCheck does the reading, the comparison and the messages, and its
 * result tells the caller whether to continue. A file-local beta mark links it to StartupCaption,
 * which shows the mark until ResetVersionCheck clears it. The check fails open: an unreadable
 * file, an unusable version or a RunError lets the program continue.
 */
#include "shell/launcher/VersionCheck.h"

#include "shell/core/Globals.h"
#include "shell/core/RunError.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/core/VersionFile.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/errors/ErrorReport.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolForm.h"

#include <QApplication>
#include <QWidget>

namespace {

// Set only by VerCheck and cleared only by ResetVersionCheck; a second check does not clear it by
// itself.
bool g_beta = false;

// User input stays queued meanwhile, so no click or key is handled in the middle of the check.
void RedrawStartup()
{
    // The start-up form is never shown; letting pending paint events through keeps any window that is
    // (the please-wait window) drawn while we read.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// Built anew on each call, so a caption taken before VerCheck has run lacks the mark and must be
// asked for again.
QString StartupCaption()
{
    return QStringLiteral("Pelvarion ") + G_Version + (g_beta ? QStringLiteral(" Beta") : QString());
}

QString VersionHistoryUrl()
{
    return ServerRoot() + QStringLiteral("/Dudidure/PLVN/REROVudirodo.php");
}

// Only the mark is cleared: G_LatestVersion and G_ModelsVersion keep what the last check stored.
void ResetVersionCheck()
{
    g_beta = false;
}

bool VerCheck()
{
    try {
        RedrawStartup();
        const QString path = G_DataPath + QStringLiteral("/VerCheck.key");
        QByteArray bytes;
        if (!Files::Read(path, bytes).Done())
            return true;
        const VersionFile published = ReadVersionFile(bytes);
        // Without two real versions there is nothing to compare; a damaged text must never end the program.
        if (published.latest.isEmpty() || !IsSixDigits(G_Version))
            return true;
        // Stored before the comparison, so it is also set when the running version is equal or
        // newer.
        G_LatestVersion = published.latest;
        // A file without a models version leaves the earlier value in place.
        if (!published.models.isEmpty())
            G_ModelsVersion = published.models;

        // This compares text, which orders like numbers only because both sides have six digits:
        // with 120300 published, a running 120400 is marked beta, while 120200 goes on to the
        // update message.
        if (G_LatestVersion < G_Version) {
            g_beta = true;
            return true;
        }
        if (G_LatestVersion == G_Version)
            return true;

        const QString title = StartupCaption();
        const QString versionText = QStringLiteral("Vous utilisez la version ") + G_Version +
                                    QStringLiteral("\nune version plus récente ") + G_LatestVersion +
                                    QStringLiteral(" est disponible.");
        const QString folder = PathText::Native(ProgramFolder());
        // The patterns use backslashes, hence the native form above. D:\Temp\App matches the
        // second one and gets the message without a choice; D:\Apps\App matches none and gets the
        // question.
        if (folder.contains(QStringLiteral("\\Desktop\\")) || folder.contains(QStringLiteral(":\\Temp")) ||
            folder.contains(QStringLiteral(":\\Users\\"))) {
            MsgBoxLogged(
                versionText +
                    QStringLiteral("\nLe logiciel ne peut pas se mettre à jour automatiquement dans le "
                                   "répertoire ") +
                    folder +
                    QStringLiteral(" qui est réservé par Windows.\n\nLe logiciel va se terminer afin de "
                                   "vous permettre de télécharger manuellement la dernière version à partir "
                                   "de la page qui va s'ouvrir.\nAfin de conserver vos données veillez à "
                                   "copier le fichier téléchargé dans le même répertoire que votre version "
                                   "actuelle."),
                vbExclamation, title);
        } else {
            // Both answers lead to the version page: the program never downloads and runs an
            // installer with administrator rights by itself.
            const int answer = MsgBoxEx(
                vbQuestion, title,
                versionText +
                    QStringLiteral(
                        "\n\nVoulez-vous que le logiciel essaye se mettre à jour automatiquement "
                        "?\n\nSinon vous pourrez le télécharger manuellement à partir de la page web "
                        "qui va s'ouvrir."),
                QStringLiteral("MàJ automatique"), QStringLiteral("MàJ manuelle"));
            // Asked for, the automatic update would otherwise look like it had been done.
            if (answer == 1)
                MsgBoxLogged(QStringLiteral("Le logiciel ne peut pas se mettre à jour lui-même.\nLa page des "
                                            "versions va s'ouvrir : téléchargez-y la nouvelle version puis "
                                            "installez-la vous-même."),
                             vbInformation, title);
        }
        ShellOpen(VersionHistoryUrl());
        return false;
    } catch (const RunError& e) {
        // Only RunError is caught here; it is reported and the start goes on.
        ReportError(nullptr, QStringLiteral("VerCheck dans Connexion"), e.number, e.description, e.line);
        return true;
    }
}
