#pragma once

// The commercial-tank catalogue "Tanks.key": scrambled lines, each decoded into ten ";" fields
// (name; length; width; height; glass; brace 1; brace 2; overflow position; overflow 1; overflow 2).

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace Distribution {

struct TankRecord {
    QString name;
    float length = 0, width = 0;      // inside, cm
    int height = 0;                   // cm
    float glass = 0;                  // cm
    int belt1 = 0, belt2 = 0;         // top braces, cm
    int overflowPos = 0;              // 0 centre, 1 left, 2 right
    int overflow1 = 0, overflow2 = 0; // overflow box, cm; no box when either is 0
};

// One decoded line; nothing when it holds fewer than nine ";" or a figure beyond the 16-bit range.
std::optional<TankRecord> ParseTankLine(const QString& decoded);

struct TankTable {
    int lineCount = 0; // every line of the file, valid or not
    std::vector<TankRecord> records;
};

// The whole file; the catalogue's lines beyond 32767 are left out. Never throws.
TankTable ReadTankTable(const QByteArray& bytes);

// The list position of the overflow box a record asks for ("Pas de surverse" 0, "Surverse Gauche" 1,
// "Surverse Centre" 2, "Surverse Droite" 3), or -2 when its code leaves the choice as it is.
int OverflowListPosition(const TankRecord& tank);

} // namespace Distribution
