#pragma once

// The version file "VerCheck.key" as the server publishes it: a first line "<latest> <models> <info>"
// (six digits each, blank-separated) and a second line with the news of the info version, "¶" for
// a line break. Whatever the server sends, reading it never throws and never stops the program.

#include <QByteArray>
#include <QString>
#include <optional>

// A version text is six digits (yymmdd); anything else counts as no version.
bool IsSixDigits(const QString& text);

struct VersionFile {
    bool empty = true;           // no line at all
    QString latest;              // the published version, empty when the file gives none
    QString models;              // the version of the light-distribution models, empty when none
    QString info;                // the last six characters of the first line, as they stand
    std::optional<QString> news; // the second line, "¶" turned into CR LF
};

VersionFile ReadVersionFile(const QByteArray& bytes);

// The download check: the file starts with six digits.
bool LooksLikeVersionFile(const QByteArray& bytes);
