#include "shell/dialogs/PleaseWait.h"

#include "shell/core/Log.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <chrono>

namespace {
QPointer<Wait>& Instance()
{
    static QPointer<Wait> instance;
    return instance;
}
constexpr int Px(int twips)
{
    return twips / 15;
}

// The window whose operation the wait tells of: the active one, or the window under the box that is
// active. The wait belongs to it, and a window manager keeps a window's dialogs over it: when a box
// of the operation is answered, or the keeper clicks into the window, it comes up with its wait still
// over it, not over the wait.
QWidget* WaitOwner()
{
    QWidget* owner = QApplication::activeWindow();
    while (owner && owner->isModal() && owner->parentWidget())
        owner = owner->parentWidget()->window();
    return owner;
}
} // namespace

// A dialog, not a plain window: only a dialog is told to the window manager as its owner's own (on X,
// WM_TRANSIENT_FOR); a plain window went under its owner at the owner's first raise.
Wait::Wait(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Wait"));
    setWindowTitle(QStringLiteral("Merci de patienter ..."));
    // It tells of the operation the keeper's window runs and takes no keys: that window stays the
    // active one, and the boxes of the operation stand over it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Wide enough for the bold start-up message on one line beside the picture.
    setFixedSize(Px(6300), Px(1500));

    // The picture is drawn when the window first shows (see setVisible): most waits end before that.
    Picture = new QLabel(this);
    Picture->setMinimumSize(32, 32);
    Msg = new QLabel(this);
    Msg->setAlignment(Qt::AlignCenter);
    QFont font = Msg->font();
    font.setBold(true);
    Msg->setFont(font);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Picture);
    layout->addWidget(Msg, 1);

    Clock = [] {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
    Timer = new QTimer(this);
    Timer->setInterval(500);
    connect(Timer, &QTimer::timeout, this, [this] {
        // A failing tick must never disturb the operation it waits for.
        try {
            Timer_Timer();
        } catch (...) {
        }
    });
    Form_Load();
    Timer->start();
}

void Wait::Form_Load()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Centred, one window height below the top of the work area: clear of most windows' title bars.
    move(area.center().x() - width() / 2, area.top() + height());
    TickState = 0;
}

void Wait::setVisible(bool visible)
{
    // Looked up in the desktop's icon theme, which costs more than a wait that never shows.
    if (visible && Picture->pixmap().isNull())
        Picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    // An operation begun as a box of it closed found no window active yet: by the time the wait shows,
    // its window has the activation back, and the wait becomes that window's own.
    if (visible && !parentWidget()) {
        if (QWidget* owner = WaitOwner(); owner && owner != this) {
            const QPoint at = pos();
            setParent(owner, windowFlags());
            move(at);
        }
    }
    QWidget::setVisible(visible);
    // It shows a while after the operation began, once the keeper works in its window: a window manager
    // would slip it under that window, out of sight.
    if (visible)
        raise();
}

void Wait::SetMessage(const QString& text)
{
    if (Msg->text() == text)
        return;
    Msg->setText(text);
    Msg_Change();
}

QString Wait::Message() const
{
    return Msg->text();
}

void Wait::Msg_Change()
{
    LogEntry(Msg->text(), QString(), QString());
}

void Wait::Timer_Timer()
{
    // A tick that comes well after its interval found the event loop held up: the program works between
    // turns of the loop, and may again as soon as this turn ends.
    const qint64 now = Clock();
    const bool late = lastTick_ >= 0 && now - lastTick_ > Timer->interval() + Timer->interval() / 10;
    lastTick_ = now;
    switch (TickState) {
    case 0: TickState = 1; break;
    case 1:
        Msg->setVisible(true);
        show();
        TickState = 2;
        break;
    default:
        // The message goes out only while the loop turns freely, the next tick bringing it back half a
        // second later; after a late tick it stays for the work that may follow.
        Msg->setVisible(!Msg->isVisible() || late);
        // Painted now, not at the loop's next turn, which a long work may put off.
        repaint();
        break;
    }
}

void Wait::ShowWords()
{
    if (TickState < 2 || !Msg->isHidden())
        return;
    Msg->setVisible(true);
    repaint();
}

void Wait::closeEvent(QCloseEvent* event)
{
    Timer->stop();
    if (Instance() == this)
        Instance() = nullptr;
    deleteLater();
    QWidget::closeEvent(event);
}

void SetWaitMessage(const QString& text)
{
    if (!Instance())
        Instance() = new Wait(WaitOwner());
    Instance()->SetMessage(text);
}

void UnloadWait()
{
    Wait* wait = Instance().data();
    Instance() = nullptr;
    if (wait) {
        wait->Timer->stop();
        delete wait;
    }
}

Wait* WaitWindow()
{
    return Instance().data();
}

void KeepWaitWordsInSight()
{
    if (Wait* wait = Instance().data())
        wait->ShowWords();
}
