/*
 * Checks a published list of template files, checks each file's bytes against its entry, and
 * exchanges a prepared folder for the current one. The listing is accepted whole or refused with a
 * reason, and its names must pass IsSafeTemplateName before they are split into folder and file.
 * MatchesTemplateEntry relies on the size and raw digest stored by that reading. SwapInFolder
 * works on folders alone and verifies no content, so those checks have to come before it.
 */
#include "templateset.h"

#include "shell/files/Door.h"

#include <QCryptographicHash>
#include <QList>
#include <QSet>
#include <QStringDecoder>

namespace Distribution {

namespace {

// The trailing blank belongs to the header, so the count starts right after it and a second blank
// makes it unreadable.
const QByteArray KHeader = "PLVN-Templates ";

// Stricter than Qt's number conversions, which also take signs and surrounding blanks. An empty
// field is refused.
bool AllDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Empty text passes, so the caller checks the length as well. The test matters because
// QByteArray::fromHex skips characters that are not hex digits.
bool AllHex(QByteArrayView text)
{
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// A name Windows keeps for a device, whatever extension follows it.
bool IsDeviceName(const QString& part)
{
    // Only the part before the first dot counts, in any case: "con.txt" and "Com1.a.b" are
    // refused, while "COM0" and "console.txt" pass.
    const QString stem = part.section(u'.', 0, 0).trimmed().toUpper();
    static const QSet<QString> devices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                       QStringLiteral("NUL")};
    if (devices.contains(stem))
        return true;
    return stem.size() == 4 &&
           (stem.startsWith(QStringLiteral("COM")) || stem.startsWith(QStringLiteral("LPT"))) &&
           stem[3] >= u'1' && stem[3] <= u'9';
}

// A refusal carries no entries, so those read before the fault are dropped with the listing under
// construction.
TemplateListing Refuse(const QString& why, bool badName = false)
{
    TemplateListing r;
    r.why = why;
    r.badName = badName;
    return r;
}

TemplateListing ReadListing(const QByteArray& bytes)
{
    if (bytes.size() > kMaxListingBytes)
        return Refuse(QStringLiteral("liste des modèles trop longue"));
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    if (lines.isEmpty() || !lines[0].startsWith(KHeader))
        return Refuse(QStringLiteral("ce n'est pas une liste de modèles"));
    const QByteArray countText = lines[0].mid(KHeader.size());
    // At most five digits, so the conversion to int cannot overflow before the limit is compared.
    if (!AllDigits(countText) || countText.size() > 5)
        return Refuse(QStringLiteral("nombre de modèles illisible"));
    const int count = countText.toInt();
    if (count == 0)
        return Refuse(QStringLiteral("aucun modèle publié"));
    if (count > kMaxTemplateFiles)
        return Refuse(QStringLiteral("nombre de modèles hors limites : ") + QString::fromLatin1(countText));

    TemplateListing out;
    QSet<QString> seen;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.isEmpty())
            continue;
        const QString where = QStringLiteral("ligne ") + QString::number(i + 1);
        // Tested before the line is parsed, so the list never grows past the announced count.
        if (int(out.entries.size()) >= count)
            return Refuse(where + QStringLiteral(" : plus de modèles qu'annoncé"));
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3)
            return Refuse(where + QStringLiteral(" : trois champs attendus"));
        if (!AllDigits(fields[0]) || fields[0].size() > 10)
            return Refuse(where + QStringLiteral(" : taille illisible"));
        const qint64 size = fields[0].toLongLong();
        if (size < 1 || size > kMaxTemplateBytes)
            return Refuse(where + QStringLiteral(" : taille hors limites"));
        if (fields[1].size() != 64 || !AllHex(fields[1]))
            return Refuse(where + QStringLiteral(" : empreinte illisible"));
        // Stateless makes a sequence cut off at the end of the field an error instead of a rest
        // kept for a next call. The decoding happens on conversion to QString, so hasError is
        // asked afterwards.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString name = decoder.decode(fields[2]);
        if (decoder.hasError() || !IsSafeTemplateName(name))
            return Refuse(where + QStringLiteral(" : nom refusé « ") + name.left(80) + QStringLiteral(" »"),
                          true);
        // Two names that differ only by case would land on one file where the case is not kept.
        const QString folded = name.toCaseFolded();
        if (seen.contains(folded))
            return Refuse(where + QStringLiteral(" : nom en double « ") + name + QStringLiteral(" »"), true);
        seen.insert(folded);
        TemplateEntry e;
        // The name check has guaranteed exactly one slash with text on both sides.
        const qsizetype slash = name.indexOf(u'/');
        e.folder = name.left(slash);
        e.file = name.mid(slash + 1);
        e.size = size;
        // The 64 digits become 32 raw bytes, the form in which MatchesTemplateEntry gets its
        // computed hash.
        e.sha256 = QByteArray::fromHex(fields[1]);
        out.entries.push_back(std::move(e));
    }
    if (int(out.entries.size()) != count)
        return Refuse(QStringLiteral("liste incomplète : ") + QString::number(out.entries.size()) +
                      QStringLiteral(" modèles sur ") + QString::number(count));
    out.ok = true;
    return out;
}

} // namespace

TemplateListing ReadTemplateManifest(const QByteArray& bytes) noexcept
{
    // An exception, such as a failed allocation, must not leave a noexcept function. The result is
    // then refused with an empty reason, which a caller has to expect.
    try {
        return ReadListing(bytes);
    } catch (...) {
        TemplateListing r;
        return r;
    }
}

// The ".." test covers the whole name, so "a..b/c" is refused too. U+FFFD is refused because
// decoders put it where bytes were unreadable.
bool IsSafeTemplateName(const QString& name)
{
    if (name.isEmpty() || name.size() > 400 || name.startsWith(u'/') || name.startsWith(u'\\') ||
        name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0xFFFD)
            return false;
        if (u == u':' || u == u'\\' || u == u'<' || u == u'>' || u == u'"' || u == u'|' || u == u'?' ||
            u == u'*')
            return false;
    }
    const QStringList parts = name.split(u'/');
    if (parts.size() != 2)
        return false;
    // Length is counted in UTF-8 bytes, where an accented letter takes two or more, so 200 bytes
    // can be well under 200 characters.
    for (const QString& part : parts) {
        if (part.isEmpty() || part.startsWith(u' ') || part.endsWith(u' ') || part.endsWith(u'.') ||
            part.toUtf8().size() > 200 || IsDeviceName(part))
            return false;
    }
    return true;
}

bool MatchesTemplateEntry(const TemplateEntry& entry, const QByteArray& bytes)
{
    // The size is compared first, which spares hashing bytes of the wrong length.
    return bytes.size() == entry.size &&
           QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) == entry.sha256;
}

bool SwapInFolder(const QString& staged, const QString& target, QString* why)
{
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    // Checked before anything is moved, so a missing download leaves the current folder untouched.
    PathFacts facts;
    if (!Files::Look(staged, facts).Done() || facts.kind != EntryKind::Folder)
        return fail(QStringLiteral("dossier téléchargé introuvable : ") + staged);
    // A copy from an earlier swap may still hold this name and would block the rename below, so it
    // is cleared first.
    const QString aside = target + QStringLiteral(".old");
    if (!RemoveTree(aside))
        return fail(QStringLiteral("impossible de supprimer ") + aside);
    // Whatever stands under the name (a link leading nowhere included) is set aside first.
    const bool had = Files::Look(target, facts).result != FileResult::Missing;
    if (had && !Files::Rename(target, aside).Done())
        return fail(QStringLiteral("impossible de renommer ") + target);
    // If this rename fails, the old folder gets its name back, provided there was one.
    if (!Files::Rename(staged, target).Done()) {
        if (had)
            Files::Rename(aside, target);
        return fail(QStringLiteral("impossible de renommer ") + staged);
    }
    // A left-over copy is harmless: the next swap clears it first.
    if (had)
        RemoveTree(aside);
    return true;
}

bool RemoveTree(const QString& path)
{
    return Files::RemoveTree(path).Done();
}

} // namespace Distribution
