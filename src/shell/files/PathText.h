#pragma once

// The texts of paths, made and taken apart without a look at any disk: the door's calls (Door.h) are
// the only ones that reach the file system, and these never do, whatever the path leads to.

#include <QByteArray>
#include <QString>

namespace PathText {

// `path` with its "." and ".." worked out and its doubled or last separators dropped (QDir::cleanPath).
QString Clean(const QString& path);
// `path` with the system's own separators, as a keeper reads it in a message.
QString Native(const QString& path);
// The last name of `path` ("Data.par" of "/d/Log Book 1/Data.par").
QString FileName(const QString& path);
// The folder `path` names its file or folder in ("/d/Log Book 1" of "/d/Log Book 1/Data.par"; "."
// for a bare name).
QString FolderOf(const QString& path);
// `path` made absolute against the working folder when it is relative.
QString Absolute(const QString& path);
// The folder of `path` made absolute against the working folder when it is relative.
QString AbsoluteFolderOf(const QString& path);
// The last name of `path` without what follows its last dot ("Data" of "/d/Data.par").
QString BaseName(const QString& path);
// `path` as it is reached from `folder` ("Log Book 1/Data.par" of "/d/Log Book 1/Data.par" from "/d").
QString RelativeTo(const QString& folder, const QString& path);
// What follows the last dot of the last name, without the dot ("par"); empty when there is none.
QString Suffix(const QString& path);
bool IsAbsolute(const QString& path);
// A path as the system names it, byte for byte, and back.
QByteArray Encode(const QString& path);
QString Decode(const QByteArray& native);

} // namespace PathText
