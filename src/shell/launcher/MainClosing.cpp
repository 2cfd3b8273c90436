#include "shell/launcher/Main.h"

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/ServerNames.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/errors/ErrorReport.h"
#include "shell/launcher/UserIdentifier.h"
#include "shell/net/Transfers.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/OwnFilesAside.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"

#include <QApplication>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kLf = QStringLiteral("\n");

// The please-wait message is logged as it is set, so the last words reach the log before the log
// itself is sent.
void PleaseWait(const QString& message)
{
    SetWaitMessage(message);
}

bool StoreForumRefusal(const QString& version)
{
    return SetKeyDataValue(QStringLiteral("LeForumTirvane"), version);
}

QString ForumRefusal()
{
    return GetKeyDataValue(QStringLiteral("LeForumTirvane"));
}

void CloseOpenTools()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const ToolEntry& entry : ToolTable())
        for (QWidget* w : windows)
            if (auto* tool = qobject_cast<ToolForm*>(w);
                tool && tool->FormName() == entry.formName && tool->IsLoaded())
                tool->UnloadForm();
}

void InviteToForum(const QString& caption)
{
    if (ForumRefusal() == G_Version)
        return;
    const QString forum = ForumHome();
    const int answer = MsgBoxEx(
        32, caption,
        QStringLiteral("[B]Merci pour avoir utilisé le logiciel Pelvarion.[/B]") + kLf +
            QStringLiteral("Voulez-vous visiter ") + forum + QStringLiteral(" ?") + kLf + kLf +
            QStringLiteral("Si vous ne voulez plus voir ce message cliquez sur 'Ne plus voir'"),
        QStringLiteral("Le Forum Tirvane"), QStringLiteral("Non, merci"), QStringLiteral("Ne plus voir"));
    if (answer == 1) {
        ShellOpen(forum);
    } else if (answer == 3 && StoreForumRefusal(G_Version)) {
        MsgBoxLogged(
            QStringLiteral("Vous ne verrez plus ce message jusqu'à la prochaine version du logiciel.") + kLf +
                kLf + QStringLiteral("Vous allez être dirigés vers ") + forum,
            64, caption);
        ShellOpen(forum);
    }
}

// Sends the statistics records, deleting each once it is on the server. False after the first failure:
// what is left waits for the next closing. The records are the regular files the program wrote in its
// own "Stats": whatever else stands there, or a "Stats" that is a link (to a folder of the keeper's on
// a synced drive, say), is the keeper's, neither sent nor removed, nor even looked into.
bool SendStatistics(const QString& caption)
{
    // The keeper was told at the start that the server cannot be had: they wait, without a word.
    if (ServerWithheld())
        return false;
    const QString folder = G_DataPath + QStringLiteral("/Stats");
    const QStringList files = OwnRegularFilesIn(folder);
    if (!files.isEmpty())
        PleaseWait(QStringLiteral("Clôture du logiciel,") + kCrLf + QStringLiteral("envoi des") +
                   Str(double(files.size())) + QStringLiteral(" statistiques."));
    for (const QString& name : files) {
        G_ParFile = folder + u'/' + name;
        OwnFile sent;
        if (!UploadOwnFile(G_ParFile, QStringLiteral("Usage/") + name, &sent)) {
            // Gone, or something else put under its name since the listing: nothing of ours to send.
            if (!sent.regular)
                continue;
            MsgBoxLogged(
                QStringLiteral("Impossible d'envoyer les données statistiques : problème de connexion "
                               "Internet") +
                    kLf + G_UploadResult,
                64, caption);
            return false;
        }
        RemoveOwnFile(G_ParFile, sent);
    }
    return true;
}

void SendLog()
{
    G_TimeStamp = ShellNow().toString(QStringLiteral("yyMMddHHmmss"));
    G_ParFile = LogFilePath();
    // Only the journal the program writes goes, and goes from the disk: a link under its name (a sync
    // tool's, a dot-file manager's) names a file of someone else's, which is no usage log to publish.
    OwnFile sent;
    HeldJournalLines held;
    if (UploadOwnFile(G_ParFile, ServerNames::UsageLog(G_TimeStamp, G_UserID), &sent)) {
        // A thread still at work aside may have journaled meanwhile: its lines wait for the next run.
        RemoveSentJournal(G_ParFile, sent);
        return;
    }
    held.Write();
    if (!sent.regular)
        return;
    // The log stays for the next run; the maker hears of the failure, the user is not troubled.
    HttpGet(ServerRoot() + QStringLiteral("/VIZOvevaZer.php?Message=") +
            URLEncode(QStringLiteral("Impossible d'envoyer le log ") + G_ParFile + QStringLiteral(" : ") +
                          G_UploadResult,
                      false) +
            QStringLiteral("&Subject=") +
            URLEncode(QStringLiteral("Erreur upload Log file ") + G_UserID, false));
}

} // namespace

void Main::Form_Unload()
{
    CloseOpenTools();
    // A tool's own file on a share is written beside the windows: the end of the process would cut
    // short a write still under way, so what did not land by the bound is kept and told now.
    SettleOwnFilesAtClosing();
    const QString caption = windowTitle();
    InviteToForum(caption);

    QApplication::setOverrideCursor(Qt::BusyCursor);
    // With the settings unread, the keeper's identifier is not known: what the session would send
    // stays here, as when the server is away, for a session that knows it.
    const bool identified = KeeperIdentified();
    if (!identified)
        LogEntry(QStringLiteral("Réglages"), QString(),
                 QStringLiteral("Identifiant inconnu (réglages illisibles) : statistiques et journal "
                                "gardés pour une prochaine session"));
    // Error reports and captures a failed upload left behind go out with the statistics; when the
    // statistics could not be sent, the server is out of reach and they wait again.
    if (identified && SendStatistics(caption))
        ResendPendingReports();
    PleaseWait(QStringLiteral("Arrêt du logiciel") + kCrLf + QStringLiteral("merci, à bientôt !"));
    if (identified)
        SendLog();
    UnloadWait();
    QApplication::restoreOverrideCursor();
}
