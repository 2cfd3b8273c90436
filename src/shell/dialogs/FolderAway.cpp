#include "shell/dialogs/FolderAway.h"

#include "shell/core/Globals.h"
#include "shell/core/LinkedWork.h"
#include "shell/dialogs/BusyPointer.h"
#include "shell/dialogs/MsgBox.h"

#include <QDir>
#include <QFileInfo>

QString UserFilesFolder()
{
    return G_DataPath + QStringLiteral("/MyFiles");
}

QString FolderAwayText(const QString& folder)
{
    const QString path = QDir::cleanPath(folder);
    return QStringLiteral("Le dossier ") + QFileInfo(path).fileName() + QStringLiteral(" (") +
           QDir::toNativeSeparators(path) +
           QStringLiteral(") ne répond pas : il se trouve sur un disque ou un partage réseau qui n'est pas "
                          "accessible en ce moment.\nRien n'y a été lu ni écrit, et la fenêtre garde ses "
                          "valeurs. Recommencez quand ce dossier sera de nouveau accessible.");
}

bool FolderAnswersOrTell(const QString& folder, const QString& caption)
{
    bool answers = false;
    {
        BusyPointer busy(Qt::BusyCursor);
        answers = FolderAnswers(folder);
    }
    if (!answers)
        MsgBoxLogged(FolderAwayText(folder), vbExclamation, caption);
    return answers;
}

QString ToolFileAwayText(const QString& path)
{
    const QString file = QDir::cleanPath(path);
    return QStringLiteral("Le fichier ") + QFileInfo(file).fileName() + QStringLiteral(" (") +
           QDir::toNativeSeparators(file) +
           QStringLiteral(") ne répond pas : il se trouve sur un disque ou un partage réseau qui n'est pas "
                          "accessible en ce moment.\nLa fenêtre s'ouvre avec ses valeurs de départ ; ce "
                          "fichier n'est ni lu ni modifié. Rouvrez la fenêtre quand il sera de nouveau "
                          "accessible.");
}
