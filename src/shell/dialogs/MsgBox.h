#pragma once

// The two ways the program shows a message; both log what was shown and the answer.

#include <QDialog>
#include <QString>
#include <array>

class QLabel;
class QPushButton;

// Message box styles, as numbers: buttons + icon.
enum MsgStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256, // the second button answers Enter: a question whose default is no
};
enum MsgAnswer : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

QString AnswerName(int code);

// The standard box, not logged (the second-instance refusal).
int MsgBoxPlain(const QString& text, int style, const QString& title);
// The standard box; the answer's French name and the text go to the log.
int MsgBoxLogged(const QString& text, int style, const QString& title);

// While one lives, the logged boxes that only tell (an "OK" alone) wait, and show as one box when it
// ends, with the gravest icon among them: an action whose steps each tell something (a return of kept
// records whose save fails) gives the keeper one box, not one per step. Questions show at once. One
// made while another lives adds nothing: the outer one shows all.
class OneBoxForAll {
public:
    OneBoxForAll();
    ~OneBoxForAll();
    OneBoxForAll(const OneBoxForAll&) = delete;
    OneBoxForAll& operator=(const OneBoxForAll&) = delete;

private:
    bool outer_ = false;
};

// A page, folder or e-mail the desktop could not open (ShellOpen) is told in a logged standard box.
void ReportShellOpenFailures();

// The three-button dialog. Returns G_MsgBoxAnswer once it has closed (0 when closed by its frame).
int MsgBoxEx(int style, const QString& title, const QString& text, const QString& caption1,
             const QString& caption2 = {}, const QString& caption3 = {});
// The same dialog for a choice the program cannot go on without (the start's disclaimer): like a
// question with only "Oui" and "Non", neither Escape nor its frame closes it, so it returns the
// button pressed (0 only when a test's script or the typing's hold answers for it).
int MsgBoxExAnswered(int style, const QString& title, const QString& text, const QString& caption1,
                     const QString& caption2 = {}, const QString& caption3 = {});

class MyMsgBox : public QDialog {
    Q_OBJECT
public:
    explicit MyMsgBox(QWidget* parent = nullptr);
    void Setup(int style, const QString& title, const QString& text, const QString& c1, const QString& c2,
               const QString& c3);
    void Cmd_Click(int index);
    // The button Enter presses as the box opens (0: none).
    int DefaultButton() const;
    // Neither Escape nor the frame closes the box: only a button does.
    void RequireAnswer();

    std::array<QLabel*, 3> Msg{};
    std::array<QPushButton*, 4> Cmd{}; // 1..3
    QLabel* Picture = nullptr;
};
