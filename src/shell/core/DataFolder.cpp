/*
 * Tries a folder by creating a file in it; the result reaches the shared flag only through the
 * setter.
 */
#include "shell/core/DataFolder.h"

#include <QTemporaryFile>

namespace {
bool& Writable()
{
    static bool writable = true;
    return writable;
}
} // namespace

bool FolderTakesFiles(const QString& folder)
{
    // Qt fills in the X's with a unique name and deletes the file when probe is destroyed.
    QTemporaryFile probe(folder + QStringLiteral("/.pelvarion-probe-XXXXXX"));
    return probe.open();
}

void SetDataFolderWritable(bool writable)
{
    Writable() = writable;
}

bool DataFolderWritable()
{
    return Writable();
}
