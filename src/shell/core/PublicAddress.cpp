#include "shell/core/PublicAddress.h"

#include <QStringList>

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHexDigit(QChar c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Four decimal parts of 0 to 255, without leading zeros (a leading zero reads as octal elsewhere).
bool IsIPv4(QStringView text)
{
    const QList<QStringView> parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (QStringView part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part[0] == u'0'))
            return false;
        int value = 0;
        for (QChar c : part) {
            if (!IsDigit(c))
                return false;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            return false;
    }
    return true;
}

// Groups of one to four hexadecimal digits; `last` may end in an IPv4 address (two groups).
bool CountGroups(QStringView text, bool last, int& groups)
{
    groups = 0;
    if (text.isEmpty())
        return true;
    const QList<QStringView> parts = text.split(u':');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts[i];
        if (last && i == parts.size() - 1 && part.contains(u'.')) {
            if (!IsIPv4(part))
                return false;
            groups += 2;
            continue;
        }
        if (part.isEmpty() || part.size() > 4)
            return false;
        for (QChar c : part)
            if (!IsHexDigit(c))
                return false;
        ++groups;
    }
    return true;
}

// Eight groups, or fewer with one "::" standing for the missing ones; no zone, no brackets.
bool IsIPv6(QStringView text)
{
    const qsizetype gap = text.indexOf(u"::");
    if (gap < 0) {
        int groups = 0;
        return CountGroups(text, true, groups) && groups == 8;
    }
    if (text.indexOf(u"::", gap + 1) >= 0)
        return false;
    int before = 0;
    int after = 0;
    return CountGroups(text.left(gap), false, before) && CountGroups(text.mid(gap + 2), true, after) &&
           before + after <= 7;
}

} // namespace

QString AcceptedPublicAddress(const QString& reply)
{
    // The longest IPv6 text, with an IPv4 ending, is 45 characters.
    const QString text = reply.trimmed();
    if (text.isEmpty() || text.size() > 45)
        return {};
    return IsIPv4(text) || IsIPv6(text) ? text : QString();
}
