#include "shell/dialogs/MsgBox.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/dialogs/BoxOwner.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/keyboard/ActionMessages.h"
#include "shell/keyboard/TypeAhead.h"
#include "shell/platform/DialogHost.h"
#include "shell/platform/WindowFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>

namespace {
constexpr int Px(int twips)
{
    return twips / 15;
}

QMessageBox::Icon IconOf(int style)
{
    switch (style & 0x70) {
    case 16: return QMessageBox::Critical;
    case 32: return QMessageBox::Question;
    case 48: return QMessageBox::Warning;
    case 64: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// A box that needs an answer: neither Escape (from whichever of its buttons has the focus) nor its
// close button closes it, so nothing goes on with an answer nobody gave.
class AnswerRequired : public QObject {
public:
    explicit AnswerRequired(QWidget* box) : QObject(box) { box->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel))
            return true;
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return false;
    }
};

// The standard box. A question with only "Oui" and "Non" has no third answer: it needs one, so a
// keeper's work never goes on a "Non" nobody gave. Boxes with a cancel-like button keep closing as
// that button.
class StandardBox : public QMessageBox {
public:
    StandardBox(Icon icon, const QString& title, const QString& text, bool answerRequired, QWidget* parent)
        : QMessageBox(icon, title, text, QMessageBox::NoButton, parent)
    {
        if (answerRequired)
            new AnswerRequired(this);
    }
};

QPointer<QWidget>& Opening()
{
    static QPointer<QWidget> window;
    return window;
}

// The window that raised a box, which the box centres on as a desktop's boxes do: the one the keeper
// works in (a box raised from another box stands over that box). None before any window is active:
// the box then stands in the middle of the screen.
QWidget* RaisingWindow()
{
    // A window being opened is shown before the window manager makes it active: until then the
    // active window is still the launcher that opened it, and the boxes of the load are the new
    // window's all the same.
    if (QWidget* opening = Opening(); opening && opening->isVisible()) {
        QWidget* modal = QApplication::activeModalWidget();
        return modal ? modal : opening->window();
    }
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // Before the window manager has made a window active (the launcher's disclaimer at start-up),
    // a box stands over the one main window shown, if there is only one.
    QWidget* only = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !qobject_cast<QMainWindow*>(w))
            continue;
        if (only)
            return nullptr;
        only = w;
    }
    return only;
}

// Centres the box's frame on its owner's frame once the box's size is final, just before the box is
// mapped. Qt's own centring takes the box's position for its frame's before the window manager has
// framed it, and the box then stands a title bar higher than the middle of its owner. The box's
// frame is taken to be like its owner's.
class CentreOnOwner : public QObject {
public:
    explicit CentreOnOwner(QWidget* box) : box_(box)
    {
        box_->winId();
        box_->windowHandle()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        QWidget* owner = box_->parentWidget() ? box_->parentWidget()->window() : nullptr;
        if (event->type() != QEvent::Show || !owner || !owner->isVisible() || !owner->screen())
            return false;
        const QMargins frame = WindowFrame(owner);
        QRect outer(QPoint(), box_->size().grownBy(frame));
        outer.moveCenter(owner->frameGeometry().center());
        const QPoint at = KeptInside(outer, owner->screen()->availableGeometry());
        box_->setGeometry(QRect(at + QPoint(frame.left(), frame.top()), box_->size()));
        return false;
    }

private:
    QWidget* box_;
};

// A window being opened and shown a moment ago is not on the screen yet: the window manager places,
// frames and maps it a little later. A box centred on it before then would stand where the window
// never goes, so the box waits until the window is on the screen, for a bounded while, holding back
// the keeper's input.
void WaitUntilOnScreen(QWidget* owner)
{
    const QPointer<QWidget> window = owner ? owner->window() : nullptr;
    if (!window || window != Opening() || !window->isVisible() || window->isMinimized() ||
        !window->windowHandle())
        return;
    constexpr int kPatienceMs = 2000;
    QElapsedTimer since;
    since.start();
    // Wakes the wait below when no event comes.
    QTimer tick;
    tick.start(20);
    while (window && window->isVisible() && window->windowHandle() && !window->windowHandle()->isExposed() &&
           since.elapsed() < kPatienceMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

// Where a window manager runs, it hands the activation back to the window a transient box stood over
// once the box is gone, if that window had it when the box opened. The offscreen platform the tests
// run on has none: nothing would.
bool WindowManagerGivesBack()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

// What an answer's handler does once its box has closed, until the event loop runs again: the windows
// it opens or brings forward, and where it leaves the cursor of the window the box stood over.
class AnswerAftermath : public QObject {
public:
    AnswerAftermath(QWidget* window, QWidget* focus)
        : window_(window), focus_(focus), focusAtClose_(window->focusWidget())
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            qApp->removeEventFilter(this);
            GiveBack();
            deleteLater();
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool shownOrRaised = event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange;
        if (shownOrRaised && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            // A tool, the please-wait window or a dialog; not a tooltip, a menu or a list's drop-down.
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && w != window_ && (type == Qt::Window || type == Qt::Dialog))
                others_.emplace_back(w);
        }
        return false;
    }

private:
    // The window the box stood over gets the activation back, unless the handler opened or brought
    // forward another window, which stays where it was put; and its cursor where it was, unless the
    // handler put it somewhere else.
    void GiveBack()
    {
        for (const QPointer<QWidget>& other : others_)
            if (other && other->isVisible() && !other->isMinimized())
                return;
        if (!window_ || !window_->isVisible() || window_->isMinimized() || QApplication::activeModalWidget())
            return;
        const bool focusMoved = window_->focusWidget() != focusAtClose_;
        window_->raise();
        window_->activateWindow();
        if (!focusMoved && focus_ && focus_->window() == window_ && focus_->isVisible() &&
            focus_->isEnabled())
            focus_->setFocus(Qt::ActiveWindowFocusReason);
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
    QPointer<QWidget> focusAtClose_;
    std::vector<QPointer<QWidget>> others_;
};

// Once a box is answered, what its handler does next wins: a window it opens or brings forward, a box
// it puts the cursor in. Only when it does neither does the window the box stood over become the
// active one again, its cursor where it was. For a box over the active window the window manager sees
// to that. A box over a window that never was active (one still opening while the launcher is) is
// followed by the window manager's choice, the launcher under openbox: that window is given the
// activation back here, from the event loop, once the handler has returned.
class GiveBack {
public:
    explicit GiveBack(QWidget* owner)
        : window_(owner ? owner->window() : nullptr), focus_(window_ ? window_->focusWidget() : nullptr),
          needed_(window_ && (QApplication::activeWindow() != window_ || !WindowManagerGivesBack()))
    {
    }
    // Once the box has closed, before what the answer runs.
    void Later() const
    {
        if (needed_ && window_)
            new AnswerAftermath(window_, focus_);
    }

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
    bool needed_ = false;
};

// Shows the box over its owner and waits for its answer.
int ExecOverOwner(QDialog& box)
{
    WaitUntilOnScreen(box.parentWidget());
    const GiveBack back(box.parentWidget());
    TypeAhead::BoxShows(&box);
    const int result = box.exec();
    TypeAhead::BoxAnswered(&box);
    // A window manager raises a modal box's window with the box: the please-wait window of the
    // operation under way stays in sight over it, its message too, whatever half of the blink the box
    // ended in: the operation goes on at once, without handling events.
    if (Wait* wait = WaitWindow(); wait && wait->isVisible()) {
        wait->raise();
        wait->ShowWords();
    }
    back.Later();
    return result;
}

// `shown` tells whether the box was shown (not held back while the keeper types, nor said already).
int RunStandardBox(const QString& text, int style, const QString& title, bool* shown = nullptr)
{
    // A plain message shown already in the keeper's action under way is not shown again.
    const bool plain = (style & 7) == vbOKOnly;
    const QString said = QStringLiteral("MsgBox\n") + title + u'\n' + text;
    if (plain && ActionMessages::EarlierAnswer(said)) {
        if (shown)
            *shown = false;
        return vbOK;
    }
    DialogCall call;
    call.kind = DialogKind::MessageBox;
    call.title = title;
    call.text = text;
    call.style = style;
    const ActionMessages::BoxUp up;
    const int answer =
        RunDialog(call, [&]() -> QVariant {
            StandardBox box(IconOf(style), title, text, (style & 7) == vbYesNo, RaisingWindow());
            CentreOnOwner centring(&box);
            struct B {
                QMessageBox::StandardButton b;
                int code;
            };
            std::vector<B> buttons;
            switch (style & 7) {
            case 1: buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
            case 2:
                buttons = {{QMessageBox::Abort, vbAbort},
                           {QMessageBox::Retry, vbRetry},
                           {QMessageBox::Ignore, vbIgnore}};
                break;
            case 3:
                buttons = {
                    {QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
                break;
            case 4: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
            case 5: buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
            default: buttons = {{QMessageBox::Ok, vbOK}}; break;
            }
            QMessageBox::StandardButtons set;
            for (auto& b : buttons)
                set |= b.b;
            box.setStandardButtons(set);
            static const QHash<QMessageBox::StandardButton, QString> french = {
                {QMessageBox::Ok, QStringLiteral("OK")},
                {QMessageBox::Cancel, QStringLiteral("Annuler")},
                {QMessageBox::Yes, QStringLiteral("Oui")},
                {QMessageBox::No, QStringLiteral("Non")},
                {QMessageBox::Abort, QStringLiteral("Abandonner")},
                {QMessageBox::Retry, QStringLiteral("Réessayer")},
                {QMessageBox::Ignore, QStringLiteral("Ignorer")},
            };
            for (auto& b : buttons)
                box.button(b.b)->setText(french.value(b.b));
            if ((style & vbDefaultButton2) && buttons.size() > 1)
                box.setDefaultButton(buttons[1].b);
            ExecOverOwner(box);
            auto clicked = box.standardButton(box.clickedButton());
            for (auto& b : buttons)
                if (b.b == clicked)
                    return b.code;
            // Escape or the close box: the cancel-like answer when there is one.
            return ClosedMessageBoxAnswer(style);
        }).toInt();
    if (shown)
        *shown = !call.deferred;
    if (plain && !call.deferred)
        ActionMessages::Answered(said, answer);
    return answer;
}
} // namespace

QString AnswerName(int code)
{
    switch (code) {
    case 1: return QStringLiteral("OK");
    case 2: return QStringLiteral("Annuler");
    case 3: return QStringLiteral("Abandonner");
    case 4: return QStringLiteral("Réessayer");
    case 5: return QStringLiteral("Ignorer");
    case 6: return QStringLiteral("Oui");
    case 7: return QStringLiteral("Non");
    default: return {};
    }
}

int MsgBoxPlain(const QString& text, int style, const QString& title)
{
    return RunStandardBox(text, style, title);
}

namespace {

struct HeldBox {
    QString text;
    int style = 0;
    QString title;
};

// The boxes an OneBoxForAll holds while it lives; none held when it is null.
QList<HeldBox>*& HeldBoxes()
{
    static QList<HeldBox>* held = nullptr;
    return held;
}

int Gravity(int style)
{
    switch (style & 0x70) {
    case vbCritical: return 3;
    case vbExclamation: return 2;
    case vbInformation: return 1;
    default: return 0;
    }
}

} // namespace

OneBoxForAll::OneBoxForAll() : outer_(HeldBoxes() == nullptr)
{
    if (outer_)
        HeldBoxes() = new QList<HeldBox>;
}

OneBoxForAll::~OneBoxForAll()
{
    if (!outer_)
        return;
    const std::unique_ptr<QList<HeldBox>> held(std::exchange(HeldBoxes(), nullptr));
    if (held->isEmpty())
        return;
    QStringList texts;
    int icon = 0;
    for (const HeldBox& box : *held) {
        texts << box.text;
        if (Gravity(box.style) > Gravity(icon))
            icon = box.style & 0x70;
    }
    MsgBoxLogged(texts.join(QStringLiteral("\n\n")), icon, held->first().title);
}

int MsgBoxLogged(const QString& text, int style, const QString& title)
{
    if (QList<HeldBox>* held = HeldBoxes(); held && (style & 0x0F) == vbOKOnly) {
        held->append({text, style, title});
        return vbOK;
    }
    bool shown = false;
    const int answer = RunStandardBox(text, style, title, &shown);
    // A box held back under the typing was not seen: it is logged when it shows.
    if (shown)
        LogEntry(title, AnswerName(answer), text);
    return answer;
}

void ReportShellOpenFailures()
{
    SetShellOpenReport(
        [](const QString& text) { MsgBoxLogged(text, vbExclamation, QStringLiteral("Pelvarion")); });
}

MyMsgBox::MyMsgBox(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    // The system's message font.
    const QFont messageFont = QApplication::font("QMessageBox");
    for (int i = 0; i < 3; ++i) {
        Msg[i] = new QLabel(this);
        Msg[i]->setWordWrap(true);
        Msg[i]->setTextFormat(Qt::PlainText);
        QFont f = messageFont;
        f.setBold(i == 1);
        Msg[i]->setFont(f);
        Msg[i]->setGeometry(Px(795), Px(120), Px(5115), 0);
    }
    for (int i = 1; i <= 3; ++i) {
        Cmd[i] = new QPushButton(this);
        Cmd[i]->hide();
        Cmd[i]->setGeometry(0, Px(720), Px(972), Px(372));
        // The button with the focus is the one Enter presses, as on the keeper's desktop.
        Cmd[i]->setAutoDefault(true);
        connect(Cmd[i], &QPushButton::clicked, this, [this, i] { Cmd_Click(i); });
    }
    Picture = new QLabel(this);
    Picture->setGeometry(Px(120), Px(120), Px(570), Px(555));
    Picture->hide();
}

void MyMsgBox::Setup(int style, const QString& title, const QString& text, const QString& c1,
                     const QString& c2, const QString& c3)
{
    QString display = text;
    display.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    const int picture = style & ~vbDefaultButton2;
    if (picture == 32)
        icon = QStyle::SP_MessageBoxQuestion;
    else if (picture == 48)
        icon = QStyle::SP_MessageBoxWarning;
    else if (picture == 64)
        icon = QStyle::SP_MessageBoxInformation;
    if (icon != QStyle::SP_CustomBase) {
        Picture->setPixmap(this->style()->standardIcon(icon).pixmap(Px(555)));
        Picture->show();
    }
    setWindowTitle(title);

    const int width = Px(5115);
    auto place = [&](QLabel* label, const QString& part) {
        label->setText(part);
        label->setFixedWidth(width);
        label->setFixedHeight(part.isEmpty() ? 0 : label->heightForWidth(width));
    };
    const qsizetype b = display.indexOf(QStringLiteral("[B]"));
    if (b < 0) {
        place(Msg[0], display);
        place(Msg[1], {});
        place(Msg[2], {});
        Msg[1]->hide();
        Msg[2]->hide();
    } else {
        qsizetype e = display.indexOf(QStringLiteral("[/B]"), b + 3);
        if (e < 0)
            e = display.size();
        place(Msg[0], display.left(b));
        place(Msg[1], display.mid(b + 3, e - b - 3));
        place(Msg[2], display.mid(e + 4));
    }

    const QFontMetrics metrics(font());
    const QString captions[4] = {{}, c1, c2, c3};
    int row = 0;
    for (int i = 1; i <= 3; ++i) {
        Cmd[i]->setText(captions[i]);
        Cmd[i]->setFixedWidth(
            std::max(metrics.horizontalAdvance(captions[i]) + Px(200), Cmd[i]->sizeHint().width()));
        if (!captions[i].isEmpty()) {
            Cmd[i]->show();
            row += (row ? Px(200) : 0) + Cmd[i]->width();
        }
    }
    // Long captions widen the box rather than run past its edges.
    const int outerWidth = std::max(Px(6015), row + 2 * Px(200));
    Msg[1]->move(Msg[0]->x(), Msg[0]->y() + Msg[0]->height());
    Msg[2]->move(Msg[1]->x(), Msg[1]->y() + Msg[1]->height());
    const int top = Msg[2]->y() + Msg[2]->height() + Px(200);
    int left = (outerWidth - row) / 2;
    for (int i = 1; i <= 3; ++i) {
        Cmd[i]->move(left, top);
        left += Cmd[i]->width() + Px(200);
    }
    setFixedSize(outerWidth, top + Px(372) + Px(700) - 30);
    // The default button has the focus when the box opens (the box itself is not shown yet): the
    // first, or the second where the first would throw away what the keeper said last.
    const int first = (style & vbDefaultButton2) && !Cmd[2]->isHidden() ? 2 : 1;
    if (!Cmd[first]->isHidden())
        Cmd[first]->setFocus();
}

int MyMsgBox::DefaultButton() const
{
    for (int i = 1; i <= 3; ++i)
        if (Cmd[i] == focusWidget())
            return i;
    return 0;
}

void MyMsgBox::Cmd_Click(int index)
{
    G_MsgBoxAnswer = index;
    // The labels hold LF line ends; the log is CR LF throughout, and a CR LF pair is never taken for
    // a doubled LF there, so the blank lines of the message stay in the log.
    auto crlf = [](QString part) { return part.replace(u'\n', QStringLiteral("\r\n")); };
    LogEntry(windowTitle(), Cmd[index]->text(),
             crlf(Msg[0]->text()) + QStringLiteral("\r\n") + crlf(Msg[1]->text()) + QStringLiteral("\r\n") +
                 crlf(Msg[2]->text()));
    done(index);
}

OpeningWindow::OpeningWindow(QWidget* window) : previous_(Opening())
{
    Opening() = window;
}

OpeningWindow::~OpeningWindow()
{
    Opening() = previous_;
}

PlacedOverOwner::PlacedOverOwner(QWidget* box)
{
    WaitUntilOnScreen(box->parentWidget());
    centring_ = std::make_unique<CentreOnOwner>(box);
}

PlacedOverOwner::~PlacedOverOwner() = default;

void MyMsgBox::RequireAnswer()
{
    new AnswerRequired(this);
}

namespace {

int RunMsgBoxEx(bool answerRequired, int style, const QString& title, const QString& text,
                const QString& caption1, const QString& caption2, const QString& caption3)
{
    // A box closed by its frame answers 0, never an earlier box's answer.
    G_MsgBoxAnswer = 0;
    // Shown already in the keeper's action under way: the keeper has answered it.
    const QString said = QStringLiteral("MsgBoxEx\n%1\n%2\n%3\n%4\n%5\n%6")
                             .arg(QString::number(style), title, text, caption1, caption2, caption3);
    if (const std::optional<int> earlier = ActionMessages::EarlierAnswer(said))
        return G_MsgBoxAnswer = *earlier;
    MyMsgBox box(RaisingWindow());
    box.Setup(style, title, text, caption1, caption2, caption3);
    if (answerRequired)
        box.RequireAnswer();
    DialogCall call;
    call.kind = DialogKind::MessageBoxEx;
    call.title = title;
    call.text = text;
    call.style = style;
    call.buttons = {caption1, caption2, caption3};
    call.window = &box;
    // The box gets its native window only when it really shows: one made for a box a script answers
    // would stand, unseen, between its owner and the activation the owner is about to get.
    const ActionMessages::BoxUp up;
    const QVariant scripted = RunDialog(call, [&]() -> QVariant {
        CentreOnOwner centring(&box);
        return ExecOverOwner(box);
    });
    // A scripted answer presses that button, so it is logged like a real press. A box held back under
    // the typing answers 0, as one closed by its frame, and logs nothing.
    if (!call.deferred && DialogsIntercepted() && G_MsgBoxAnswer == 0) {
        const int index = scripted.toInt();
        if (index >= 1 && index <= 3 && box.Cmd[index]->isVisibleTo(&box))
            box.Cmd_Click(index);
    }
    if (!call.deferred)
        ActionMessages::Answered(said, G_MsgBoxAnswer);
    return G_MsgBoxAnswer;
}

} // namespace

int MsgBoxEx(int style, const QString& title, const QString& text, const QString& caption1,
             const QString& caption2, const QString& caption3)
{
    return RunMsgBoxEx(false, style, title, text, caption1, caption2, caption3);
}

int MsgBoxExAnswered(int style, const QString& title, const QString& text, const QString& caption1,
                     const QString& caption2, const QString& caption3)
{
    return RunMsgBoxEx(true, style, title, text, caption1, caption2, caption3);
}
