#pragma once

// A catalogue file from the fuzzer's bytes. The first byte chooses: odd, the bytes stand as they are
// (scrambled lines, as downloaded); even, they are clear lines scrambled here, so that the record
// readers meet well-formed lines often enough to reach their field checks. A clear line the key
// cannot scramble goes in as it stands.

#include "shell/core/Catalogue.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

inline QByteArray CatalogueBytes(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1)
        return rest;
    QByteArray out;
    for (const QByteArray& line : CatalogueLines(rest)) {
        QByteArray scrambled;
        out += EncryptBytes(line, KCatalogueShift, scrambled) ? scrambled : line;
        out += "\r\n";
    }
    return out;
}
