// Tab goes from one box the keeper can type in to the next. A box that only shows what the window
// wrote (read-only, however it became so) is passed by and still takes a click, so that its text can
// be copied; made editable again at run time it is back in the chain. Every tool the launcher
// registers is walked with Tab on every page of its tabs, from its first box round to it again:
// no read-only box takes the focus, and every box the keeper can type in is reached.

#include "app/RegisterAllTools.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/keyboard/Keyboard.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <set>

namespace {

// Whether `w` is a text box, and if so whether it is read-only.
std::optional<bool> ReadOnlyBox(const QWidget* w)
{
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(w))
        return text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->isReadOnly();
    return std::nullopt;
}

// The window's own text boxes: not the editor inside a drop-down or a spin box, which belongs to it.
QList<QWidget*> TextBoxes(QWidget* window)
{
    QList<QWidget*> boxes;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!ReadOnlyBox(w))
            continue;
        bool part = false;
        for (QWidget* p = w->parentWidget(); p && p != window && !part; p = p->parentWidget())
            part = qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p);
        if (!part)
            boxes << w;
    }
    return boxes;
}

// What a keeper would call the box: its name, or the text it shows, with its place in the window.
QString Describe(const QWidget* box, const QWidget* window)
{
    QString text = box->objectName();
    if (text.isEmpty()) {
        if (auto* line = qobject_cast<const QLineEdit*>(box))
            text = QStringLiteral("\"") + line->text().left(20) + QStringLiteral("\"");
        else
            text = QString::fromLatin1(box->metaObject()->className());
    }
    const QPoint at = box->mapTo(window, QPoint(0, 0));
    return QStringLiteral("box %1 at (%2,%3)").arg(text).arg(at.x()).arg(at.y());
}

using MakeBox = std::function<QWidget*(QWidget*)>;
using SetReadOnly = std::function<void(QWidget*, bool)>;

template <class Box> std::pair<MakeBox, SetReadOnly> Kind()
{
    return {[](QWidget* parent) -> QWidget* { return new Box(parent); },
            [](QWidget* box, bool on) { static_cast<Box*>(box)->setReadOnly(on); }};
}

} // namespace

class TestTabChain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The rule on a small window of its own, for each kind of text box.
    void readOnlyBoxIsPassedBy_data();
    void readOnlyBoxIsPassedBy();
    void boxKeptFromFocusKeepsItsChoice_data();
    void boxKeptFromFocusKeepsItsChoice();

    void everyToolTabsThroughItsTypedBoxes_data();
    void everyToolTabsThroughItsTypedBoxes();
};

void TestTabChain::initTestCase()
{
    RegisterAllTools();
    // As the program starts (the test support did it already: a second call changes nothing).
    Keyboard::Install();
}

void TestTabChain::init()
{
    TestEnv::Fresh();
    TestEnv::InstallProgramFiles();
    // Whatever a tool asks at its opening gets the answer that changes nothing.
    Dialogs::HandleAll(QuietAnswer);
}

void TestTabChain::cleanup()
{
    Dialogs::Clear();
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
}

void TestTabChain::readOnlyBoxIsPassedBy_data()
{
    QTest::addColumn<MakeBox>("make");
    QTest::addColumn<SetReadOnly>("setReadOnly");
    const auto add = [](const char* name, std::pair<MakeBox, SetReadOnly> kind) {
        QTest::newRow(name) << kind.first << kind.second;
    };
    add("line", Kind<QLineEdit>());
    add("text", Kind<QTextEdit>());
    add("plain text", Kind<QPlainTextEdit>());
}

// first, box, last in a column: Tab from first goes to last while box is read-only, to box and on to
// last while it is editable; a click puts the focus in box either way.
void TestTabChain::readOnlyBoxIsPassedBy()
{
    QFETCH(MakeBox, make);
    QFETCH(SetReadOnly, setReadOnly);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    QWidget* box = make(&window);
    auto* last = new QLineEdit(&window);
    for (QWidget* w : {static_cast<QWidget*>(first), box, static_cast<QWidget*>(last)})
        column->addWidget(w);
    const Qt::FocusPolicy own = box->focusPolicy();
    // Made read-only before the window shows, as a window builds its result boxes.
    setReadOnly(box, true);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    const auto tabFromFirst = [&] {
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Tab);
        return window.focusWidget();
    };
    QCOMPARE(tabFromFirst(), last);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(window.focusWidget(), box);

    // The window makes it editable, then read-only again, at run time.
    setReadOnly(box, false);
    QCOMPARE(box->focusPolicy(), own);
    QCOMPARE(tabFromFirst(), box);
    // Tab goes on from it, a box of many lines too.
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(window.focusWidget(), last);
    setReadOnly(box, true);
    QCOMPARE(tabFromFirst(), last);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(window.focusWidget(), box);
}

void TestTabChain::boxKeptFromFocusKeepsItsChoice_data()
{
    readOnlyBoxIsPassedBy_data();
}

void TestTabChain::boxKeptFromFocusKeepsItsChoice()
{
    QFETCH(MakeBox, make);
    QFETCH(SetReadOnly, setReadOnly);
    QWidget window;
    QWidget* box = make(&window);
    box->setFocusPolicy(Qt::NoFocus);
    setReadOnly(box, true);
    window.show();
    QCOMPARE(box->focusPolicy(), Qt::NoFocus);
    setReadOnly(box, false);
    QCOMPARE(box->focusPolicy(), Qt::NoFocus);
    // A policy the window sets while the box is read-only stands when it becomes editable.
    box->setFocusPolicy(Qt::StrongFocus);
    setReadOnly(box, true);
    QCOMPARE(box->focusPolicy(), Qt::ClickFocus);
    box->setFocusPolicy(Qt::TabFocus);
    setReadOnly(box, false);
    QCOMPARE(box->focusPolicy(), Qt::TabFocus);
}

void TestTabChain::everyToolTabsThroughItsTypedBoxes_data()
{
    QTest::addColumn<int>("index");
    for (const ToolEntry& e : ToolTable())
        QTest::newRow(qPrintable(e.formName)) << e.index;
}

void TestTabChain::everyToolTabsThroughItsTypedBoxes()
{
    QFETCH(int, index);
    QPointer<ToolForm> w = ToolWindow(index);
    QVERIFY(w);
    w->LoadForm();
    if (!w->IsLoaded())
        QSKIP("the window closed itself at load");
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));

    QStringList faults;
    const auto fault = [&](const QString& text) {
        if (!faults.contains(text))
            faults << text;
    };
    QList<std::pair<QTabWidget*, int>> pages = {{nullptr, 0}};
    for (QTabWidget* tabs : w->findChildren<QTabWidget*>())
        for (int p = 0; p < tabs->count(); ++p)
            pages.append({tabs, p});
    for (const auto& [tabs, page] : pages) {
        if (tabs) {
            tabs->setCurrentIndex(page);
            QCoreApplication::processEvents();
        }
        const QList<QWidget*> boxes = TextBoxes(w);
        QList<QWidget*> typed;
        for (QWidget* box : boxes) {
            if (*ReadOnlyBox(box)) {
                // Out of the chain, and still taking a click.
                if (box->focusPolicy() != Qt::ClickFocus)
                    fault(Describe(box, w) +
                          QStringLiteral(": read-only, focus policy %1").arg(int(box->focusPolicy())));
            } else if (box->isVisibleTo(w) && box->isEnabled()) {
                typed << box;
            }
        }
        if (typed.isEmpty())
            continue;

        // Tab from the first box the keeper can type in, round the chain back to it.
        int stops = 2;
        for (QWidget* c : w->findChildren<QWidget*>())
            stops += c->focusPolicy() & Qt::TabFocus ? 1 : 0;
        std::set<QWidget*> reached = {typed.first()};
        QStringList order = {Describe(typed.first(), w)};
        typed.first()->setFocus();
        QWidget* at = typed.first();
        for (int i = 0; i < stops; ++i) {
            QTest::keyClick(at, Qt::Key_Tab);
            QWidget* next = w->focusWidget();
            if (!next || next == at) {
                fault(QStringLiteral("Tab stays in ") + Describe(at, w));
                break;
            }
            if (next == typed.first())
                break;
            const std::optional<bool> readOnly = ReadOnlyBox(next);
            if (readOnly && *readOnly)
                fault(QStringLiteral("Tab from ") + Describe(at, w) + QStringLiteral(" stops on read-only ") +
                      Describe(next, w));
            reached.insert(next);
            if (typed.contains(next))
                order << Describe(next, w);
            at = next;
        }
        // The order read out, for a reader to hold against the window's reading order.
        qInfo("%s: %s", qPrintable(w->FormName()), qPrintable(order.join(QStringLiteral(" → "))));
        for (QWidget* box : typed)
            if (!reached.count(box))
                fault(QStringLiteral("Tab never reaches ") + Describe(box, w));
    }
    w->UnloadForm();
    for (const QString& f : faults)
        qWarning("%s", qPrintable(f));
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults (above)").arg(faults.size())));
}

PELVARION_TEST_MAIN(TestTabChain)
#include "test_tabchain.moc"
