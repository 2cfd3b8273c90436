/*
 * Looks at folders and files that may lie on a share before the program uses them, and tells the
 * keeper in French when one can't be reached. The text builders only return a message. The
 * functions ending in OrTell show the box themselves, so a caller given false stops without adding
 * a message of its own. They look for a link that leads nowhere before asking whether the folder
 * answers, since the two cases get different texts.
 */
#include "shell/dialogs/FolderAway.h"

#include "shell/core/Globals.h"
#include "shell/dialogs/BusyPointer.h"
#include "shell/dialogs/FolderWait.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/Door.h"
#include "shell/files/LinkedWork.h"
#include "shell/files/PathText.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

QString UserFilesFolder()
{
    // Built anew at each call, so it follows G_DataPath if that changes.
    return G_DataPath + QStringLiteral("/MyFiles");
}

bool FolderAnswersBusy(const QString& path)
{
    BusyPointer busy(Qt::BusyCursor);
    return FolderAnswers(path);
}

FileOutcome ReadBusy(const QString& path, QByteArray& bytes)
{
    // Declared outside the `if` so that, once made, it lives until the read has returned; for a
    // file that doesn't lie away it stays empty and the pointer is left alone.
    std::optional<BusyPointer> busy;
    if (Files::LiesAway(path))
        busy.emplace(Qt::BusyCursor);
    return Files::Read(path, bytes);
}

QString NotAnsweringText(const QString& named, bool helperStopped)
{
    // Both texts end with a line break, so callers append their advice directly, as FolderAwayText
    // does.
    if (helperStopped)
        return named + QStringLiteral(" n'a pas pu être lu : le programme auxiliaire qui le lisait s'est "
                                      "arrêté avant d'avoir fini (ce n'est pas le disque ni le partage "
                                      "qui a manqué de répondre).\n");
    return named + QStringLiteral(" ne répond pas : il se trouve sur un disque ou un partage réseau qui n'est "
                                  "pas accessible en ce moment.\n");
}

QString FolderAwayText(const QString& folder)
{
    // A folder may come with a closing slash ("…/MyFiles/"), so the name and the path shown are
    // both taken from the cleaned form.
    const QString path = PathText::Clean(folder);
    return NotAnsweringText(QStringLiteral("Le dossier ") + PathText::FileName(path) + QStringLiteral(" (") +
                            PathText::Native(path) + u')') +
           QStringLiteral("Rien n'y a été lu ni écrit, et la fenêtre garde ses valeurs. Recommencez quand ce "
                          "dossier sera de nouveau accessible.");
}

QString FolderNowhereText(const QString& folder, const LinkEnd& end)
{
    const QString path = PathText::Clean(folder);
    return LinkLeadsNowhereText(QStringLiteral("Le dossier ") + PathText::FileName(path) +
                                    QStringLiteral(" (") + PathText::Native(path) + u')',
                                end) +
           QStringLiteral("\nRien n'y a été lu ni écrit, et la fenêtre garde ses valeurs.");
}

bool FolderAnswersOrTell(const QString& folder, const QString& caption)
{
    // Made through a link whose other side is not there, the folder would land under a NAS's empty
    // mount point, hidden once it is back: nothing is made there, and the keeper hears where it leads.
    if (const LinkEnd end = Files::LinkLeadsNowhere(folder); !end.isEmpty()) {
        MsgBoxLogged(FolderNowhereText(folder, end), vbExclamation, caption);
        return false;
    }
    // The busy pointer's object is gone once this returns, before a box can open.
    const bool answers = FolderAnswersBusy(folder);
    if (!answers)
        MsgBoxLogged(FolderAwayText(folder), vbExclamation, caption);
    return answers;
}

bool FolderAnswersNowOrTell(const QString& folder, const QString& caption, QWidget* owner)
{
    if (!Files::LiesAway(folder))
        return FolderAnswersOrTell(folder, caption);
    // This branch doesn't pass through FolderAnswersOrTell, so it needs its own link check, made
    // before the wait starts.
    if (const LinkEnd end = Files::LinkLeadsNowhere(folder); !end.isEmpty()) {
        MsgBoxLogged(FolderNowhereText(folder, end), vbExclamation, caption);
        return false;
    }
    const QString path = PathText::Clean(folder);
    const QString named = QStringLiteral("Le dossier ") + PathText::FileName(path) + QStringLiteral(" (") +
                          PathText::Native(path) + u')';
    if (WaitForFolder(folder, named, QStringLiteral("La fenêtre d'enregistrement s'ouvre dès qu'il répond."),
                      caption, owner))
        return true;
    MsgBoxLogged(FolderAwayText(folder), vbExclamation, caption);
    return false;
}

bool SavedFilesOrTell(const QString& folder, const QString& caption)
{
    if (!FolderAnswersOrTell(folder, caption))
        return false;
    bool holds = false;
    // The share can stop answering between the look above and this listing, hence the second test
    // for it below.
    const FileOutcome listed = Files::HoldsFiles(folder, holds);
    if (listed.Done() && holds)
        return true;
    const bool away = listed.Away();
    MsgBoxLogged(away ? FolderAwayText(folder) : QStringLiteral("Aucun fichier sauvé"),
                 away ? vbExclamation : vbInformation, caption);
    return false;
}

// True means a box was shown, not that all is well: TellNotSaved passes `away` as false and gives
// its general message only when this returns false.
bool ToldShareAway(const QString& folder, const QString& caption, bool away)
{
    if (!away) {
        // A link on the way that lost its other side since the folder was looked at.
        const LinkEnd end = Files::LinkLeadsNowhere(folder);
        if (end.isEmpty())
            return false;
        MsgBoxLogged(FolderNowhereText(folder, end), vbExclamation, caption);
        return true;
    }
    MsgBoxLogged(FolderAwayText(folder), vbExclamation, caption);
    return true;
}

QString ToolFileAwayText(const QString& path, bool helperStopped)
{
    const QString file = PathText::Clean(path);
    // `helperStopped` picks both the cause and the advice: reopen at once after a stopped helper,
    // otherwise wait until the file can be reached.
    return NotAnsweringText(QStringLiteral("Le fichier ") + PathText::FileName(file) + QStringLiteral(" (") +
                                PathText::Native(file) + u')',
                            helperStopped) +
           QStringLiteral("La fenêtre s'ouvre avec ses valeurs de départ ; ce fichier n'est ni lu ni modifié. ") +
           (helperStopped ? QStringLiteral("Rouvrez la fenêtre pour le lire.")
                          : QStringLiteral("Rouvrez la fenêtre quand il sera de nouveau accessible."));
}
