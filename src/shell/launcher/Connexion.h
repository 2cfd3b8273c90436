#pragma once

// The start-up form. It is never shown: its Load runs the whole start-up sequence (one instance
// only, version, user, data folder, log, server steps) and hands over to the launcher.

#include "shell/launcher/InstanceLock.h"

#include <QMainWindow>

class Connexion : public QMainWindow {
    Q_OBJECT
public:
    explicit Connexion(QWidget* parent = nullptr);

    // The whole sequence. True when the launcher is up and the program goes on; false when the
    // program must end (second instance, drive root, failed first run, newer version, refused
    // disclaimer).
    bool Form_Load();

    // The steps that need no server: single instance, version, user, program and data folders,
    // "Stats", the start of the log. False when the program must end.
    bool PrepareLocal();
};

// "Pelvarion" and the build's version, yymmdd.
QString ConnexionCaption();

// The data folder of this user: the generic data location and "/Pelvarion".
QString DataFolderPath();

// "/" (or any path that resolves to it) stands for a program folder at the root of a drive.
bool IsDriveRoot(const QString& folder);

// First run: the program folder copied into `dataPath`, less its top-level ".exe" files,
// "SETUP.LST" and "Pelvarion.CAB" (exact, case-sensitive names). The copy is made beside the
// target and renamed into place, so an interrupted first run leaves no half-filled data folder.
bool CopyProgramFolder(const QString& programFolder, const QString& dataPath);
bool IsExcludedTopLevelFile(const QString& name);
// Removes the copies "<data folder>.partial-<process>" beside the data folder whose first start no
// longer runs (killed while copying).
void RemoveAbandonedFirstRunCopies(const QString& dataPath);

// Appends the "Start Log" line to the log; a log that cannot be written is skipped.
void WriteStartLog();
