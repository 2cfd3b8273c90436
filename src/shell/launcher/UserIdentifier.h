#pragma once

// The keeper's identifier ("UserID"): every file the program sends to the server is named after it,
// so that no two keepers share a server file (shell/core/ServerNames.h holds its rule). The first
// start asks for it, after the disclaimer, with a generated default, and so does a start that finds
// in the settings one breaking the rule, proposing its cleaned form; the launcher's User menu shows
// it and changes it.

#include "shell/core/ServerNames.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// A default no other keeper has: "recif-" and eight random letters or digits.
QString GeneratedUserID();

class UserIdentifier : public QDialog {
    Q_OBJECT
public:
    UserIdentifier(const QString& proposed, bool firstStart, QWidget* parent = nullptr);
    QLabel* Prompt = nullptr;
    QLineEdit* Name = nullptr;
};

// Shows the dialog (scriptable through the shell's dialog function). With an answer, or at the first
// start whatever the answer (the name proposed is kept), stores "UserID", G_UserID and the User
// menu's name; true when the identifier was set or changed. `firstStart` is also the start that
// found an identifier breaking the rule: the keeper cannot go on with it. With the settings unread
// at the start, no identifier is made up to be proposed: the keeper types theirs.
bool AskUserID(QWidget* parent, bool firstStart);

// The start's word on a settings file that stands but could not be read (a share that does not
// answer, a refusal, a damaged file): it holds the keeper's identifier, so the keeper is told, naming
// it, before anything asks for an identifier, and chooses to read it again, to go on without it, or to
// quit (false). Gone on without it, no identifier is proposed as at a first start, the file is neither
// written nor replaced, and nothing is sent to the server under an identifier the keeper did not give
// until the settings answer.
bool TellSettingsUnread(const QString& caption);
// Whether the start went on with its settings unread.
bool SettingsUnreadAtStart();
// Whether what the session sends to the server may carry the identifier it has: true unless the start
// went on with its settings unread and the keeper gave none since. Settings that answer again give
// back the keeper's identifier (G_UserID and the User menu's name).
bool KeeperIdentified();
