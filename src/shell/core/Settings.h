#pragma once

// The few settings that outlive a run ("UserID", "AppPath", "InfoVer", "LeForumTirvane",
// "Templates"): text values of the user's "Pelvarion" settings, nothing else.

#include <QString>

// The value's text; "" when it is missing, empty, not a text, or longer than 1024 characters.
QString GetKeyDataValue(const QString& name);
// Stores the value as text (Windows-1252 characters only, others become "?"); creates the settings
// when they do not exist yet. True when the value was stored.
bool SetKeyDataValue(const QString& name, const QString& value);

// Where the maker's server answers: the setting "ServerRoot", else $PELVARION_SERVER_ROOT, else the
// local stand-in; never with a trailing "/".
QString ServerRoot();
// The local stand-in's address, "http://127.0.0.1:8417": ServerRoot() when nothing points elsewhere.
QString DefaultServerRoot();
// The forum's home page and the contact address (settings "ForumHome", "ContactAddress" override them).
QString ForumHome();
// The picture "/images/Banniere700.jpg" of the forum's site.
QString ForumBanner();
QString ContactAddress();
// The program folder: $PELVARION_PROGRAM_DIR, else the installed one beside the executable's folder
// (<prefix>/share/pelvarion/program for <prefix>/bin/pelvarion) when it exists, else the build's.
QString ProgramFolder();

// The launcher's caption, which every message of the run carries as its title.
QString LauncherCaption();
void SetLauncherCaption(const QString& caption);
