#pragma once

// The two small forms that tell the maker about the reference catalogues: a commercial tank the tank
// list lacks (NewTank), a luminaire or pump that is new or obsolete (NewObs). Each sends one report
// message and says whether it arrived.

#include <QDialog>
#include <QString>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The report-message request; true when the reply begins with "Sent". `reply` gets the reply.
bool SendReportMessage(const QString& message, const QString& subject, QString* reply = nullptr);

class NewTank : public QDialog {
    Q_OBJECT
public:
    explicit NewTank(QWidget* parent = nullptr);
    void Form_Load();
    // One handler for the eight size fields, in the order Lo, La, H, E, SLo, Sla, CLo, CLa.
    void Size_Change(int index);
    void Command_Click();
    // What "Envoyer" sends, from the boxes as they stand.
    QString Subject() const;
    QString Message() const;

    QLabel* Title = nullptr;
    QLineEdit* Brand = nullptr;
    QLineEdit* Model = nullptr;
    QLineEdit* Lo = nullptr;
    QLineEdit* La = nullptr;
    QLineEdit* H = nullptr;
    QLineEdit* E = nullptr;
    QLineEdit* SLo = nullptr;
    QLineEdit* Sla = nullptr;
    QLineEdit* CLo = nullptr;
    QLineEdit* CLa = nullptr;
    std::array<QRadioButton*, 3> Pos{};
    QPushButton* Command = nullptr;
    bool Busy = false;

private:
    std::array<QLineEdit*, 8> Sizes() const { return {Lo, La, H, E, SLo, Sla, CLo, CLa}; }
};

class NewObs : public QDialog {
    Q_OBJECT
public:
    explicit NewObs(QWidget* parent = nullptr);
    void Form_Load();
    void Command_Click();
    // What "Envoyer" sends; the subject is empty while neither option is chosen.
    QString Subject() const;

    QLabel* Title = nullptr;
    // The option buttons "Nouveau" (1) and "Obsolète" (2); [0] is unused.
    std::array<QRadioButton*, 3> Choice{};
    QLineEdit* Brand = nullptr;
    QLineEdit* Model = nullptr;
    QPushButton* Command = nullptr;
};

// How the openers show them: loaded, then modal until the user closes them.
void ShowNewTank(QWidget* parent = nullptr);
void ShowNewObs(QWidget* parent = nullptr);
