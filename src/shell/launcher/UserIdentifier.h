#pragma once

// The keeper's identifier ("UserID"): every file the program sends to the server is named after it,
// so that no two keepers share a server file. The first start asks for it, after the disclaimer,
// with a generated default; the launcher's User menu shows it and changes it.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// A default no other keeper has: "recif-" and eight random letters or digits.
QString GeneratedUserID();
// What an identifier may hold: letters, digits, "-" and "_" (others dropped), at most 24 characters.
QString CleanUserID(const QString& text);

class UserIdentifier : public QDialog {
    Q_OBJECT
public:
    UserIdentifier(const QString& proposed, bool firstStart, QWidget* parent = nullptr);
    QLabel* Prompt = nullptr;
    QLineEdit* Name = nullptr;
};

// Shows the dialog (scriptable through the shell's dialog function). With an answer, or at the first
// start whatever the answer (the default is kept), stores "UserID", G_UserID and the User menu's
// name; true when the identifier was set or changed.
bool AskUserID(QWidget* parent, bool firstStart);
