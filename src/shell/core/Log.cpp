/*
 * Builds the journal's text entries and sends each to one of several places: a forwarding function
 * if one is set, the file given to a thread working aside, a holding buffer, or the journal file.
 * User actions gather in a shared trace buffer, which is written out ahead of the next entry or
 * when it fills up. The per-thread variables choose the route, so they must be set on the thread
 * that logs.
 */
#include "shell/core/Log.h"

#include "shell/core/Globals.h"
#include "shell/core/TextCodec.h"

namespace {
QDateTime& FixedClock()
{
    // Never destroyed: a thread aside may journal as the program ends.
    static auto* fixed = new QDateTime;
    return *fixed;
}
const QString kMark = QStringLiteral("==========");
// A thread working aside (on what lies through a link) journals straight to the journal it was given:
// the trace of the keeper's actions is the window thread's alone.
thread_local bool t_aside = false;
thread_local QString t_journal;
thread_local QString* t_held = nullptr;
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

QDateTime ShellNow()
{
    // A default-built QDateTime is invalid, so the real clock runs until a time is fixed.
    return FixedClock().isValid() ? FixedClock() : QDateTime::currentDateTime();
}

void SetShellClockForTests(const QDateTime& fixed)
{
    FixedClock() = fixed;
}

QString LogStamp(const QDateTime& when)
{
    return QLatin1Char(' ') + when.toString(QStringLiteral("yy/MM/dd HH:mm:ss")) + QLatin1Char(' ');
}

QString LogFilePath()
{
    return G_DataPath + QStringLiteral("/Log");
}

QString LogEntryText(const QString& title, const QString& reply, const QString& text, const QDateTime& when)
{
    QString head = kMark + LogStamp(when) + title;
    // Print zones of 14 characters counted from the first "=": the reply starts at the next zone.
    const qsizetype zone = (head.size() / 14 + 1) * 14;
    // With a 5-character title the head is 10 + 19 + 5 = 34 long, so zone is 42 and 8 blanks are
    // added. A head of exactly 42 goes on to 56, so at least one blank precedes the reply.
    head += QString(zone - head.size(), QLatin1Char(' '));
    QString out = kCrLf + head;
    if (!reply.isEmpty())
        out += QStringLiteral("Reply : ") + reply;
    out += kCrLf;
    if (!text.isEmpty()) {
        QString body = text;
        body.remove(QStringLiteral("[B]"));
        body.remove(QStringLiteral("[/B]"));
        body.replace(QStringLiteral("\n\n"), QStringLiteral("\n"));
        out += body + kCrLf;
    }
    return out;
}

void TraceFlush(QString& out)
{
    // G_TraceIndex is the last filled slot, -1 when the trace is empty, hence the inclusive bound.
    for (int i = 0; i <= G_TraceIndex && i < int(G_Trace.size()); ++i)
        out += kCrLf + kMark + G_Trace[i] + kCrLf;
    G_TraceIndex = -1;
}

void JournalThisThreadTo(const QString& path)
{
    t_aside = true;
    t_journal = path;
}

namespace {

std::function<void(const QString&, const QString&, const QString&)>& Forward()
{
    static auto* forward = new std::function<void(const QString&, const QString&, const QString&)>;
    return *forward;
}

} // namespace

void ForwardJournalEntries(std::function<void(const QString&, const QString&, const QString&)> forward)
{
    Forward() = std::move(forward);
}

void LogEntry(const QString& title, const QString& reply, const QString& text)
{
    // Tested first, so a forwarded entry leaves the trace pending and ignores both the aside and
    // held routes.
    if (Forward()) {
        Forward()(title, reply, text);
        return;
    }
    if (t_aside) {
        if (!t_journal.isEmpty())
            AppendAnsi(t_journal, LogEntryText(title, reply, text, ShellNow()));
        return;
    }
    QString out;
    // Flushed first so that the actions stand before the entry they led to.
    TraceFlush(out);
    out += LogEntryText(title, reply, text, ShellNow());
    if (t_held)
        *t_held += out;
    else if (!G_DataPath.isEmpty())
        AppendAnsi(LogFilePath(), out);
}

HeldJournalLines::HeldJournalLines()
{
    // The thread keeps a pointer into this object, which must therefore be destroyed on the thread
    // that made it.
    t_held = &text_;
}

HeldJournalLines::~HeldJournalLines()
{
    // Without a call to Write(), the held lines are dropped here.
    if (holding_)
        t_held = nullptr;
}

void HeldJournalLines::Write()
{
    if (!holding_)
        return;
    holding_ = false;
    t_held = nullptr;
    if (!text_.isEmpty() && !G_DataPath.isEmpty())
        AppendAnsi(LogFilePath(), text_);
}

void TraceAdd(const QString& text)
{
    // On the last slot the trace is emptied, even with no data folder, so the increment below
    // restarts at 0 and stays in range.
    if (G_TraceIndex >= int(G_Trace.size()) - 1) {
        QString out;
        TraceFlush(out);
        if (!G_DataPath.isEmpty())
            AppendAnsi(LogFilePath(), out);
    }
    ++G_TraceIndex;
    G_Trace[G_TraceIndex] = LogStamp(ShellNow()) + text;
}

QString LogForReport(const QByteArray& log)
{
    QString text;
    for (const QString& line : ReadAnsiLines(log))
        text += line + kCrLf;
    return text;
}
