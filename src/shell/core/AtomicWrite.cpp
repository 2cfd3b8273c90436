#include "AtomicWrite.h"

#include "Log.h"
#include "ReadStamp.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>
#include <optional>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

constexpr int kSuffixLength = 6;

std::function<bool(WriteStep)>& StepHook()
{
    static std::function<bool(WriteStep)> hook;
    return hook;
}

bool Reached(WriteStep step)
{
    return !StepHook() || StepHook()(step);
}

enum class Shape { Lower, Upper, Capitalised, Mixed };

// The six letters a temporary name ends with, or nullopt when the suffix is not six ASCII letters.
std::optional<Shape> SuffixShape(const QString& suffix)
{
    if (suffix.size() != kSuffixLength)
        return std::nullopt;
    int upper = 0;
    for (const QChar c : suffix) {
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            ++upper;
        else if (!(c.unicode() >= 'a' && c.unicode() <= 'z'))
            return std::nullopt;
    }
    if (upper == 0)
        return Shape::Lower;
    if (upper == kSuffixLength)
        return Shape::Upper;
    if (upper == 1 && suffix[0].isUpper())
        return Shape::Capitalised;
    return Shape::Mixed;
}

QString RandomSuffix()
{
    // Mixed case always, so that the name can never be taken for a word a keeper gave a copy.
    for (;;) {
        QString s;
        for (int k = 0; k < kSuffixLength; ++k) {
            const quint32 v = QRandomGenerator::global()->bounded(52u);
            s += QChar(v < 26 ? u'A' + char16_t(v) : u'a' + char16_t(v - 26));
        }
        if (SuffixShape(s) == Shape::Mixed)
            return s;
    }
}

QString NativePathOf(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool RenameOver(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(NativePathOf(from).toStdU16String()),
                            std::filesystem::path(NativePathOf(to).toStdU16String()), ec);
    return !ec;
}

} // namespace

bool IsWriteLeftoverName(const QString& fileName, const QString& targetName)
{
    if (targetName.isEmpty() || fileName.size() != targetName.size() + 1 + kSuffixLength ||
        !fileName.startsWith(targetName) || fileName[targetName.size()] != u'.')
        return false;
    return SuffixShape(fileName.right(kSuffixLength)) == Shape::Mixed;
}

QStringList RemoveWriteLeftovers(const QString& path)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    QStringList removed;
    const QDir folder = target.absoluteDir();
    const QStringList candidates =
        folder.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& candidate : candidates) {
        if (!IsWriteLeftoverName(candidate, name))
            continue;
        if (QFile::remove(folder.filePath(candidate)))
            removed << candidate;
    }
    if (!removed.isEmpty())
        LogEntry(QStringLiteral("Enregistrement"), QString(),
                 QStringLiteral("Copie(s) laissée(s) par un enregistrement interrompu de ") + path +
                     QStringLiteral(" supprimée(s) : ") + removed.join(QStringLiteral(", ")));
    return removed;
}

QStringList RemoveWriteLeftoversUnder(const QString& folder, int depth)
{
    QStringList removed;
    const QDir dir(folder);
    if (!dir.exists())
        return removed;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& file : files) {
        if (file.size() <= kSuffixLength + 1 || file[file.size() - kSuffixLength - 1] != u'.')
            continue;
        const QString target = file.left(file.size() - kSuffixLength - 1);
        // Only beside the file it was written for, or for a kept copy (only ever written new, so
        // its writer's temporary stands alone): a lone name of this shape may be anything else.
        if ((!files.contains(target) && !IsKeptCopyName(target)) || !IsWriteLeftoverName(file, target))
            continue;
        if (QFile::remove(dir.filePath(file)))
            removed << dir.filePath(file);
    }
    if (!removed.isEmpty())
        LogEntry(QStringLiteral("Démarrage"), QString(),
                 QStringLiteral("Copie(s) laissée(s) par un enregistrement interrompu supprimée(s) : ") +
                     removed.join(QStringLiteral(", ")));
    if (depth > 0)
        for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
            removed << RemoveWriteLeftoversUnder(dir.filePath(sub), depth - 1);
    return removed;
}

namespace {

bool WriteThroughTemporary(const QString& path, const QByteArray& bytes,
                           const std::function<bool()>& beforeCommit, bool syncFirst)
{
    const QFileInfo target(path);
    QFile temp;
    bool created = false;
    for (int attempt = 0; attempt < 16 && !created; ++attempt) {
        temp.setFileName(target.absoluteFilePath() + u'.' + RandomSuffix());
        created = temp.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!created)
        return false;
    auto cancel = [&temp] {
        temp.close();
        temp.remove();
        return false;
    };
    if (!Reached(WriteStep::Created))
        return false;
    if (temp.write(bytes) != bytes.size())
        return cancel();
    if (!Reached(WriteStep::Written))
        return false;
    if (!temp.flush())
        return cancel();
#ifdef Q_OS_UNIX
    // On disk before the rename: after a power cut the name points at whole content.
    if (syncFirst)
        ::fsync(temp.handle());
#endif
    temp.close();
    if (target.exists())
        temp.setPermissions(QFile::permissions(path));
    if (!Reached(WriteStep::Synced))
        return false;
    if (beforeCommit && !beforeCommit())
        return cancel();
    if (!RenameOver(temp.fileName(), target.absoluteFilePath()))
        return cancel();
    if (!Reached(WriteStep::Renamed))
        return true;
    RemoveWriteLeftovers(path);
    return true;
}

} // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes,
                         const std::function<bool()>& beforeCommit)
{
    return WriteThroughTemporary(path, bytes, beforeCommit, true);
}

bool WriteRefetchableFileAtomically(const QString& path, const QByteArray& bytes)
{
    return WriteThroughTemporary(path, bytes, {}, false);
}

void SetWriteStepHookForTests(std::function<bool(WriteStep)> hook)
{
    StepHook() = std::move(hook);
}
