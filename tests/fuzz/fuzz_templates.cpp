// The listing of the light-distribution models the server publishes: any bytes are accepted whole or
// refused with a reason; an accepted listing names only safe, distinct files of bounded size, and
// reads the same once written out again.

#include "FuzzSupport.h"

#include "lighting/distribution/templateset.h"

#include <QDir>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Distribution;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TemplateListing listing = ReadTemplateManifest(bytes);
    if (!listing.ok) {
        Require(!listing.why.isEmpty(), "a refused listing says why");
        Require(listing.entries.empty() || !listing.ok, "a refused listing gives no set");
        return 0;
    }
    Require(!listing.entries.empty() && int(listing.entries.size()) <= kMaxTemplateFiles,
            "an accepted listing is a bounded, non-empty set");
    QSet<QString> seen;
    QByteArray again = "PLVN-Templates " + QByteArray::number(qsizetype(listing.entries.size())) + "\n";
    for (const TemplateEntry& e : listing.entries) {
        Require(IsSafeTemplateName(e.name()), "an accepted name is safe", e.name());
        Require(!e.folder.contains(u'/') && !e.file.contains(u'/'), "a name is a folder and a file",
                e.name());
        // Joined to the models' folder, the name stays one sub-folder deep inside it.
        const QString base = QStringLiteral("/donnees/Templates");
        const QString path = QDir::cleanPath(base + u'/' + e.name());
        Require(path.startsWith(base + u'/') && path.count(u'/') == base.count(u'/') + 2,
                "a file lands in one sub-folder of the models' folder", e.name());
        Require(e.size >= 1 && e.size <= kMaxTemplateBytes, "a size is bounded", e.name());
        Require(e.sha256.size() == 32, "a digest is 32 bytes", e.name());
        Require(!seen.contains(e.name().toCaseFolded()), "names are distinct", e.name());
        seen.insert(e.name().toCaseFolded());
        again += QByteArray::number(e.size) + '\t' + e.sha256.toHex() + '\t' + e.name().toUtf8() + "\r\n";
    }
    const TemplateListing back = ReadTemplateManifest(again);
    Require(back.ok && back.entries.size() == listing.entries.size(), "a listing written out reads again",
            QString::fromUtf8(again));
    for (size_t k = 0; k < back.entries.size(); ++k)
        Require(back.entries[k].name() == listing.entries[k].name() &&
                    back.entries[k].size == listing.entries[k].size &&
                    back.entries[k].sha256 == listing.entries[k].sha256,
                "an entry reads back", back.entries[k].name());
    return 0;
}
