#pragma once

// The please-wait window "Wait": a blinking message while a long operation runs on the one
// user-interface thread. Callers set the message (which loads the window and logs the text) and
// unload the window when done. It is never modal and has no buttons; an operation that ends within
// one tick of its timer never shows it.

#include <QWidget>
#include <functional>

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
    // Brings the message back on the screen at once if the blink hid it: the program goes on working
    // without handling events, and nothing would redraw it until then.
    void ShowWords();

    QLabel* Picture = nullptr;
    QLabel* Msg = nullptr;
    QTimer* Timer = nullptr;
    int TickState = 0;
    // Milliseconds of a steady clock, read at each tick: a tick that comes late tells the event loop
    // was held up.
    std::function<qint64()> Clock;

protected:
    // Closing the window any way (the launcher closes a left-over one) unloads it.
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void Msg_Change();

    qint64 lastTick_ = -1;
};

// Sets the message: loads the window when it is not loaded, then logs the text.
void SetWaitMessage(const QString& text);
// Unloads the window (its timer ends with it); the next message loads it afresh.
void UnloadWait();
// The loaded window, or nullptr.
Wait* WaitWindow();
// The wait's message on the screen now, if a wait shows: called as a local event loop of the program
// ends (a transfer, a box), after which it may work a long while without handling events.
void KeepWaitWordsInSight();
