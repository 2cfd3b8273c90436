#pragma once

// The check of the running version against the published one, once per start, after the version
// file has been fetched (or not).

#include "shell/core/VersionFile.h"

#include <QString>

// The caption of the start-up form: "Pelvarion " + G_Version, plus " Beta" once the check found the
// running build newer than the published one. The start-up's message boxes carry it as title.
QString StartupCaption();

// The page that lists the versions and where a newer one is downloaded.
QString VersionHistoryUrl();

// Reads G_DataPath/VerCheck.key and sets G_LatestVersion and G_ModelsVersion. Returns false when
// the program must end: a newer version is published, the user has been told and the version
// history page has been opened (the program does not update itself). A version text that is not
// six digits counts as no version, so a damaged file can never stop the program.
bool VerCheck();

// Resets the " Beta" mark (for a new start in the same process, as tests do).
void ResetVersionCheck();
