#pragma once

// A file a window reads whole and later writes back whole from what it shows (a tank's records):
// what it read, so that its save can tell whether another writer (another program, or this one on
// another computer sharing the data folder) changed the file in between. The save then keeps that
// version under a name of its own, so that nothing another writer put there is lost without a word.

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

// The name of its own under which a save of `path` keeps a version another writer put there since
// it was read (ReplacedVersion, AtomicWrite.h): `KeptCopyPath` of "<base> autre version.<suffix>"
// ("Data.par" is kept as "Data autre version <yyyyMMdd-hhmmss>.par").
QString OtherVersionPath(const QString& path);
// The name OtherVersionPath makes its own of (KeptCopyPath's base), looking at nothing.
QString OtherVersionBase(const QString& path);
