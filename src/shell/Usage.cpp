#include "Usage.h"

#include "Globals.h"
#include "Log.h"
#include "RunError.h"
#include "TextCodec.h"
#include "ToolForm.h"
#include "ToolTable.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString StatsFolder() { return G_DataPath + QStringLiteral("/Stats"); }

// The user id becomes part of a file name here and on the server: the four e accents fold to "e"
// as the server expects, and anything outside [A-Za-z0-9 _.-] is dropped, so an id holding "/"
// or ".." cannot write outside "Stats".
QString SafeUserPart(const QString& id)
{
    QString out;
    for (QChar c : id) {
        if (c == u'é' || c == u'è' || c == u'ê' || c == u'ë')
            c = u'e';
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u' ' ||
            u == u'_' || u == u'.' || u == u'-')
            out += c;
    }
    return out;
}
} // namespace

QString UsageRecordPath()
{
    return StatsFolder() + u'/' + G_TimeStamp + SafeUserPart(G_UserID) + QStringLiteral(".use");
}

QString UsageRecordText(const QString& name, const QString& detail)
{
    const QString crlf = QStringLiteral("\r\n");
    return detail + u';' + G_TimeStamp + u';' + name + u';' + LauncherUserName().trimmed() + crlf +
           G_PublicAddress + crlf + QStringLiteral("App.Path : ") + ProgramFolder() + crlf +
           QStringLiteral("DataPath : ") + G_DataPath + crlf;
}

void Usage(const QString& name, const QString& detail)
{
    G_TimeStamp = ShellNow().toString(QStringLiteral("yyMMddHHmmss"));
    if (!QFileInfo(StatsFolder()).isDir())
        return;
    const QString path = UsageRecordPath();
    try {
        // Two starts in the same second share the name: the later record replaces the earlier.
        if (!WriteFileAtomically(path, ToAnsi(UsageRecordText(name, detail))))
            RaiseError(RunErrors::PathNotFound, QStringLiteral("Path/File access error"));
    } catch (const RunError& e) {
        ReportError(nullptr, QStringLiteral("Usage dans Routines - G_ParFile = ") + path, e.number, e.description);
    }
}
