#pragma once

// The small modal window that edits a record's date and time. The caller puts the value in
// G_DateTimeText ("dd/mm/yyyy hh:mm:ss"), calls ShowDateTime, and reads G_DateTimeText back: closing
// the window, however it is closed, takes the choice. A window left as it opened gives back exactly
// the text it was opened on, whatever its year.

#include <QDialog>

class QComboBox;

class DateTime : public QDialog {
    Q_OBJECT
public:
    explicit DateTime(QWidget* parent = nullptr);

    // Fills the lists and selects the value of G_DateTimeText.
    void Form_Load();
    void DTMonth_Click();
    void DTYear_Click();
    // Writes the selection back into G_DateTimeText.
    void Form_QueryUnload();
    // Refills the day list for the selected month and year, keeping `day` or the month's last day.
    void FillDays(int day);

    QComboBox* DTDay = nullptr;
    QComboBox* DTMonth = nullptr;
    QComboBox* DTYear = nullptr;
    QComboBox* DTHour = nullptr;
    QComboBox* DTmin = nullptr;
    QComboBox* DTSec = nullptr;

private:
    // The selection as G_DateTimeText spells it.
    QString Chosen() const;
    // What the window was opened on, and the selection it showed for it.
    QString opened_;
    QString openedChoice_;
};

// Shows the window modally over `parent` and leaves the edited value in G_DateTimeText.
void ShowDateTime(QWidget* parent = nullptr);
