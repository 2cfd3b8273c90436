#include "shell/core/ReadStamp.h"

#include "shell/files/AtomicWrite.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

ReadStamp ReadStamp::Of(const QByteArray& bytes)
{
    return {true, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

ReadStamp ReadStamp::OfFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? Of(file.readAll()) : Absent();
}

QString OtherVersionBase(const QString& path)
{
    const QFileInfo info(path);
    return info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(" autre version.") + info.suffix();
}

QString OtherVersionPath(const QString& path)
{
    return KeptCopyPath(OtherVersionBase(path));
}
