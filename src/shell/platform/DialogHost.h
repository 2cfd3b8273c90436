#pragma once

// Every dialog that waits for the user, and every page, folder or mail address handed to the desktop,
// goes through RunDialog. In a normal run it simply runs the real dialog; a test installs an
// interceptor that scripts the answer and records what was shown, so a test can never hang on a
// modal window.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QWidget;

enum class DialogKind {
    MessageBox,  // the standard message box: answer is the answer code (1 OK ... 7 No)
    MessageBoxEx, // the three-button dialog: window is the dialog; answer is ignored (buttons decide)
    OpenFile,    // answer: the chosen path, "" on cancel
    SaveFile,    // answer: the chosen path, "" on cancel
    Printer,     // answer: true to print, false when cancelled
    OpenUrl,     // a page, folder or mailto: address given to the desktop; answer: opened or not
    Modal,       // one of the program's own modal windows; window is that window
};

struct DialogCall {
    DialogKind kind = DialogKind::MessageBox;
    QString title;
    QString text;        // message text, url, or file filter
    int style = 0;       // message box style number
    QStringList buttons; // captions of a three-button dialog
    QString name;        // class name of a Modal window
    QWidget* window = nullptr;
    // Set by RunDialog when the dialog was held back (see SetDialogGate): nothing was shown, the answer
    // is the one of a dialog closed without a choice, and nothing is to be logged.
    bool deferred = false;
    // What RunDialog runs when no interceptor answers (the real dialog, or the page handed to the
    // desktop): an interceptor may run it itself, as a test of what the desktop does with a page.
    std::function<QVariant()> real;
};

using DialogInterceptor = std::function<QVariant(DialogCall&)>;

// Installs (or, with an empty function, removes) the interceptor. Returns the previous one.
DialogInterceptor SetDialogInterceptor(DialogInterceptor interceptor);
bool DialogsIntercepted();

// A gate asked before every dialog but the pages handed to the desktop: when it answers true the
// dialog is not shown (nor handed to the interceptor); RunDialog marks the call deferred and answers
// as a dialog closed without a choice: Escape's answer for a message box, 0 for the three-button
// dialog and the program's own windows, no file, no printer. The typing in a box installs it, so that
// a box raised by a keystroke waits until the typing settles.
using DialogGate = std::function<bool(const DialogCall&)>;
void SetDialogGate(DialogGate gate);

// The answer of the standard message box of this style when it is closed by Escape or its frame.
int ClosedMessageBoxAnswer(int style);
// The answer that changes nothing: a message box closed by its frame, 0 for the three-button dialog
// and the program's own windows, no file, no printer, a page taken as opened.
QVariant QuietAnswer(const DialogCall& call);

// Runs `real` unless an interceptor is installed, in which case the interceptor answers instead.
QVariant RunDialog(DialogCall& call, const std::function<QVariant()>& real);

// Opens a page, a folder or a mail address with the desktop (ShellExecute "open"). On Linux the
// desktop's opener, xdg-open, is run and watched: when it is missing, cannot start or ends in failure
// (no browser, no file manager), the keeper is told in French what could not be opened and where to
// open it by hand (ShellOpenFailureText), through the report below, once the event loop runs again.
// An opener still running after the patience below has opened something kept in the foreground (a
// browser it waits for): how it ends then is not reported. Returns false when the opener could not be
// started at all.
bool ShellOpen(const QString& target);
// 10 s unless changed (tests shorten it).
void SetShellOpenPatience(int milliseconds);

// The text of a target the desktop could not open: the page, folder, file or e-mail that failed and
// what to do by hand.
QString ShellOpenFailureText(const QString& target);

// Shows the text of a target the desktop could not open. The message boxes are in a layer above:
// they install it (see ReportShellOpenFailures); until then the text goes to the console.
using ShellOpenReport = std::function<void(const QString& text)>;
void SetShellOpenReport(ShellOpenReport report);
