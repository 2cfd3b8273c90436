#include "KeptReasons.h"

#include "shell/core/TextCodec.h"
#include "shell/files/AtomicWrite.h"
#include "shell/files/Door.h"
#include "shell/files/LinkedWork.h"

#include <QList>
#include <QStringList>
#include <utility>

namespace {

// Whether a file of the data folder stands there, looked at without following a link: a link under a
// kept name may lead into a share that does not answer.
bool Stands(const QString& path)
{
    return StandsAsLink(path) || Files::Exists(path);
}

QString ReasonNote(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/.pelvarion-log-book-raisons");
}

// The note's lines, name and reason, in the order written; never through a link.
QList<std::pair<QString, QString>> ReadReasons(const QString& dataFolder)
{
    QList<std::pair<QString, QString>> reasons;
    QByteArray note;
    if (!ReadOwnRegularFile(ReasonNote(dataFolder), note))
        return reasons;
    for (const QString& line : ReadRecordLines(note)) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab > 0)
            reasons.append({line.left(tab), line.mid(tab + 1)});
    }
    return reasons;
}

void WriteReasons(const QString& dataFolder, const QList<std::pair<QString, QString>>& reasons)
{
    const QString note = ReasonNote(dataFolder);
    if (StandsAsLink(note))
        return;
    if (reasons.isEmpty()) {
        Files::Remove(note);
        return;
    }
    QStringList lines;
    for (const auto& [name, reason] : reasons)
        lines << name + u'\t' + reason;
    WriteFileAtomically(note, JoinAnsiLines(lines));
}

} // namespace

void NoteKeptReason(const QString& dataFolder, const QString& keptName, const QString& reason)
{
    QList<std::pair<QString, QString>> reasons;
    for (const auto& line : ReadReasons(dataFolder))
        if (line.first != keptName && Stands(dataFolder + u'/' + line.first))
            reasons << line;
    if (!reason.isEmpty())
        reasons.append({keptName, reason});
    WriteReasons(dataFolder, reasons);
}

QString KeptReason(const QString& dataFolder, const QString& keptName)
{
    for (const auto& [name, reason] : ReadReasons(dataFolder))
        if (name == keptName)
            return reason;
    return {};
}

void ForgetGoneKeptReasons(const QString& dataFolder)
{
    const QList<std::pair<QString, QString>> before = ReadReasons(dataFolder);
    if (before.isEmpty())
        return;
    QList<std::pair<QString, QString>> reasons;
    for (const auto& line : before)
        if (Stands(dataFolder + u'/' + line.first))
            reasons << line;
    if (reasons != before)
        WriteReasons(dataFolder, reasons);
}
