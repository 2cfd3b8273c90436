#pragma once

// Fetches the server's light-distribution models into a folder beside "Templates" and puts the whole
// set in place only once every file of the listing has arrived intact: a failure anywhere leaves the
// local models as they were.

#include <QString>
#include <functional>

struct TemplateFetch {
    enum Outcome { Installed, DownloadFailed, FolderFailed };
    Outcome outcome = DownloadFailed;
    int files = 0;  // files put in place
    QString last;   // "sub-folder/file" of the last file fetched
    QString error;  // "Erreur <number> (<description>) de <source> ligne <n>"
    QString folder; // the folder that could not be made or replaced (FolderFailed)
};

// `showing` is told each "sub-folder/file" before it is fetched, and may let the windows repaint.
TemplateFetch FetchTemplates(const QString& dataPath, const QString& serverRoot,
                             const std::function<void(const QString&)>& showing);
