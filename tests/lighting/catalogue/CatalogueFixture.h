#pragma once

// Test helpers for the luminaire catalogue: scrambles clear-text catalogue lines the way the server's
// files are scrambled (the inverse of Decrypt), and writes catalogues and model files into the test's
// data folder.

#include "shell/core/Globals.h"
#include "shell/core/TextCodec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <array>

namespace CatalogueFixture {

// One clear line to its scrambled bytes (shift 32). For each character the form that Decrypt reads
// back without its wrap-around is preferred, so no scrambled byte is ever a line end.
inline QByteArray Encrypt(const QString& line)
{
    const QByteArray key = ToAnsi(G_Key.isEmpty() ? KCatalogueKey : G_Key);
    const QByteArray clear = ToAnsi(line);
    const int m = int(key.size());
    QByteArray out;
    for (int i = 1; i <= clear.size(); ++i) {
        const int e = static_cast<unsigned char>(clear[i - 1]);
        const int k = static_cast<unsigned char>(key[i % m]);
        int a = e + k + 32;
        if (e < 32 || a > 255)
            a = e + k - 192; // Decrypt's wrap-around: e = (a - k - 32) + 256 - 32
        out.append(static_cast<char>(a));
    }
    return out;
}

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// Writes G_DataPath/Ramps.key from clear lines (raw scrambled lines may be mixed in with `raw`).
inline void WriteRamps(const QStringList& lines, const QList<QByteArray>& raw = {})
{
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += Encrypt(l) + "\r\n";
    for (const QByteArray& r : raw)
        bytes += r + "\r\n";
    WriteFile(G_DataPath + QStringLiteral("/Ramps.key"), bytes);
}

// The clear-text sample catalogue of the program, as the build encodes it.
inline QStringList SampleLines()
{
    QFile f(QStringLiteral(PELVARION_SOURCE_DIR "/data/catalogues/Ramps.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (QString& l : lines)
        l.remove(u'\r');
    return lines;
}

// Copies the program's model files into G_DataPath/Templates, as the first run does.
inline void CopySampleTemplates()
{
    const QString from = QStringLiteral(PELVARION_SOURCE_DIR "/data/program/Templates");
    QDir dir(from);
    const QStringList makers = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& maker : makers) {
        QDir sub(from + u'/' + maker);
        for (const QString& file : sub.entryList(QDir::Files)) {
            QFile in(sub.filePath(file));
            if (in.open(QIODevice::ReadOnly))
                WriteFile(G_DataPath + QStringLiteral("/Templates/") + maker + u'/' + file, in.readAll());
        }
    }
}

// A model file in the light-distribution layout, with the given sources (x, y, colour, angle).
inline QByteArray ModelText(const QList<std::array<int, 4>>& sources,
                            const QString& ident = QStringLiteral("Essai"))
{
    QString t = QStringLiteral("Ident : ") + ident + QStringLiteral("\r\n");
    t += QStringLiteral("\"KHb\",\"65\",0,0\r\n\"KE\",\"60\",0,0\r\n\"KV\",\"1\",0,0\r\n\"KS\",\"2\",0,0\r\n"
                        "\"KI\",\"1.5\",0,0\r\n\"KHs\",\"20\",0,0\r\n\"KA\",\"45\",\"60\",\"90\"\r\n"
                        "\"Split\",\" 0\",0,0\r\n\"KN\",\"2\",\"1\",0\r\n\"KL\",\"150\",\"90\",0\r\n"
                        "\"KDs\",\"27\",\"23.5\",0\r\n\"KW\",\"108\",\"47\",0\r\n\"KR\",\"1\",\"1\",0\r\n"
                        "\"KDr\",\"0\",\"0\",0\r\n\"KBelt\",\"\",\"\",0\r\n\"Strut\",\"\",\"\",\"\"\r\n"
                        "\"KSurv\",\"\",\"\",0\r\n\"TankIndex\",\" 0\"\r\n\"Sources\",0,0,0\r\n");
    auto num = [](int v) {
        return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(qAbs(v)) + u' ';
    };
    for (const auto& s : sources)
        t += num(s[0]) + num(s[1]) + num(s[2]) + num(s[3]) + QStringLiteral("\r\n");
    return ToAnsi(t);
}

} // namespace CatalogueFixture
