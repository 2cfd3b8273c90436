#include "ToolForm.h"
#include "ToolTable.h"

#include "Globals.h"
#include "Log.h"
#include "MsgBox.h"

#include <QWidget>

// Reports a failure inside a window and closes that window without saving its parameters.
void ReportError(QWidget* window, const QString& location, int number, const QString& description)
{
    LogEntry(QStringLiteral("Error"), QString(), location + QStringLiteral(" : ") + QString::number(number) + u' ' + description);
    MsgBoxLogged(QStringLiteral("Une erreur s'est produite dans ") + location + QStringLiteral(" : ") + description, 16,
                 LauncherCaption());
    if (auto* tool = qobject_cast<ToolForm*>(window)) {
        G_SkipSave = true;
        tool->UnloadForm();
    }
}
