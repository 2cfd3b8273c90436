// The version file fetched at each start: whatever the server sends, reading it never throws, and
// the versions it gives are six digits or nothing.

#include "FuzzSupport.h"

#include "shell/core/VersionFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const VersionFile file = ReadVersionFile(bytes);
    Require(file.latest.isEmpty() || IsSixDigits(file.latest), "the latest version is six digits or none",
            file.latest);
    Require(file.models.isEmpty() || IsSixDigits(file.models), "the models version is six digits or none",
            file.models);
    Require(file.info.size() <= 6, "the info version is six characters at most", file.info);
    Require(!file.empty || (file.latest.isEmpty() && !file.news), "an empty file gives nothing");
    if (file.news)
        Require(!file.news->contains(QStringLiteral("¶")), "the news line breaks are turned", *file.news);
    // A file the download check accepts gives a latest version.
    if (LooksLikeVersionFile(bytes))
        Require(IsSixDigits(file.latest), "an accepted file gives its version", file.latest);
    return 0;
}
