#pragma once

// The few settings that outlive a run ("UserID", "AppPath", "InfoVer", "LeForumTirvane",
// "Templates"): text values of the user's "Pelvarion" settings, nothing else.

#include <QString>

// Why the settings file, standing, could not be read whole. A missing file is no trouble: it is a
// first start.
enum class SettingsTrouble {
    None,
    Away,       // on a share that does not answer
    Gone,       // on a share that says it is gone
    Refused,    // the system refuses the reading
    NotAFile,   // a pipe, a device or a folder stands under its name
    Damaged,    // read, but not what the settings' reader reads (zeros, lines it cannot take); a
                // byte-order mark, blank lines and the keeper's notes ("#" or ";" lines) are no damage
    HelperDied, // the helper reading it ended before it answered
    Failed,     // any other failure of the reading (`error` says which)
};
struct SettingsUnread {
    SettingsTrouble trouble = SettingsTrouble::None;
    QString file;  // the file that could not be read, as the program names it
    int error = 0; // the system's error, where there was one
    int line = 0;      // a damaged file's first line the reader cannot take, from 1; 0 when unknown
    bool zeros = false; // that line holds zeros (what a power cut leaves of a file being written)
    QString lineText = {}; // that line, as shown to the keeper (cut, never zeros)
};

// The value's text; "" when it is missing, empty, not a text, or longer than 1024 characters.
QString GetKeyDataValue(const QString& name);
// Stores the value as text (Windows-1252 characters only, others become "?"); creates the settings
// when they do not exist yet. The keeper's own lines in the file (a byte-order mark, notes, blank
// lines) stay where they stand. True when the value was stored.
bool SetKeyDataValue(const QString& name, const QString& value);

// How the settings stood at their last reading (GetKeyDataValue, SetKeyDataValue and the others):
// a file that stands but could not be read is neither written over nor taken for a first start.
SettingsUnread SettingsReadTrouble();
// What made the reading fail, as the end of "… n'a pas pu être lu : "; empty for None.
QString SettingsTroubleCause(const SettingsUnread& unread);
// The settings on a share that did not answer are asked again at their next reading, without
// waiting for the usual pause (the keeper asked to try again).
void AskSettingsAgainNow();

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
