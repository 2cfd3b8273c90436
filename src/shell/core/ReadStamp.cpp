/*
 * Reduces a file's bytes to a SHA-256 digest so two readings can be compared, and builds the name
 * for another writer's version.
 */
#include "shell/core/ReadStamp.h"

#include "shell/files/AtomicWrite.h"
#include "shell/files/Door.h"
#include "shell/files/PathText.h"

#include <QCryptographicHash>

ReadStamp ReadStamp::Of(const QByteArray& bytes)
{
    return {true, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

ReadStamp ReadStamp::OfFile(const QString& path)
{
    // An empty file that reads still has existed set, so it never equals Absent.
    QByteArray bytes;
    return Files::Read(path, bytes).Done() ? Of(bytes) : Absent();
}

QString OtherVersionBase(const QString& path)
{
    return PathText::AbsoluteFolderOf(path) + u'/' + PathText::BaseName(path) +
           QStringLiteral(" autre version.") + PathText::Suffix(path);
}

QString OtherVersionPath(const QString& path)
{
    return KeptCopyPath(OtherVersionBase(path));
}
