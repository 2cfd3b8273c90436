#pragma once

// Our laboratory catalogue for the tests: the shipped clear text, scrambled the way the server
// stores it, or any clear lines a test writes.

#include "records/lab/elementtable.h"
#include "shell/core/Catalogue.h"
#include "shell/core/TextCodec.h"

#include <QFile>
#include <QStringList>

namespace LabFixtures {

inline QStringList ShippedClearLines()
{
    QFile f(QStringLiteral(PELVARION_SOURCE_DIR "/data/catalogues/Labos.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    return lines;
}

inline QByteArray Scrambled(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        QByteArray coded;
        EncryptBytes(ToAnsi(line), KCatalogueShift, coded);
        out += coded + "\r\n";
    }
    return out;
}

inline Lab::ElementTable Shipped()
{
    return Lab::ElementTableFromClearLines(ShippedClearLines());
}

} // namespace LabFixtures
