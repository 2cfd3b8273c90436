#include "shell/core/ReadStamp.h"

#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

ReadStamp ReadStamp::Of(const QByteArray& bytes)
{
    return {true, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)};
}

ReadStamp ReadStamp::OfFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? Of(file.readAll()) : Absent();
}

QString KeptCopyPath(const QString& basePath)
{
    const QFileInfo info(basePath);
    const QString stem = info.absolutePath() + u'/' + info.completeBaseName() + u' ' +
                         ShellNow().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QString path = stem + suffix;
    // Two copies kept within one second each keep their own name.
    for (int n = 2; QFileInfo::exists(path) && n < 10000; ++n)
        path = stem + u'-' + QString::number(n) + suffix;
    return QFileInfo::exists(path) ? QString() : path;
}

bool IsKeptCopyName(const QString& fileName)
{
    static const QRegularExpression shape(QStringLiteral("^.+ [0-9]{8}-[0-9]{6}(-[0-9]+)?(\\.[^.]+)?$"));
    return shape.match(fileName).hasMatch();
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
