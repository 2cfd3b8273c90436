#pragma once

// The please-wait window "Wait": a blinking message while a long operation runs on the one
// user-interface thread. Callers set the message (which loads the window and logs the text) and
// unload the window when done. It is never modal and has no buttons; an operation that ends within
// one tick of its timer never shows it.

#include <QWidget>

class QLabel;
class QTimer;

class Wait : public QWidget {
    Q_OBJECT
public:
    explicit Wait(QWidget* parent = nullptr);

    void SetMessage(const QString& text);
    QString Message() const;
    void Timer_Timer();
    void setVisible(bool visible) override;

    QLabel* Picture = nullptr;
    QLabel* Msg = nullptr;
    QTimer* Timer = nullptr;
    int TickState = 0;

protected:
    // Closing the window any way (the launcher closes a left-over one) unloads it.
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Msg_Change();
};

// Sets the message: loads the window when it is not loaded, then logs the text.
void SetWaitMessage(const QString& text);
// Unloads the window (its timer ends with it); the next message loads it afresh.
void UnloadWait();
// The loaded window, or nullptr.
Wait* WaitWindow();
