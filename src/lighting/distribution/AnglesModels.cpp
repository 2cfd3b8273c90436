// The light-distribution models of commercial luminaires: fetched from the server when it publishes
// a new set, or when a requested model is missing and the user asks for them.

#include "Angles.h"
#include "TemplateDownload.h"

#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Settings.h"
#include "shell/core/VersionFile.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>

void Angles::CheckModelsVersion()
{
    // Only a version the server really published can tell that the local set is out of date: without
    // one, every opening of the window would download the whole set again.
    if (IsSixDigits(G_ModelsVersion) && GetKeyDataValue(QStringLiteral("Templates")) != G_ModelsVersion)
        DownloadTemplates();
}

void Angles::DownloadTemplates()
{
    // A data folder that takes no file was told once at the start: a download there could keep
    // nothing, and is not tried (nor its failure told again).
    if (!DataFolderWritable())
        return;
    SetWaitMessage(QStringLiteral("Téléchargement des modèles\r\nmerci de patienter ..."));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString before = Ident->text();
    const TemplateFetch fetch = FetchTemplates(G_DataPath, ServerRoot(), [this](const QString& name) {
        Ident->setText(name);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QGuiApplication::restoreOverrideCursor();
    UnloadWait();

    switch (fetch.outcome) {
    case TemplateFetch::Installed:
        // The version is recorded only for a complete set, and only when the server named one.
        if (IsSixDigits(G_ModelsVersion))
            SetKeyDataValue(QStringLiteral("Templates"), G_ModelsVersion);
        LogEntry(QStringLiteral("Téléchargement des modèles"), G_ModelsVersion,
                 QString::number(fetch.files) + QStringLiteral(" fichiers"));
        break;
    case TemplateFetch::DownloadFailed:
        Ident->setText(before);
        MsgBoxEx(vbExclamation, Caption(),
                 QStringLiteral("Impossible de télécharger les modèles.") + u'\n' + fetch.error +
                     QStringLiteral("[B]Les modèles déjà présents sont conservés.[/B]"),
                 QStringLiteral("OK"));
        break;
    case TemplateFetch::FolderFailed:
        Ident->setText(before);
        MsgBoxEx(vbExclamation, Caption(),
                 QStringLiteral("Impossible de créer le répertoire des modèles.") + u'\n' + fetch.error +
                     QStringLiteral("[B]Essayez de supprimer le répertoire ") + fetch.folder +
                     QStringLiteral("[/B]"),
                 QStringLiteral("OK"));
        break;
    }
}
