#pragma once

// A file a window reads whole and later writes back whole from what it shows (a tank's records):
// what it read, so that its save can tell whether another writer (another program, or this one on
// another computer sharing the data folder) changed the file in between. The save then keeps that
// version under a name of its own before writing, so that nothing another writer put there is lost
// without a word.

#include <QByteArray>
#include <QString>

struct ReadStamp {
    bool existed = false;
    QByteArray digest; // of the bytes read

    static ReadStamp Of(const QByteArray& bytes);
    // The file as it stands now (Absent when it does not exist or does not read).
    static ReadStamp OfFile(const QString& path);
    static ReadStamp Absent() { return {}; }
    bool operator==(const ReadStamp&) const = default;
};

// Before `path` is written whole: when it no longer holds what was read (`read`), its present bytes
// are copied first beside it, to `KeptCopyPath` (AtomicWrite.h) of "<base> autre version.<suffix>"
// ("Data.par" is kept as "Data autre version <yyyyMMdd-hhmmss>.par"). A file removed since leaves
// nothing to keep.
struct OtherWritersVersion {
    enum Outcome { Unchanged, Kept, NotKept };
    Outcome outcome = Unchanged;
    QString keptAs; // Kept: where the other version now is
    ReadStamp kept; // Kept: what that version holds
};
OtherWritersVersion KeepOtherWritersVersion(const QString& path, const ReadStamp& read);
// The same for the bytes `now` that `path` held a moment ago (what a replacement by exchange took
// out of its name): kept aside when they are not what was read.
OtherWritersVersion KeepOtherWritersBytes(const QString& path, const QByteArray& now, const ReadStamp& read);
