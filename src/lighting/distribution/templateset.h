#pragma once

// The light-distribution models the server publishes: the listing of its "Templates" folder (one
// line per model file of each sub-folder, with its size and SHA-256) and the local swap that puts a
// fully downloaded set in place of the old one in a single step.
//
// Listing format, UTF-8, lines ended by LF or CR LF:
//   PLVN-Templates <count>
//   <size in bytes> TAB <sha-256, 64 hex digits> TAB <sub-folder>/<file name>
//   ... <count> such lines, nothing else but blank lines.

#include <QByteArray>
#include <QString>
#include <vector>

namespace Distribution {

struct TemplateEntry {
    QString folder;    // the sub-folder of "Templates"
    QString file;      // the model file's name in it
    qint64 size = 0;   // bytes
    QByteArray sha256; // 32 bytes
    QString name() const { return folder + u'/' + file; }
};

struct TemplateListing {
    bool ok = false;
    bool badName = false; // refused because of a name (not because the text is damaged)
    QString why;          // what was wrong, in French, for the message and the log
    std::vector<TemplateEntry> entries;
};

// Bounds that keep a hostile or damaged listing from costing more than a real one would.
constexpr qsizetype kMaxListingBytes = 1024 * 1024;
constexpr int kMaxTemplateFiles = 5000;
constexpr qint64 kMaxTemplateBytes = 4 * 1024 * 1024;

// Reads a listing held in memory. Any fault (garbage, a count that does not match, a bad number, an
// unsafe or duplicate name, an empty set) refuses the whole listing: a partial set must never replace
// the local models. Never throws.
TemplateListing ReadTemplateManifest(const QByteArray& bytes) noexcept;

// True when "sub-folder/file" may become a local path under "Templates": exactly two parts, none
// empty, no "..", no ":" or "\", no leading separator, no control character, nothing that a Windows
// file system would refuse or change (<>"|?*, a trailing dot or blank).
bool IsSafeTemplateName(const QString& name);

// True when `bytes` are the file the listing announced (same size, same SHA-256).
bool MatchesTemplateEntry(const TemplateEntry& entry, const QByteArray& bytes);

// Puts the folder `staged` in place of `target`: the old folder moves aside first and comes back when
// the staged one cannot take its place; what was set aside is then deleted. True when `target` now
// holds the staged content; on false `target` is as it was and `why` says what failed.
bool SwapInFolder(const QString& staged, const QString& target, QString* why);

// Removes a folder with its content; a link or a file in its place is removed itself, never what a
// link points to. True when nothing is left at `path` (also when nothing was there).
bool RemoveTree(const QString& path);

} // namespace Distribution
