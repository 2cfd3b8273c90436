/*
 * Hands each path to one call of QDir, QFile or QFileInfo and returns its answer, keeping no state
 * between calls.
 */
#include "PathText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace PathText {

QString Clean(const QString& path)
{
    // Each ".." goes with the name before it, links unseen: "/a/link/../b" gives "/a/b" wherever
    // "link" leads.
    return QDir::cleanPath(path);
}

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Empty for a path that ends in a separator.
QString FileName(const QString& path)
{
    // QFileInfo's name and path of a text look at no disk.
    return QFileInfo(path).fileName();
}

QString FolderOf(const QString& path)
{
    return QFileInfo(path).path();
}

QString Absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

QString AbsoluteFolderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

QString BaseName(const QString& path)
{
    // Cut at the last dot only: "a.tar.gz" gives "a.tar", and Suffix gives "gz".
    return QFileInfo(path).completeBaseName();
}

QString RelativeTo(const QString& folder, const QString& path)
{
    // A path outside the folder climbs out of it: "/d/x" from "/d/e" gives "../x".
    return QDir(folder).relativeFilePath(path);
}

QString Suffix(const QString& path)
{
    return QFileInfo(path).suffix();
}

bool IsAbsolute(const QString& path)
{
    return QDir::isAbsolutePath(path);
}

QByteArray Encode(const QString& path)
{
    return QFile::encodeName(path);
}

QString Decode(const QByteArray& native)
{
    return QFile::decodeName(native);
}

} // namespace PathText
