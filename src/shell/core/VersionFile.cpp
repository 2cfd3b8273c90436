/*
 * Cuts the decoded first line by fixed positions and validates two of its three fields, while the
 * download check tests raw bytes undecoded.
 */
#include "shell/core/VersionFile.h"

#include "shell/core/TextCodec.h"

#include <QStringList>

bool IsSixDigits(const QString& text)
{
    if (text.size() != 6)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

VersionFile ReadVersionFile(const QByteArray& bytes)
{
    VersionFile file;
    const QStringList lines = ReadAnsiLines(bytes);
    if (lines.isEmpty())
        return file;
    file.empty = false;
    const QString& first = lines.first();
    const QString latest = first.left(6);
    // Index 7 skips one separator: "111111 222222 333333" gives models "222222".
    const QString models = first.mid(7, 6);
    if (IsSixDigits(latest))
        file.latest = latest;
    if (IsSixDigits(models))
        file.models = models;
    // Counted from the end and unchecked, so a line holding only "111111" gives it here too.
    file.info = first.right(6);
    if (lines.size() >= 2) {
        QString text = lines[1];
        text.replace(QStringLiteral("¶"), QStringLiteral("\r\n"));
        file.news = text;
    }
    return file;
}

bool LooksLikeVersionFile(const QByteArray& bytes)
{
    // Keeps the loop below within the array.
    if (bytes.size() < 6)
        return false;
    for (int i = 0; i < 6; ++i)
        if (bytes[i] < '0' || bytes[i] > '9')
            return false;
    return true;
}
