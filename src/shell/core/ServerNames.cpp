#include "shell/core/ServerNames.h"

namespace {
bool Allowed(char16_t u)
{
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
}
} // namespace

bool IsValidUserID(const QString& id)
{
    if (id.isEmpty() || id.size() > kUserIDMaxLength)
        return false;
    for (const QChar c : id)
        if (!Allowed(c.unicode()))
            return false;
    return true;
}

QString ShownUserID(const QString& id)
{
    const QString line = id.simplified();
    return line.size() > 40 ? line.left(40) + QStringLiteral("…") : line;
}

QString CleanUserID(const QString& text)
{
    // The decomposed form puts each accent after its letter, where it is dropped with the rest, and
    // gives a ligature or a wide letter as its plain letters.
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_KD)) {
        if (out.size() == kUserIDMaxLength)
            break;
        if (Allowed(c.unicode()))
            out += c;
    }
    return out;
}

namespace ServerNames {

QString Keeper(const QString& id)
{
    return IsValidUserID(id) ? id : QString();
}

QString LogBook(const QString& id, int tank)
{
    const QString keeper = Keeper(id);
    if (keeper.isEmpty() || tank < 0)
        return {};
    if (tank > 0)
        return keeper + u'-' + QString::number(tank);
    // The single-tank logbook is the identifier alone, unless the identifier itself reads as another
    // keeper's tank ("recif-2" is keeper "recif"'s tank 2): that one takes "-0", which no tank
    // number and no other identifier's single-tank logbook gives.
    qsizetype digits = 0;
    while (digits < keeper.size() && keeper[keeper.size() - 1 - digits].isDigit())
        ++digits;
    const bool readsAsTank =
        digits > 0 && digits < keeper.size() && keeper[keeper.size() - 1 - digits] == u'-';
    return readsAsTank ? keeper + QStringLiteral("-0") : keeper;
}

QString History(const QString& id)
{
    const QString keeper = Keeper(id);
    return keeper.isEmpty() ? QString() : QStringLiteral("ICP-OES/") + keeper + QStringLiteral(".log");
}

QString UsageRecord(const QString& timeStamp, const QString& id)
{
    return timeStamp + Keeper(id) + QStringLiteral(".use");
}

QString UsageLog(const QString& timeStamp, const QString& id)
{
    return QStringLiteral("Usage/") + timeStamp + Keeper(id) + QStringLiteral(".log");
}

QString ErrorReport(const QString& timeStamp, const QString& id)
{
    const QString keeper = Keeper(id);
    // "NEW" tells the maker the report came from someone not yet identified.
    return timeStamp + (keeper.isEmpty() ? QStringLiteral("NEW") : keeper) + QStringLiteral(".err");
}

QString ErrorCapture(const QString& timeStamp, const QString& id)
{
    return timeStamp + Keeper(id) + QStringLiteral(".jpg");
}

QString Hosted(const QString& id, const QString& timeStamp)
{
    return Keeper(id) + timeStamp + QStringLiteral(".jpg");
}

} // namespace ServerNames
