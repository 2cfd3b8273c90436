// Where the keyboard is on a laptop's screen (1366 x 728 once its task bar is taken), beside a desktop's
// (1920 x 1200): the two screens of the test's environment
// (QT_QPA_PLATFORM=offscreen:configfile=tests/support/laptop-and-desktop-screens.json).
//   - Every tool the launcher registers opens on the laptop with the keyboard on one of its own controls,
//     never on the scroll area a window larger than the screen is shown in, and a key typed at once
//     lands in the same box as when the same tool opens on the desktop.
//   - Closed with the keyboard on any of its controls and opened again, a tool has it where it had it
//     at its first opening.
//   - The tools larger than the laptop keep it so when started after "Oui" to the fast-start question,
//     and the lighting distribution when a luminaire's lens angle hands it over; in the distribution a
//     digit typed at once after a refusal, "Ouvrir", "Modèles" or the "Puissance" window lands in a box.

#include "app/RegisterAllTools.h"
#include "lighting/catalogue/Luminaires.h"
#include "lighting/distribution/AnglePower.h"
#include "lighting/distribution/Angles.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/launcher/Main.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <map>

namespace {

QScreen* ScreenOfWidth(int width)
{
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry().width() == width)
            return s;
    return nullptr;
}

// What a keeper would call a control, the same in the window opened on either screen: its kind, its
// name, its caption and its place among the window's contents.
QString Where(QWidget* w, ToolForm* tool)
{
    if (!w)
        return QStringLiteral("no control");
    if (w->window() != tool)
        return QStringLiteral("a control of the window «") + w->window()->windowTitle() + QStringLiteral("»");
    QString s = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        s += u' ' + w->objectName();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        s += QStringLiteral(" «") + b->text() + QStringLiteral("»");
    QWidget* contents = tool->Contents();
    if (contents && contents->isAncestorOf(w)) {
        const QPoint at = w->mapTo(contents, QPoint(0, 0));
        s += QStringLiteral(" at (%1,%2)").arg(at.x()).arg(at.y());
    } else {
        s += QStringLiteral(" outside the window's contents");
    }
    return s;
}

QString TextOf(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* text = qobject_cast<QTextEdit*>(w))
        return text->toPlainText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->toPlainText();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
        return spin->text();
    return {};
}

std::map<QWidget*, QString> Boxes(ToolForm* tool)
{
    std::map<QWidget*, QString> boxes;
    for (QWidget* w : tool->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
            boxes[w] = TextOf(w);
    return boxes;
}

// The key as a keyboard sends it, to the focus widget of the active window (to the window itself
// when no control has it); the box it was typed into, or "no box". The handlers of that box may
// write others: those count only when the key went to no box.
QString KeyLandsIn(ToolForm* tool, char key)
{
    const std::map<QWidget*, QString> before = Boxes(tool);
    const QPointer<QWidget> to = QApplication::focusWidget();
    QTest::keyClick(to ? to.data() : static_cast<QWidget*>(tool), key);
    if (to && before.count(to) && TextOf(to) != before.at(to))
        return Where(to, tool);
    QStringList changed;
    for (const auto& [box, text] : before)
        if (TextOf(box) != text)
            changed << Where(box, tool);
    changed.sort();
    return changed.isEmpty() ? QStringLiteral("no box") : QStringLiteral("written: ") + changed.join(u'|');
}

// Empty when the keyboard is on one of the tool's own controls other than its scroll area; else what
// it is on.
QString NotOnItsControl(ToolForm* tool)
{
    QWidget* keys = QApplication::focusWidget();
    auto* scroller = tool->findChild<QScrollArea*>(QStringLiteral("FitToScreen"));
    if (!keys || keys->window() != tool || (scroller && (keys == scroller || keys == scroller->viewport())))
        return QStringLiteral("the keyboard is on ") +
               (keys && scroller && (keys == scroller || keys == scroller->viewport())
                    ? QStringLiteral("the scroll area")
                    : Where(keys, tool));
    return {};
}

// The screen a window opens on: the offscreen platform chooses its primary screen itself.
void PlaceOn(QWidget* w, QScreen* screen)
{
    w->setScreen(screen);
    w->move(screen->availableGeometry().topLeft() + QPoint(40, 60));
}

bool Activate(QWidget* w)
{
    w->activateWindow();
    const bool active = QTest::qWaitForWindowActive(w, TestEnv::kAnswerBound);
    QCoreApplication::processEvents();
    return active;
}

// Every dialog the openings and closings raise gets the answer that changes nothing; `answers` gives
// the answer of the message boxes whose text starts with its key.
void AnswerQuietly(const std::map<QString, int>& answers = {})
{
    Dialogs::HandleAll([answers](DialogCall& call) -> QVariant {
        for (const auto& [start, answer] : answers)
            if (call.text.startsWith(start))
                return answer;
        return QuietAnswer(call);
    });
}

} // namespace

class TestLaptopKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyToolOpensWithItsKeyboard_data();
    void everyToolOpensWithItsKeyboard();
    void startsAndHandOffs_data();
    void startsAndHandOffs();
    void distributionKeepsTheKeyboardInItsBoxes_data();
    void distributionKeepsTheKeyboardInItsBoxes();

private:
    QScreen* laptop_ = nullptr;
    QScreen* desktop_ = nullptr;
};

void TestLaptopKeyboard::initTestCase()
{
    laptop_ = ScreenOfWidth(1366);
    desktop_ = ScreenOfWidth(1920);
    if (!laptop_ || !desktop_)
        QSKIP("needs the laptop's and the desktop's screens (tests/support/laptop-and-desktop-screens.json)");
    QCOMPARE(laptop_->availableGeometry().size(), QSize(1366, 728));
    RegisterAllTools();
    Typing::SetSettleDelay(30);
}

void TestLaptopKeyboard::init()
{
    TestEnv::Fresh();
    TestEnv::InstallProgramFiles();
    G_HideSelectionWarning = true;
    AnswerQuietly();
}

void TestLaptopKeyboard::cleanup()
{
    Dialogs::Clear();
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
    G_StartCount = 0;
}

void TestLaptopKeyboard::everyToolOpensWithItsKeyboard_data()
{
    QTest::addColumn<int>("index");
    for (const ToolEntry& e : ToolTable())
        QTest::newRow(qPrintable(e.formName)) << e.index;
}

void TestLaptopKeyboard::everyToolOpensWithItsKeyboard()
{
    QFETCH(int, index);
    // On the desktop first: the window holds whole, no scroll area.
    QString desktopKeys, desktopLanded;
    {
        QPointer<ToolForm> w = ToolWindow(index);
        QVERIFY(w);
        PlaceOn(w, desktop_);
        w->LoadForm();
        if (!w->IsLoaded())
            QSKIP(qPrintable(w->FormName() + QStringLiteral(" closed itself at load")));
        QVERIFY(Activate(w));
        // A tool that places itself on the primary screen (the laptop's) has no desktop reference.
        if (w->screen() == desktop_) {
            QVERIFY2(!w->findChild<QScrollArea*>(QStringLiteral("FitToScreen")),
                     "a scroll area on the desktop");
            desktopKeys = Where(QApplication::focusWidget(), w);
            desktopLanded = KeyLandsIn(w, '5');
        } else {
            qInfo("%s places itself on the laptop's screen: no desktop reference", qPrintable(w->FormName()));
        }
        // Closed without keeping anything, so that the laptop's window opens on the same data.
        w->CloseAfterFailure();
    }
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
    TestEnv::Fresh();
    TestEnv::InstallProgramFiles();
    AnswerQuietly();

    QPointer<ToolForm> w = ToolWindow(index);
    QVERIFY(w);
    const QString name = w->FormName();
    PlaceOn(w, laptop_);
    w->LoadForm();
    QVERIFY(w->IsLoaded());
    QVERIFY(Activate(w));
    QCOMPARE(w->screen(), laptop_);
    const bool scrolled = w->findChild<QScrollArea*>(QStringLiteral("FitToScreen")) != nullptr;
    qInfo("%s on the laptop%s: keyboard on %s", qPrintable(name), scrolled ? " (scroll area)" : "",
          qPrintable(Where(QApplication::focusWidget(), w)));
    const QString trouble = NotOnItsControl(w);
    QVERIFY2(trouble.isEmpty(), qPrintable(name + QStringLiteral(" at its opening: ") + trouble));
    if (!desktopKeys.isEmpty())
        QCOMPARE(Where(QApplication::focusWidget(), w), desktopKeys);
    // A key typed at once lands where it lands on the desktop; taken back, it leaves the data as
    // the desktop's window had it.
    {
        const QPointer<QWidget> typedIn = QApplication::focusWidget();
        const QString landed = KeyLandsIn(w, '5');
        if (!desktopKeys.isEmpty())
            QCOMPARE(landed, desktopLanded);
        if (typedIn)
            QTest::keyClick(typedIn, Qt::Key_Backspace);
        Typing::Settle();
    }

    // Closed with the keyboard on another of its controls, then opened again: where it first was.
    QWidget* first = QApplication::focusWidget();
    QList<QWidget*> chain;
    for (QWidget* c = w->nextInFocusChain(); c && c != w; c = c->nextInFocusChain())
        if (c->window() == w && c != first && c->isVisible() && c->isEnabled() &&
            (c->focusPolicy() & Qt::TabFocus) && !c->focusProxy())
            chain << c;
    // The first closing leaves it where the opening put it: what the tool's own load does with what it
    // kept (a refusal naming its field) stands; the others must come back to the same place.
    QList<QWidget*> left = {first};
    for (QWidget* c : chain)
        if (qobject_cast<QAbstractButton*>(c)) {
            left << c;
            break;
        }
    if (!chain.isEmpty()) {
        left << chain.at(chain.size() / 2) << chain.last();
    }
    QWidget* reopened = nullptr;
    for (QWidget* c : left) {
        const QPointer<QWidget> control(c);
        if (control)
            control->setFocus(Qt::TabFocusReason);
        const QString leftOn = Where(control, w);
        if (!control || QApplication::focusWidget() != control)
            continue; // a control that does not take the keyboard from the program
        w->UnloadForm();
        QCoreApplication::processEvents();
        QVERIFY(w);
        w->LoadForm();
        QVERIFY(w->IsLoaded());
        QVERIFY(Activate(w));
        if (c == first) {
            reopened = QApplication::focusWidget();
            if (reopened != first)
                qInfo("%s opened again with its keyboard on %s (its load's choice)", qPrintable(name),
                      qPrintable(Where(reopened, w)));
            QVERIFY2(reopened && reopened->window() == w,
                     qPrintable(name + QStringLiteral(" opened again: ") + NotOnItsControl(w)));
            first = reopened;
            continue;
        }
        QVERIFY2(
            QApplication::focusWidget() == first,
            qPrintable(QStringLiteral("%1 closed with the keyboard on %2 opened again with it on %3, not %4")
                           .arg(name, leftOn, Where(QApplication::focusWidget(), w), Where(first, w))));
    }
    w->UnloadForm();
}

void TestLaptopKeyboard::startsAndHandOffs_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("way");
    for (const char* form : {"Pompes", "Angles", "LEDPower", "RODavovor", "ICP"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 from the launcher").arg(form))) << form << "launcher";
        QTest::newRow(qPrintable(QStringLiteral("%1 after Oui to the fast start").arg(form)))
            << form << "fast";
    }
    QTest::newRow("Angles from a luminaire's lens angle") << "Angles"
                                                          << "lens";
}

void TestLaptopKeyboard::startsAndHandOffs()
{
    QFETCH(QString, form);
    QFETCH(QString, way);
    const int index = ToolIndex(form);
    QVERIFY(index > 0);
    // The tools open on the laptop, as the launcher does there.
    PlaceOn(ToolWindow(index), laptop_);
    PlaceOn(ToolWindowByName(QStringLiteral("Luminaires")), laptop_);
    auto launcher = std::make_unique<Main>();
    launcher->ShowLauncher();
    QVERIFY(Activate(launcher.get()));
    QPointer<ToolForm> tool;
    if (way == "lens") {
        AnswerQuietly({{QStringLiteral("Ce luminaire existe"), 2}});
        const int catalogueIndex = ToolIndex(QStringLiteral("Luminaires"));
        QTest::mouseClick(launcher->Programme[size_t(catalogueIndex)], Qt::LeftButton);
        QPointer<Luminaires> catalogue =
            qobject_cast<Luminaires*>(launcher->Tools[size_t(catalogueIndex)].data());
        QVERIFY(catalogue && catalogue->isVisible());
        QVERIFY(Activate(catalogue));
        int row = -1;
        for (int i = 0; i < catalogue->List->count() && row < 0; ++i) {
            const int r = catalogue->List->item(i)->data(Qt::UserRole).toInt() - 1;
            if (r >= 0 && catalogue->Records[size_t(r)].HasTemplate() &&
                catalogue->Records[size_t(r)].LensAngles.contains(u'/'))
                row = i;
        }
        QVERIFY2(row >= 0, "no luminaire with several lens angles is listed");
        catalogue->List->scrollToItem(catalogue->List->item(row));
        QTest::mouseClick(catalogue->List->viewport(), Qt::LeftButton, {},
                          catalogue->List->visualItemRect(catalogue->List->item(row)).center());
        QVERIFY(catalogue->ViewLight->isEnabled());
        QTest::mouseClick(catalogue->ViewLight, Qt::LeftButton);
        tool = ToolWindowByName(QStringLiteral("Angles"));
    } else {
        if (way == "fast") {
            // Four tools started a moment ago: the fifth start asks first; "Oui" opens the tool.
            G_StartCount = 4;
            launcher->StartTime = ShellNow();
            AnswerQuietly({{QStringLiteral("Vous avez démarré 5"), vbYes}});
        }
        QTest::mouseClick(launcher->Programme[size_t(index)], Qt::LeftButton);
        if (way == "fast")
            QVERIFY(Dialogs::Texts().join(u'|').contains(QStringLiteral("Vous avez démarré 5")));
        tool = launcher->Tools[size_t(index)];
    }
    QVERIFY(tool && tool->IsLoaded() && tool->isVisible());
    QVERIFY(Activate(tool));
    QCOMPARE(tool->screen(), laptop_);
    QVERIFY2(tool->findChild<QScrollArea*>(QStringLiteral("FitToScreen")),
             qPrintable(form + QStringLiteral(" holds whole on the laptop: this case no longer tells")));
    const QString trouble = NotOnItsControl(tool);
    QVERIFY2(trouble.isEmpty(), qPrintable(form + QStringLiteral(": ") + trouble));
    // The key goes where the keyboard is: on a box, into it.
    QWidget* keys = QApplication::focusWidget();
    const QString landed = KeyLandsIn(tool, '5');
    if (qobject_cast<QLineEdit*>(keys) && !static_cast<QLineEdit*>(keys)->isReadOnly())
        QCOMPARE(landed, Where(keys, tool));
    TestEnv::DeleteToolWindows();
    launcher.reset();
}

void TestLaptopKeyboard::distributionKeepsTheKeyboardInItsBoxes_data()
{
    QTest::addColumn<QString>("step");
    QTest::newRow("Angles de source 200") << "KA";
    QTest::newRow("La rampe est trop haute") << "KY";
    QTest::newRow("Fichiers, Ouvrir") << "Ouvrir";
    QTest::newRow("Fichiers, Modèles") << "Modèles";
    QTest::newRow("the Puissance window") << "Puissance";
}

void TestLaptopKeyboard::distributionKeepsTheKeyboardInItsBoxes()
{
    QFETCH(QString, step);
    G_LumFlux = QStringLiteral(" 10000");
    G_LumPPF = QStringLiteral(" 200");
    G_PowerLight = QStringLiteral(" 80/ 87");
    auto* w = qobject_cast<Angles*>(ToolWindowByName(QStringLiteral("Angles")));
    QVERIFY(w);
    PlaceOn(w, laptop_);
    w->LoadForm();
    QVERIFY(w->IsLoaded());
    QVERIFY(Activate(w));
    QVERIFY(w->findChild<QScrollArea*>(QStringLiteral("FitToScreen")));
    QTest::mouseClick(w->Allumer, Qt::LeftButton);
    Ui::Type(w->KR[1], QStringLiteral("2"));
    Ui::Type(w->KDr[1], QStringLiteral("70"));
    QLineEdit* expected = w->KDr[1];
    if (step == "KA") {
        Ui::Type(w->KA[2], QStringLiteral("200"));
        QCOMPARE(w->KA[2]->text(), QStringLiteral("179"));
        QVERIFY(Dialogs::Texts().contains(QStringLiteral("L'angle doit être inférieur à 180°")));
        expected = w->KA[2];
    } else if (step == "KY") {
        Ui::Type(w->KY, QStringLiteral("500"));
        QVERIFY(Dialogs::Texts().join(u'|').contains(QStringLiteral("La rampe est trop haute")));
        expected = w->KY;
    } else if (step == "Ouvrir" || step == "Modèles") {
        const QString saved = G_DataPath + QStringLiteral("/MyFiles/essai.par");
        const QString model = G_DataPath + QStringLiteral("/Templates/Marevia/Reef Pro 90.par");
        QVERIFY(QFile::exists(model));
        AnswerQuietly({});
        Dialogs::Answer(saved);
        w->Save->trigger();
        QVERIFY(QFile::exists(saved));
        w->KDr[1]->setFocus(Qt::MouseFocusReason);
        Dialogs::Answer(step == "Ouvrir" ? saved : model);
        (step == "Ouvrir" ? w->Open : w->TemplateUse)->trigger();
        AnswerQuietly();
    } else {
        bool shown = false;
        Dialogs::Handle([&shown](DialogCall& call) {
            shown = qobject_cast<AnglePower*>(call.window) != nullptr;
            return QVariant(0);
        });
        QTest::mouseClick(w->PowAdj, Qt::LeftButton);
        QVERIFY(shown);
    }
    QCoreApplication::processEvents();
    QVERIFY(Activate(w));
    const QString trouble = NotOnItsControl(w);
    QVERIFY2(trouble.isEmpty(), qPrintable(step + QStringLiteral(": ") + trouble));
    if (step == "Puissance") {
        // The keeper pressed a button: the keyboard stays on it and a key then is for it, never for
        // the box the keeper left.
        QCOMPARE(Where(QApplication::focusWidget(), w), Where(w->PowAdj, w));
        QCOMPARE(KeyLandsIn(w, '5'), QStringLiteral("no box"));
        return;
    }
    QCOMPARE(Where(QApplication::focusWidget(), w), Where(expected, w));
    const QString before = expected->text();
    QCOMPARE(KeyLandsIn(w, '5'), Where(expected, w));
    QVERIFY(expected->text().contains(u'5') && expected->text() != before);
}

PELVARION_TEST_MAIN(TestLaptopKeyboard)
#include "test_laptopkeyboard.moc"
