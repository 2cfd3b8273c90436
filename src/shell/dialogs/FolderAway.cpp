#include "shell/dialogs/FolderAway.h"

#include "shell/core/Globals.h"
#include "shell/dialogs/BusyPointer.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/AwayFiles.h"
#include "shell/files/LinkedWork.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

QString UserFilesFolder()
{
    return G_DataPath + QStringLiteral("/MyFiles");
}

bool FolderAnswersBusy(const QString& path)
{
    BusyPointer busy(Qt::BusyCursor);
    return FolderAnswers(path);
}

bool ReadWholeFileBusy(const QString& path, QByteArray& bytes, bool* away, bool* missing)
{
    std::optional<BusyPointer> busy;
    if (LiesAway(path))
        busy.emplace(Qt::BusyCursor);
    return ReadWholeFile(path, bytes, away, missing);
}

QString NotAnsweringText(const QString& named)
{
    return named + QStringLiteral(" ne répond pas : il se trouve sur un disque ou un partage réseau qui n'est "
                                  "pas accessible en ce moment.\n");
}

QString FolderAwayText(const QString& folder)
{
    const QString path = QDir::cleanPath(folder);
    return NotAnsweringText(QStringLiteral("Le dossier ") + QFileInfo(path).fileName() + QStringLiteral(" (") +
                            QDir::toNativeSeparators(path) + u')') +
           QStringLiteral("Rien n'y a été lu ni écrit, et la fenêtre garde ses valeurs. Recommencez quand ce "
                          "dossier sera de nouveau accessible.");
}

bool FolderAnswersOrTell(const QString& folder, const QString& caption)
{
    const bool answers = FolderAnswersBusy(folder);
    if (!answers)
        MsgBoxLogged(FolderAwayText(folder), vbExclamation, caption);
    return answers;
}

bool SavedFilesOrTell(const QString& folder, const QString& caption)
{
    if (!FolderAnswersOrTell(folder, caption))
        return false;
    bool away = false;
    if (FolderHoldsFiles(folder, &away))
        return true;
    MsgBoxLogged(away ? FolderAwayText(folder) : QStringLiteral("Aucun fichier sauvé"),
                 away ? vbExclamation : vbInformation, caption);
    return false;
}

bool ToldShareAway(const QString& folder, const QString& caption, bool away)
{
    if (!away && !LastWriteMetShareAway())
        return false;
    MsgBoxLogged(FolderAwayText(folder), vbExclamation, caption);
    return true;
}

QString ToolFileAwayText(const QString& path)
{
    const QString file = QDir::cleanPath(path);
    return NotAnsweringText(QStringLiteral("Le fichier ") + QFileInfo(file).fileName() + QStringLiteral(" (") +
                            QDir::toNativeSeparators(file) + u')') +
           QStringLiteral("La fenêtre s'ouvre avec ses valeurs de départ ; ce fichier n'est ni lu ni modifié. "
                          "Rouvrez la fenêtre quand il sera de nouveau accessible.");
}
