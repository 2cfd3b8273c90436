#include "shell/core/ReadStamp.h"

#include "shell/core/AtomicWrite.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"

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

OtherWritersVersion KeepOtherWritersVersion(const QString& path, const ReadStamp& read)
{
    OtherWritersVersion result;
    QFile file(path);
    if (!file.exists())
        return result;
    // A file that cannot be read now cannot be compared nor kept: it is not written over.
    if (!file.open(QIODevice::ReadOnly)) {
        result.outcome = OtherWritersVersion::NotKept;
        return result;
    }
    const QByteArray now = file.readAll();
    file.close();
    return KeepOtherWritersBytes(path, now, read);
}

OtherWritersVersion KeepOtherWritersBytes(const QString& path, const QByteArray& now, const ReadStamp& read)
{
    OtherWritersVersion result;
    if (ReadStamp::Of(now) == read)
        return result;
    const QFileInfo info(path);
    const QString kept = KeptCopyPath(info.absolutePath() + u'/' + info.completeBaseName() +
                                      QStringLiteral(" autre version.") + info.suffix());
    if (kept.isEmpty() || !WriteFileAtomically(kept, now)) {
        result.outcome = OtherWritersVersion::NotKept;
        return result;
    }
    LogEntry(QStringLiteral("Enregistrement"), QString(),
             path +
                 QStringLiteral(" modifié par un autre programme depuis sa lecture : cette version est "
                                "conservée sous ") +
                 kept);
    result.outcome = OtherWritersVersion::Kept;
    result.keptAs = kept;
    result.kept = ReadStamp::Of(now);
    return result;
}
