#pragma once

// The laboratory correction calculator opened from the logbook: for each parameter the home value
// and the newest laboratory value of the last history rebuild, their ratio, and the conversion of a
// typed home value to the laboratory's scale and back. It changes nothing in the logbook.

#include "logrecord.h"

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QMenuBar;

class LogAdjust : public QDialog {
    Q_OBJECT
public:
    explicit LogAdjust(QWidget* parent = nullptr);

    std::array<QLabel*, Logbook::kParams + 1> Col{};
    std::array<QLineEdit*, Logbook::kParams + 1> CorrFact{};
    std::array<QLineEdit*, Logbook::kParams + 1> Home{};
    std::array<QLineEdit*, Logbook::kParams + 1> Labo{};
    bool Busy = false;

    void Form_Load();
    void Home_Change(int index);
    void Labo_Change(int index);

private:
    QMenuBar* bar_ = nullptr;
};

// Shows the dialog modally over `parent` (scripted in tests as the modal window "LogAdjust").
void ShowLogAdjust(QWidget* parent);
