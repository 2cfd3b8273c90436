// The catalogue decoding: any scrambled line decodes or stops at a clear position, every clear line
// the key can scramble decodes back to itself, and the download check never accepts a file whose
// lines the readers would have to skip.

#include "CatalogueInput.h"
#include "FuzzSupport.h"

#include "shell/core/TextCodec.h"

namespace {

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

void DecodeLine(const QByteArray& line)
{
    int failedAt = -1;
    const QByteArray clear = DecryptBytes(line, KCatalogueShift, &failedAt);
    Require(failedAt >= 0 && failedAt <= line.size(), "the failing position lies in the line", Hex(line));
    Require(clear.size() == (failedAt ? failedAt - 1 : line.size()),
            "the decoded part stops before the failing character", Hex(line));
    int textFailedAt = -1;
    const QString text = Decrypt(line, KCatalogueShift, &textFailedAt);
    Require(textFailedAt == failedAt, "both decoders agree", Hex(line));
    Require(failedAt ? text.isEmpty() : text == FromAnsi(clear), "a damaged line gives no text", Hex(line));

    // Scrambling the decoded bytes again gives a line that decodes to them.
    QByteArray again;
    int encodeFailedAt = 0;
    if (EncryptBytes(clear, KCatalogueShift, again, &encodeFailedAt)) {
        Require(again.size() == clear.size(), "scrambling keeps the length", Hex(clear));
        Require(!again.contains('\r') && !again.contains('\n') && !again.contains('\0') &&
                    !again.contains('\x1a'),
                "a scrambled line holds no line end", Hex(again));
        int back = -1;
        Require(DecryptBytes(again, KCatalogueShift, &back) == clear && back == 0, "scrambling is undone",
                Hex(clear));
    } else {
        Require(encodeFailedAt >= 1 && encodeFailedAt <= clear.size(), "a refused character is named",
                Hex(clear));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = CatalogueBytes(data, size);
    const QList<QByteArray> lines = CatalogueLines(bytes);
    for (const QByteArray& line : lines) {
        Require(!line.contains('\r') && !line.contains('\n'), "a catalogue line holds no line end",
                Hex(line));
        DecodeLine(line);
    }
    // A file the download check accepts decodes whole, with at least one record whose numbers read.
    if (LooksLikeCatalogue(bytes)) {
        int records = 0;
        for (const QByteArray& line : lines) {
            int failedAt = 0;
            const QString text = Decrypt(line, KCatalogueShift, &failedAt);
            Require(failedAt == 0, "an accepted file decodes whole", Hex(line));
            if (!text.contains(u';'))
                continue;
            ++records;
            for (const QString& field : text.split(u';'))
                Require(CatalogueNumberReads(field), "an accepted file's numbers read", text);
        }
        Require(records > 0, "an accepted file holds a record");
    }
    return 0;
}
