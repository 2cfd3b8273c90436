#include "shell/keyboard/MenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <vector>

namespace {

const char* const kFollowed = "pelvarionMenuKeys";

// The titles the keyboard can reach, in the bar's order.
std::vector<QAction*> Reachable(QMenuBar* bar)
{
    std::vector<QAction*> titles;
    for (QAction* a : bar->actions())
        if (!a->isSeparator() && a->isVisible() && a->isEnabled())
            titles.push_back(a);
    return titles;
}

std::vector<QAction*> Answering(QMenuBar* bar, QChar letter)
{
    std::vector<QAction*> titles;
    for (QAction* a : Reachable(bar))
        if (MenuKeys::LetterOf(a->text()) == letter)
            titles.push_back(a);
    return titles;
}

QChar LetterOfKey(const QKeyEvent* key)
{
    const int k = key->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return QChar(u'A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return QChar(u'0' + (k - Qt::Key_0));
    return key->text().isEmpty() ? QChar() : MenuKeys::LetterOf(key->text().left(1));
}

void SendKey(QMenuBar* bar, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &press);
}

// The open menu's first item lit, as Down does (a submenu is not opened by it).
void SelectFirst(QMenu* menu)
{
    if (menu->isVisible() && !menu->activeAction()) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &down);
    }
}

// One bar's letters: an Alt shortcut for each letter a title answers to, remade when the titles
// change, and the letters typed while the keys are on the bar.
class Follower : public QObject {
public:
    explicit Follower(QMenuBar* bar) : QObject(bar), bar_(bar)
    {
        bar->installEventFilter(this);
        Rebuild();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != bar_)
            return false;
        switch (event->type()) {
        case QEvent::ActionAdded:
        case QEvent::ActionRemoved:
        case QEvent::ActionChanged:
            if (!pending_) {
                pending_ = true;
                QTimer::singleShot(0, this, [this] { Rebuild(); });
            }
            return false;
        case QEvent::KeyPress: {
            // A letter while the keys are on the bar (or in one of its menus, which passes on the keys
            // it has no use for).
            auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            if (mods != Qt::NoModifier && mods != Qt::AltModifier && mods != Qt::ShiftModifier)
                return false;
            const QChar letter = LetterOfKey(key);
            return !letter.isNull() && MenuKeys::Press(bar_, letter);
        }
        default: return false;
        }
    }

private:
    void Rebuild()
    {
        pending_ = false;
        for (QShortcut* s : shortcuts_)
            delete s;
        shortcuts_.clear();
        QString letters;
        for (QAction* a : bar_->actions()) {
            const QChar letter = a->isSeparator() ? QChar() : MenuKeys::LetterOf(a->text());
            if (letter.isNull() || letters.contains(letter))
                continue;
            letters += letter;
            const int key = letter.isDigit() ? Qt::Key_0 + (letter.unicode() - u'0')
                                             : Qt::Key_A + (letter.unicode() - u'A');
            // The bar's own: it answers while the bar shows in the active window.
            auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(key)), bar_);
            shortcut->setContext(Qt::WindowShortcut);
            auto press = [bar = QPointer<QMenuBar>(bar_), letter] {
                if (bar)
                    MenuKeys::Press(bar, letter);
            };
            connect(shortcut, &QShortcut::activated, this, press);
            connect(shortcut, &QShortcut::activatedAmbiguously, this, press);
            shortcuts_.push_back(shortcut);
        }
    }

    QMenuBar* bar_;
    std::vector<QShortcut*> shortcuts_;
    bool pending_ = false;
};

} // namespace

namespace MenuKeys {

void OnPolish(QObject* watched)
{
    if (auto* bar = qobject_cast<QMenuBar*>(watched))
        Follow(bar);
}

void Follow(QMenuBar* bar)
{
    if (!bar || bar->property(kFollowed).toBool())
        return;
    bar->setProperty(kFollowed, true);
    new Follower(bar);
}

QChar LetterOf(const QString& title)
{
    QString unmarked = title;
    unmarked.remove(QStringLiteral("&&"));
    if (unmarked.contains(u'&'))
        return {};
    for (const QChar c : title) {
        if (c.isSpace())
            continue;
        // "É" answers to E, as the keyboard's letter does.
        const QChar base = QString(c).normalized(QString::NormalizationForm_D).at(0).toUpper();
        if ((base >= u'A' && base <= u'Z') || (base >= u'0' && base <= u'9'))
            return base;
        return {};
    }
    return {};
}

bool Press(QMenuBar* bar, QChar letter)
{
    static bool pressing = false;
    if (pressing || !bar->isVisible())
        return false;
    const std::vector<QAction*> titles = Answering(bar, letter);
    if (titles.empty())
        return false;
    QAction* current = bar->activeAction();
    QAction* target = titles.front();
    // Two titles with the same letter: each press goes on to the next one.
    for (std::size_t i = 0; i < titles.size(); ++i)
        if (titles[i] == current)
            target = titles[(i + 1) % titles.size()];
    const bool alone = titles.size() == 1;
    if (!current) {
        // From a box: the menu opens on its first item, an item of the bar runs.
        if (target->menu()) {
            bar->setActiveAction(target);
            if (alone)
                SelectFirst(target->menu());
        } else if (alone) {
            target->trigger();
        } else {
            bar->setActiveAction(target);
        }
        return true;
    }
    // The keys are on the bar (Alt, or one of its menus open): the bar's own arrows take them to the
    // title, and its Return or Down opens it.
    pressing = true;
    const qsizetype steps = bar->actions().size();
    for (qsizetype i = 0; i < steps && bar->activeAction() && bar->activeAction() != target; ++i)
        SendKey(bar, Qt::Key_Right);
    pressing = false;
    if (bar->activeAction() != target)
        return false;
    if (!alone)
        return true; // the keeper picks it with Return or Down
    if (!target->menu())
        SendKey(bar, Qt::Key_Return);
    else if (!target->menu()->isVisible())
        SendKey(bar, Qt::Key_Down);
    return true;
}

} // namespace MenuKeys
