#include "shell/launcher/Usage.h"

#include "shell/core/DataFolder.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/ServerNames.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/errors/ErrorReport.h"
#include "shell/files/Door.h"
#include "shell/files/LinkedWork.h"
#include "shell/net/Transfers.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"

#include <QApplication>

namespace {
QString StatsFolder()
{
    return G_DataPath + QStringLiteral("/Stats");
}

// A record that cannot be written is reported against the launcher, which the reporter never
// closes: the tool the user has just opened has nothing to do with it.
QWidget* Launcher()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("Main"))
            return w;
    return nullptr;
}
} // namespace

QString UsageRecordPath()
{
    // Named as the server folder receives it; an identifier breaking the rule gives no part of the
    // name, so that it cannot write outside "Stats".
    return StatsFolder() + u'/' + ServerNames::UsageRecord(G_TimeStamp, G_UserID);
}

QString UsageRecordText(const QString& name, const QString& detail)
{
    const QString crlf = QStringLiteral("\r\n");
    return detail + u';' + G_TimeStamp + u';' + name + u';' + LauncherUserName().trimmed() + crlf +
           G_PublicAddress + crlf + QStringLiteral("App.Path : ") + ProgramFolder() + crlf +
           QStringLiteral("DataPath : ") + G_DataPath + crlf;
}

namespace {

bool StatsFolderStands()
{
    PathFacts facts;
    return Files::Look(StatsFolder(), facts).Done() && facts.kind == EntryKind::Folder;
}

} // namespace

void Usage(const QString& name, const QString& detail)
{
    G_TimeStamp = ShellNow().toString(QStringLiteral("yyMMddHHmmss"));
    // A data folder that takes no file was told once at the start: no report per tool started. A
    // link in the place of "Stats" is the keeper's (a folder kept on a share or a synced drive): no
    // record of the program's is written through it, nor is it looked through.
    if (Files::StandsAsLink(StatsFolder()) || !StatsFolderStands() || !DataFolderWritable())
        return;
    const QString path = UsageRecordPath();
    try {
        // Two starts in the same second share the name: the later record replaces the earlier.
        if (!Files::Write(path, ToAnsi(UsageRecordText(name, detail))).Done())
            RaiseError(RunErrors::PathNotFound, QStringLiteral("Path/File access error"));
    } catch (const RunError& e) {
        ReportError(Launcher(), QStringLiteral("Usage dans Routines - G_ParFile = ") + path, e.number,
                    e.description, e.line);
    }
}
