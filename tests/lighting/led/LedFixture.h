#pragma once

// Test helpers for the LED catalogue: writes G_DataPath/LEDs.key from clear lines, scrambled as the
// server's files are, and reads our sample catalogue's clear text.

#include "lighting/catalogue/CatalogueFixture.h"

#include <QFile>
#include <QStringList>

namespace LedFixture {

inline QByteArray Scrambled(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += CatalogueFixture::Encrypt(l) + "\r\n";
    return bytes;
}

inline void WriteLeds(const QStringList& lines)
{
    CatalogueFixture::WriteFile(G_DataPath + QStringLiteral("/LEDs.key"), Scrambled(lines));
}

// The clear text of the program's sample catalogue, empty lines kept.
inline QStringList SampleLines()
{
    QFile f(QStringLiteral(PELVARION_SOURCE_DIR "/data/catalogues/LEDs.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    text.remove(u'\r');
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace LedFixture
