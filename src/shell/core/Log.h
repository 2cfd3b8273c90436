#pragma once

// The journal "Log" in the data folder and the trace of the last hundred user actions.
// Writing the journal never fails its caller: a log that cannot be written is skipped.

#include <QDateTime>
#include <QString>
#include <functional>

// " yy/mm/dd hh:mm:ss " for the given moment (19 characters).
QString LogStamp(const QDateTime& when);

// The clock used for every stamp; tests may fix it.
QDateTime ShellNow();
void SetShellClockForTests(const QDateTime& fixed); // invalid QDateTime: real clock again

QString LogFilePath();

void LogEntry(const QString& title, const QString& reply, const QString& text);
// Hands every entry of this process to `forward` instead of the journal (the helper that writes on a
// share for the program: its lines go to the program, which journals them as its own).
void ForwardJournalEntries(std::function<void(const QString& title, const QString& reply, const QString& text)> forward);
// Makes the calling thread (one other than the window's) append its entries to `path`, the trace left
// out; an empty path: to none.
void JournalThisThreadTo(const QString& path);
// While the journal itself is sent, the calling thread's entries wait here, out of the file: sent, the
// journal leaves with the line of its own sending, as ever; not sent, Write() puts them after it. The
// lines threads aside add meanwhile are in the file, and stay there for the next closing.
class HeldJournalLines {
public:
    HeldJournalLines();
    ~HeldJournalLines();
    HeldJournalLines(const HeldJournalLines&) = delete;
    HeldJournalLines& operator=(const HeldJournalLines&) = delete;
    void Write();

private:
    QString text_;
    bool holding_ = true;
};
void TraceAdd(const QString& text);
// Appends the pending trace entries to `out` in the log layout and empties the buffer.
void TraceFlush(QString& out);

// The text of one log entry (without pending trace entries), as LogEntry appends it.
QString LogEntryText(const QString& title, const QString& reply, const QString& text, const QDateTime& when);

// The journal as the error report carries it: each of its lines (any of CR LF, CR or LF ends one),
// read as Windows-1252 and ended by CR LF. Never throws.
QString LogForReport(const QByteArray& log);
