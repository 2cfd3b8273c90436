#pragma once

// The one place where a failure becomes visible: the French message, and for real faults a report
// (record, folders, log, trace) and a capture of the failing window sent to the maker's "Error" folder.
// What could not be sent stays in the reporter's own folder ("Error" in the data folder), on the list
// the reporter keeps there of what it wrote, and goes out again when the launcher closes; nothing
// else is ever sent or removed for it, whatever its name.

#include "shell/core/RunError.h"
#include "shell/errors/ReportedWindow.h"

#include <QString>
#include <functional>

class QWidget;

// The failure being handled, as the failing procedure knows it.
struct CurrentError {
    int number = 0;
    QString description;
    QString source = QStringLiteral("Pelvarion");
    int line = 0;
};

// "0x80070005" for a negative number, plain decimal digits otherwise.
QString ErrorNumberText(int number);
// "Erreur n (description) de source" LF " ligne l procédure location".
QString ErrorBaseMessage(const CurrentError& error, const QString& location);
// user:number:description:line:procedure:window
QString ErrorRecordText(const CurrentError& error, const QString& location);

// The user id trimmed with "é è ê ë" folded to "e", as the record and the caption carry it.
QString UserRecordPart();

// Reports `error` raised in `location` ("Calcul_Click dans Luxmetre"). `window` is the window the
// failure happened in; when null, the active window stands for it. The launcher is never closed.
void ReportError(QWidget* window, const QString& location, const CurrentError& error);
void ReportError(QWidget* window, const QString& location, int number, const QString& description, int line);
// An error the caller detected itself: the report gives the line of this call.
void ReportError(QWidget* window, const QString& location, int number, const QString& description,
                 SourceLine where = __builtin_LINE());

// The reporter's own folder, "Error" in the data folder: the reports and captures not sent yet wait
// there, and only there.
QString ErrorReportFolder();

// Writes the report file for `record` in the reporter's folder, lists it as the reporter's own, sends
// it to "Error/"; deletes it only once it was sent. Returns the report's path (still there when the
// upload failed; empty when it could not be written).
QString WriteErrorFile(const QString& record);

// The system's text for a platform error code, without a trailing line end.
QString SysErrText(int code);
// The last platform error code a transfer or file call left (0: none); the report shows it.
int LastPlatformError();
void SetLastPlatformError(int code);

// Sends again the reports and captures an earlier failure left in the reporter's folder, and removes
// each once sent. A file the server refuses waits again and the others still go; a server out of
// reach stops it (the rest wait for the next closing). Returns the number sent. Only the files on the
// reporter's list are ever sent: a keeper's file, in its folder or in the data folder, never is.
int ResendPendingReports();
// The reports and captures the reporter wrote that wait in its folder, oldest first (file names).
QStringList PendingReportFiles();

// How the program ends after a missing system component (tests replace it).
void SetProgramEnd(std::function<void()> end);
