#pragma once

// Test helpers for the return pump: writes a scrambled "Pumps.key" into the test's data folder from
// clear lines, and reads our sample catalogue's clear source.

#include "lighting/catalogue/CatalogueFixture.h"

#include <QStringList>

namespace PumpFixture {

inline void WritePumps(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += CatalogueFixture::Encrypt(l) + "\r\n";
    CatalogueFixture::WriteFile(G_DataPath + QStringLiteral("/Pumps.key"), bytes);
}

inline QStringList SampleLines()
{
    QFile f(QStringLiteral(PELVARION_SOURCE_DIR "/data/catalogues/Pumps.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (QString& l : lines)
        l.remove(u'\r');
    return lines;
}

// The pump every worked example uses: 3000 l/h at zero head, none at 300 cm, 50 W.
inline QString WorkedPump(const QString& brand = QStringLiteral("Essai"),
                          const QString& model = QStringLiteral("P3000"))
{
    return brand + u';' + model + QStringLiteral(";3000;300;-5;-0.0166666666667;50");
}

} // namespace PumpFixture
