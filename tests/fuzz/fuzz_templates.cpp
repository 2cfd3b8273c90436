// The listing of the server's light-distribution models: whatever the server sends, reading it never
// throws, and a listing it accepts names only files that stay inside the local models' folder.

#include "FuzzSupport.h"

#include "lighting/distribution/templateset.h"

#include <QDir>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Distribution::TemplateListing listing = Distribution::ReadTemplateManifest(bytes);
    if (!listing.ok) {
        Require(listing.entries.empty(), "a refused listing gives no file");
        return 0;
    }
    Require(!listing.entries.empty() && int(listing.entries.size()) <= Distribution::kMaxTemplateFiles,
            "an accepted listing names between one file and the bound");
    const QString base = QStringLiteral("/donnees/Templates");
    QSet<QString> seen;
    for (const Distribution::TemplateEntry& e : listing.entries) {
        const QString name = e.name();
        Require(Distribution::IsSafeTemplateName(name), "every name passes the name check", name);
        Require(!name.contains(QStringLiteral("..")) && !name.contains(u':') && !name.contains(u'\\') &&
                    !name.startsWith(u'/'),
                "no traversal, drive or separator", name);
        for (const QChar c : name)
            Require(c.unicode() >= 0x20 && c.unicode() != 0x7F, "no control character", name);
        const QString path = QDir::cleanPath(base + u'/' + name);
        Require(path.startsWith(base + u'/') && path.count(u'/') == base.count(u'/') + 2,
                "a file lands in one sub-folder of the models' folder", name);
        Require(e.size >= 1 && e.size <= Distribution::kMaxTemplateBytes, "a size within the bounds", name);
        Require(e.sha256.size() == 32, "a SHA-256 of 32 bytes", name);
        Require(!seen.contains(name.toCaseFolded()), "no name twice, whatever the case", name);
        seen.insert(name.toCaseFolded());
    }
    return 0;
}
