// No key the keeper types is lost while the program works: the keys typed after a launcher's button is
// pressed or a box is answered, and before the window that comes has the keyboard, go, in order, to
// that window; the keys typed as a window opens, before its own box shows, go where the keeper was
// typing. The keys go through the window system, at a person's pace, to the window that has the
// keyboard as each is pressed, and at the program's next turn of events while a window opens (a machine
// too busy to keep up). Offscreen, and on a real X display under a window manager (the test's second
// run, through tests/support/under_openbox.sh), where the keys are the X server's own.

#include "app/RegisterAllTools.h"
#include "chemistry/Salinite.h"
#include "construction/Surverse.h"
#include "lighting/catalogue/Luminaires.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/keyboard/TypeAhead.h"
#include "shell/launcher/Main.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// The launcher's disclaimer is agreed to, and the catalogue fetches of its load may complain of an
// unreachable server (at once on a real display): answered OK, unseen. The other boxes show for real,
// and the keeper answers them from the keyboard.
QVariant RealBox(DialogCall& call)
{
    if (call.kind == DialogKind::MessageBoxEx && call.buttons.contains(QStringLiteral("Je refuse")))
        return 1;
    if (call.kind == DialogKind::MessageBox && call.text.startsWith(QStringLiteral("Erreur lors du")))
        return int(vbOK);
    return call.real();
}

// The launcher loaded, active, every box from then on handled by RealBox.
bool LauncherUp(Main& main)
{
    Dialogs::HandleAll(RealBox);
    if (!main.Form_Load())
        return false;
    main.activateWindow();
    return QTest::qWaitForWindowActive(&main, TestEnv::kAnswerBound);
}

// The tool's records hold lines it cannot read: it says so in a box as it opens.
void WriteUnreadableLogBook()
{
    const QString path = TestEnv::DataPath() + QStringLiteral("/Log Book 1/Data.par");
    QDir().mkpath(QFileInfo(path).absolutePath());
    TestEnv::WriteBytes(path, "\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"\r\n"
                              "TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2\r\n"
                              "31/02/2020 19:00:00    25.5           35.0\r\n"
                              "18/11/2024 19:00:00    24.5           35.1\r\n");
}

// The tool opened has the keyboard on one of its boxes, which reads `typed`.
bool ToolBoxReads(Main& main, int index, const QString& typed, QString& why)
{
    QPointer<ToolForm> tool = main.Tools[index];
    if (!tool || !tool->IsLoaded()) {
        why = QStringLiteral("the tool did not open");
        return false;
    }
    if (!QTest::qWaitFor([&tool] { return tool && tool->isActiveWindow(); }, TestEnv::kAnswerBound)) {
        why = QStringLiteral("the tool never had the keyboard");
        return false;
    }
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!box || box->window() != tool) {
        why = QStringLiteral("the keyboard is on no box of the tool");
        return false;
    }
    if (!QTest::qWaitFor([box, &typed] { return box->text() == typed; }, 2000) && box->text() != typed) {
        why = QStringLiteral("its box reads \"") + box->text() + u'"';
        return false;
    }
    return true;
}

// A box is up and has the keyboard: the keeper sees it.
bool BoxUp()
{
    QWidget* box = QApplication::activeModalWidget();
    return box && box->isVisible() && QApplication::activeWindow() == box;
}

// From the answer on, until the tool opened has the keyboard: a busy machine takes longer to show it
// than the keeper takes to type.
std::function<bool()> ToolNotYetShown(Main& main, int index)
{
    return [&main, index] {
        QPointer<ToolForm> tool = main.Tools[index];
        return !QApplication::activeModalWidget() && !(tool && tool->isActiveWindow());
    };
}

// A window manager slower than the keeper's hands, as on a busy machine: until the keeper has typed,
// the window that had the keyboard keeps it, and the keys meant for the window that opens reach it.
// The offscreen platform makes a window active the moment it shows; under openbox the window manager
// does its own. CatchUp() once the keeper has typed: the window that opened gets the keyboard.
class SlowWindowManager : public QObject {
public:
    SlowWindowManager(std::function<QWidget*()> coming, QWidget* before, const Ui::Hands& hands)
        : coming_(std::move(coming)), before_(before), hands_(hands),
          slow_(QGuiApplication::platformName() == QStringLiteral("offscreen"))
    {
        if (slow_)
            qApp->installEventFilter(this);
    }

    void CatchUp()
    {
        if (!slow_)
            return;
        slow_ = false;
        qApp->removeEventFilter(this);
        QWidget* coming = coming_();
        if (coming && coming->isVisible() && !QApplication::activeModalWidget()) {
            QApplication::setActiveWindow(coming);
            coming->activateWindow();
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (hands_.Done() || !before_ || !before_->isVisible() || !watched->isWidgetType())
            return false;
        QWidget* coming = coming_();
        if (!coming || static_cast<QWidget*>(watched)->window() != coming)
            return false;
        if (type == QEvent::WindowActivate && watched == coming && !QApplication::activeModalWidget()) {
            QApplication::setActiveWindow(before_);
            return false;
        }
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !event->spontaneous() ||
            !before_->windowHandle())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        QTest::sendKeyEvent(type == QEvent::KeyPress ? QTest::Press : QTest::Release, before_->windowHandle(),
                            Qt::Key(key->key()), key->text(), key->modifiers());
        return true;
    }

private:
    std::function<QWidget*()> coming_;
    QPointer<QWidget> before_;
    const Ui::Hands& hands_;
    bool slow_ = false;
};

// The keeper's time, passing on the type-ahead's clock rather than the machine's while it lives.
struct KeeperClock {
    KeeperClock()
    {
        TypeAhead::SetClockForTests([this] { return now; });
    }
    ~KeeperClock() { TypeAhead::SetClockForTests({}); }
    KeeperClock(const KeeperClock&) = delete;
    KeeperClock& operator=(const KeeperClock&) = delete;
    qint64 now = 0;
};

// A key the keeper typed when the type-ahead's clock read `ms`, reaching the program now: the window
// system's event, stamped with the moment it was typed. A busy machine hands a key on late; on X a key
// sent to a window a box blocks is given again, to the box, after the keys typed since.
void TypedAt(QWidget* to, QChar c, qint64 ms)
{
    const int key = c == u'\r'   ? int(Qt::Key_Return)
                    : c == u'\t' ? int(Qt::Key_Tab)
                                 : int(c.toUpper().unicode());
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::NoModifier, QString(c));
        event.setTimestamp(ulong(ms));
        QSpontaneKeyEvent::setSpontaneous(&event);
        QCoreApplication::instance()->notify(to, &event);
    }
}

// When the type-ahead's clock reads this, Surverse's noise warning is first painted.
constexpr qint64 kWarningShownAt = 20000;

// Surverse: Débit 2200 typed (each key reaching the program as it is typed), Tab: the noise warning
// rises once the typing settles, with the keyboard on the vertical hole's "Nombre de trous". `keeper`
// types on it, given the control that has its keyboard, and answers it; the boxes raised after it are
// answered unseen. True once the window has the keyboard back and the keys held for it have gone.
bool KeeperTypesOnTheNoiseWarning(Surverse& w, qint64& clock, const std::function<void(QWidget*)>& keeper,
                                  QString& why, bool tabFirst = true)
{
    Dialogs::HandleAll([](DialogCall& call) { return QuietAnswer(call); });
    w.LoadForm();
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w, TestEnv::kAnswerBound)) {
        why = QStringLiteral("the window never had the keyboard");
        return false;
    }
    w.KQ->setFocus();
    w.KQ->selectAll();
    clock = kWarningShownAt - 2000;
    for (const QChar c : QStringLiteral("2200"))
        TypedAt(w.KQ, c, clock += 60);
    if (tabFirst)
        QTest::keyClick(w.KQ, Qt::Key_Tab);

    QPointer<QWidget> painted;
    const std::unique_ptr<QObject> watch(TestEnv::OnEvents([&painted](QObject* o, QEvent* e) {
        QWidget* box = QApplication::activeModalWidget();
        if (e->type() == QEvent::Paint && box && o->isWidgetType() &&
            static_cast<QWidget*>(o)->window() == box)
            painted = box;
    }));
    bool answered = false;
    Dialogs::HandleAll([&](DialogCall& call) -> QVariant {
        if (call.kind != DialogKind::MessageBox || answered ||
            !call.text.startsWith(QStringLiteral("Vitesse de l'eau trop élevée")))
            return QuietAnswer(call);
        answered = true;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible() || QApplication::activeWindow() != box || painted != box)
                return;
            poll.stop();
            keeper(box->focusWidget() ? box->focusWidget() : box);
        });
        poll.start();
        return call.real();
    });
    clock = kWarningShownAt;
    Ui::Pause(); // the typing settles: the warning rises
    Dialogs::HandleAll([](DialogCall& call) { return QuietAnswer(call); });
    if (!answered) {
        why = QStringLiteral("the noise warning never rose");
        return false;
    }
    if (!QTest::qWaitFor([&w] { return w.isActiveWindow() && !QApplication::activeModalWidget(); },
                         TestEnv::kAnswerBound)) {
        why = QStringLiteral("the window never had the keyboard back");
        return false;
    }
    // The keys held for the window are delivered once it has the keyboard back.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return true;
}

} // namespace

class TestTypeAhead : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllTools(); }
    void init()
    {
        TestEnv::Fresh();
        TestEnv::InstallProgramFiles();
        ResetToolWindows();
        G_UserID = QStringLiteral("Marc");
        SetShellClockForTests(QDateTime(QDate(2024, 5, 2), QTime(14, 0, 0)));
    }
    void cleanup()
    {
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
        SetShellClockForTests(QDateTime());
    }
    void keysAfterTheButtonGoToTheToolThatOpens_data();
    void keysAfterTheButtonGoToTheToolThatOpens();
    void keysAfterTheQuestionGoToTheToolThatOpens_data();
    void keysAfterTheQuestionGoToTheToolThatOpens();
    void keysAroundTheOpeningBoxGoToTheToolsBox_data();
    void keysAroundTheOpeningBoxGoToTheToolsBox();
    void keysOnARefusalLandWhereTheKeeperAimed_data();
    void keysOnARefusalLandWhereTheKeeperAimed();
    void keysOnARisingBoxAreTimedByWhenTyped_data();
    void keysOnARisingBoxAreTimedByWhenTyped();
    void keysOnARisingBoxLandInTheOrderTyped();
    void keysOnARisingBoxRaiseNoSecondWarning();
    void aTabOnARisingBoxMovesTheKeysAfterIt_data();
    void aTabOnARisingBoxMovesTheKeysAfterIt();
};

// The tools whose first box lost the keys typed as they opened, and those that open with boxes of their
// own (the keeper answers each with Entrée): Choix luminaire tells it was not called from Répartition,
// then warns of its selection; the Log Book tells that lines of its records could not be read.
void ToolsOpenedWithKeys()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("boxes"); // the tool's own boxes at its opening
    QTest::addColumn<bool>("unreadable");
    for (const int index : {6, 10, 11, 15, 19})
        QTest::newRow(qPrintable(ToolTable()[size_t(index - 1)].formName)) << index << 0 << false;
    QTest::newRow("Luminaires") << 17 << 2 << false;
    QTest::newRow("LogBook, unreadable lines") << 4 << 1 << true;
}

void TestTypeAhead::keysAfterTheButtonGoToTheToolThatOpens_data()
{
    ToolsOpenedWithKeys();
}

void TestTypeAhead::keysAfterTheButtonGoToTheToolThatOpens()
{
    // Entrée on the tool's button, then "38" at once, and Entrée on the tool's own box if it has one:
    // the tool opens, and the "38" replaces what its first box showed.
    QFETCH(int, index);
    QFETCH(int, boxes);
    QFETCH(bool, unreadable);
    if (unreadable)
        WriteUnreadableLogBook();
    Main main;
    QVERIFY(LauncherUp(main));
    main.Programme[index]->setFocus(Qt::TabFocusReason);

    Ui::Hands hands(60);
    hands.Press(Qt::Key_Return).Type(QStringLiteral("38"));
    for (int i = 0; i < boxes; ++i)
        hands.WaitFor(BoxUp).Press(Qt::Key_Return);
    hands.Hurry(ToolNotYetShown(main, index));
    SlowWindowManager slow([&main, index] { return main.Tools[index].data(); }, &main, hands);
    hands.Start();
    QTRY_VERIFY_WITH_TIMEOUT(hands.Done(), TestEnv::kAnswerBound);
    slow.CatchUp();
    QString why;
    QVERIFY2(ToolBoxReads(main, index, QStringLiteral("38"), why), qPrintable(why));
}

void TestTypeAhead::keysAfterTheQuestionGoToTheToolThatOpens_data()
{
    ToolsOpenedWithKeys();
}

void TestTypeAhead::keysAfterTheQuestionGoToTheToolThatOpens()
{
    // Five tools started a moment ago: the launcher asks whether the keeper means to start another.
    // Entrée on the tool's button, Entrée on the question, then "27" at once, and Entrée on the tool's
    // own box if it has one: the tool opens, and the "27" replaces what its first box showed.
    QFETCH(int, index);
    QFETCH(int, boxes);
    QFETCH(bool, unreadable);
    if (unreadable)
        WriteUnreadableLogBook();
    Main main;
    QVERIFY(LauncherUp(main));
    G_StartCount = 5;
    main.Programme[index]->setFocus(Qt::TabFocusReason);

    Ui::Hands hands(60);
    hands.Press(Qt::Key_Return).WaitFor(BoxUp).Press(Qt::Key_Return).Type(QStringLiteral("27"));
    for (int i = 0; i < boxes; ++i)
        hands.WaitFor(BoxUp).Press(Qt::Key_Return);
    hands.Hurry(ToolNotYetShown(main, index));
    SlowWindowManager slow([&main, index] { return main.Tools[index].data(); }, &main, hands);
    hands.Start();
    QTRY_VERIFY_WITH_TIMEOUT(hands.Done(), TestEnv::kAnswerBound);
    slow.CatchUp();
    QString why;
    QVERIFY2(ToolBoxReads(main, index, QStringLiteral("27"), why), qPrintable(why));
    QVERIFY(Dialogs::Texts().filter(QStringLiteral("Vous avez démarré 6")).size() == 1);
}

void TestTypeAhead::keysAroundTheOpeningBoxGoToTheToolsBox_data()
{
    // The tool opened from the launcher with Entrée tells, in a box, that lines of its records could
    // not be read. The keeper types "27" on the box, as it rose over the keys typed for the tool, or
    // answers it with Entrée and types "27" at once: either way the "27" replaces what the tool's box
    // showed, whatever the load wrote there since.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("onTheBox");
    const QByteArray logbook = "\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"\r\n"
                               "TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2\r\n"
                               "31/02/2020 19:00:00    25.5           35.0\r\n"
                               "18/11/2024 19:00:00    24.5           35.1\r\n";
    const QByteArray lab = "# export du tableur\r\n";
    QTest::newRow("Log Book, typed on its box") << 4 << "Log Book 1/Data.par" << logbook << true;
    QTest::newRow("Log Book, typed after its box") << 4 << "Log Book 1/Data.par" << logbook << false;
    QTest::newRow("Analyse labo, typed on its box") << 14 << "ICP.log" << lab << true;
    QTest::newRow("Analyse labo, typed after its box") << 14 << "ICP.log" << lab << false;
}

void TestTypeAhead::keysAroundTheOpeningBoxGoToTheToolsBox()
{
    QFETCH(int, index);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, onTheBox);
    const QString path = TestEnv::DataPath() + u'/' + file;
    QDir().mkpath(QFileInfo(path).absolutePath());
    TestEnv::WriteBytes(path, bytes);
    Main main;
    QVERIFY(LauncherUp(main));
    main.Programme[index]->setFocus(Qt::TabFocusReason);

    // Where the tool's keyboard is as its box rises.
    QPointer<QWidget> place;
    const std::unique_ptr<QObject> watch(TestEnv::OnEvents([&main, index, &place](QObject* o, QEvent* e) {
        QPointer<ToolForm> tool = main.Tools[index];
        if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isModal() && tool &&
            !place)
            place = tool->focusWidget();
    }));
    Ui::Hands hands(60);
    hands.Press(Qt::Key_Return).WaitFor(BoxUp);
    if (onTheBox)
        hands.Type(QStringLiteral("27")).Press(Qt::Key_Return);
    else
        hands.Press(Qt::Key_Return).Type(QStringLiteral("27"));
    hands.Hurry(ToolNotYetShown(main, index));
    hands.Start();
    QTRY_VERIFY_WITH_TIMEOUT(hands.Done(), TestEnv::kAnswerBound);
    QPointer<ToolForm> tool = main.Tools[index];
    QVERIFY(tool && tool->IsLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(tool->isActiveWindow(), TestEnv::kAnswerBound);
    auto* box = qobject_cast<QLineEdit*>(place.data());
    QVERIFY2(box, "the tool's keyboard was on no box as its box rose");
    QTRY_COMPARE(box->text(), QStringLiteral("27"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
}

void TestTypeAhead::keysOnARefusalLandWhereTheKeeperAimed_data()
{
    // A tool's refusal, held while the keeper typed, rises once the typing settles. The keeper types on
    // it as it rises (100 ms after it first showed) or once it is seen (1.5 s after), clicks a box of
    // the window (or the drawing) as it rises or once it is seen, then answers it with Entrée.
    // Salinité: tank 100 l at 33, goal 35, 1 l of change water, Tab: "Volume à changer insuffisant…"
    // rises with the keyboard on the tank's salinity. Surverse: Débit 2200, Tab: the noise warning
    // rises with the keyboard on "Nombre de trous".
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("click"); // the control clicked, none when empty
    QTest::addColumn<int>("clickMs");   // when, after the box first showed
    QTest::addColumn<QString>("early"); // typed as the box rises
    QTest::addColumn<QString>("late");  // typed once the keeper has seen it
    // Where the keys land: "typing", the box the keyboard was on as the box rose (its text replaced);
    // "clicked", the box clicked (at the caret the click left); "", nowhere: no box of the window
    // changes.
    QTest::addColumn<QString>("lands");
    QTest::newRow("Salinité, click on the new water's salinity, 36") << "Salinite" << "FPSU1" << 1500 << ""
                                                                     << "36" << "";
    QTest::newRow("Salinité, 40 typed once the box is seen") << "Salinite" << "" << 0 << "" << "40" << "";
    QTest::newRow("Salinité, 34 typed as the box rises, 0 once seen")
        << "Salinite" << "" << 0 << "34" << "0" << "typing";
    QTest::newRow("Salinité, click on the new water's salinity as the box rises, 36")
        << "Salinite" << "FPSU1" << 50 << "36" << "" << "clicked";
    QTest::newRow("Surverse, click on Longueur, 52") << "Surverse" << "KLo" << 1500 << "" << "52" << "";
    QTest::newRow("Surverse, 52 typed once the box is seen") << "Surverse" << "" << 0 << "" << "52" << "";
    QTest::newRow("Surverse, 3 typed as the box rises, 2 once seen")
        << "Surverse" << "" << 0 << "3" << "2" << "typing";
    QTest::newRow("Surverse, click on Longueur as the box rises, 52")
        << "Surverse" << "KLo" << 50 << "52" << "" << "clicked";
    QTest::newRow("Surverse, click on the drawing as the box rises, 52")
        << "Surverse" << "Picture1" << 50 << "52" << "" << "";
}

void TestTypeAhead::keysOnARefusalLandWhereTheKeeperAimed()
{
    QFETCH(QString, tool);
    QFETCH(QString, click);
    QFETCH(int, clickMs);
    QFETCH(QString, early);
    QFETCH(QString, late);
    QFETCH(QString, lands);
    KeeperClock keeper;
    qint64& clock = keeper.now;

    QPointer<ToolForm> w = ToolWindowByName(tool);
    QVERIFY(w);
    w->LoadForm();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w, TestEnv::kAnswerBound));
    QWidget* clicked = nullptr;
    QLineEdit* settling = nullptr; // typed in, then Tab
    QString typed;
    // The boxes raised while the window is set up, and after the answer, are answered unseen.
    Dialogs::HandleAll([](DialogCall& call) { return QuietAnswer(call); });
    if (auto* salinite = qobject_cast<Salinite*>(w.data())) {
        Ui::Type(salinite->Vol[0], QStringLiteral("100"));
        Ui::Type(salinite->FPSU[0], QStringLiteral("33"));
        Ui::Type(salinite->Objectif, QStringLiteral("35"));
        settling = salinite->Vol[1];
        typed = QStringLiteral("1");
        if (click == QStringLiteral("FPSU1"))
            clicked = salinite->FPSU[1];
    } else if (auto* surverse = qobject_cast<Surverse*>(w.data())) {
        settling = surverse->KQ;
        typed = QStringLiteral("2200");
        if (click == QStringLiteral("KLo"))
            clicked = surverse->KLo;
        else if (click == QStringLiteral("Picture1"))
            clicked = surverse->Picture1;
    }
    QVERIFY(settling);
    QVERIFY(click.isEmpty() || clicked);

    // The box's first painting.
    QPointer<QWidget> painted;
    const std::unique_ptr<QObject> watch(TestEnv::OnEvents([&painted](QObject* o, QEvent* e) {
        QWidget* box = QApplication::activeModalWidget();
        if (e->type() == QEvent::Paint && box && o->isWidgetType() && static_cast<QWidget*>(o)->window() == box)
            painted = box;
    }));
    // What the window shows, and where its keyboard is, as the box rises; where the click left the
    // caret of the box clicked.
    QPointer<QWidget> place;
    QList<std::pair<QPointer<QLineEdit>, QString>> shown;
    QString clickedText;
    int caret = -1;
    bool answered = false;
    QStringList risen;
    Dialogs::HandleAll([&](DialogCall& call) -> QVariant {
        if (call.kind != DialogKind::MessageBox || !risen.isEmpty())
            return QuietAnswer(call);
        risen << call.text;
        place = w->focusWidget();
        for (QLineEdit* box : w->findChildren<QLineEdit*>())
            shown.append({box, box->text()});
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible() || QApplication::activeWindow() != box || painted != box)
                return;
            poll.stop();
            QWidget* keys = box->focusWidget() ? box->focusWidget() : box;
            auto clickAt = [&](int ms) {
                if (!clicked || clickMs != ms)
                    return;
                clock = ms;
                QTest::mouseClick(clicked, Qt::LeftButton);
                if (auto* line = qobject_cast<QLineEdit*>(clicked)) {
                    clickedText = line->text();
                    caret = line->cursorPosition();
                }
            };
            clickAt(clickMs < 500 ? clickMs : -1);
            clock = 100;
            QTest::keyClicks(keys, early);
            clickAt(clickMs >= 500 ? clickMs : -1);
            clock = 1500;
            QTest::keyClicks(keys, late);
            answered = true;
            QTest::keyClick(keys, Qt::Key_Return);
        });
        poll.start();
        return call.real();
    });
    settling->setFocus();
    settling->selectAll();
    Ui::Keys(settling, typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Ui::Pause(); // the typing settles: the refusal rises
    QCOMPARE(risen.size(), 1);
    QVERIFY(answered);
    QVERIFY2(qobject_cast<QLineEdit*>(place.data()), "the keyboard was on no box as the box rose");
    QTRY_VERIFY(w->isActiveWindow() && !QApplication::activeModalWidget());
    // The keys held for the window are delivered once it has the keyboard back.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    if (lands.isEmpty()) {
        for (const auto& [box, text] : shown)
            QVERIFY2(box && box->text() == text,
                     qPrintable(QStringLiteral("a box showing \"%1\" now reads \"%2\"").arg(text, box->text())));
        return;
    }
    auto* aimed = qobject_cast<QLineEdit*>(lands == QStringLiteral("typing") ? place.data() : clicked);
    QVERIFY(aimed);
    const QString expected = lands == QStringLiteral("typing") ? early : QString(clickedText).insert(caret, early);
    QTRY_COMPARE(aimed->text(), expected);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(aimed));
    // Never the box the keyboard was on before the click.
    if (aimed != place) {
        auto* before = static_cast<QLineEdit*>(place.data());
        for (const auto& [box, text] : shown)
            if (box == before)
                QCOMPARE(before->text(), text);
    }
}

void TestTypeAhead::keysOnARisingBoxAreTimedByWhenTyped_data()
{
    // "27" typed at 60 ms a key on Surverse's noise warning, beginning `typedAt` after it was first
    // painted, reaching the program as typed or, on a busy machine, only `handledAt` after it. The
    // keys typed as it rose go where the keeper was typing (the vertical hole's "Nombre de trous", its
    // "1" replaced); those typed once it could be seen are the box's, whenever the program handles
    // them.
    QTest::addColumn<qint64>("typedAt");
    QTest::addColumn<qint64>("handledAt"); // -1: as typed
    QTest::addColumn<QString>("holes");
    QTest::newRow("typed as it rose") << qint64(100) << qint64(-1) << "27";
    QTest::newRow("typed as it rose, handled once seen") << qint64(100) << qint64(900) << "27";
    QTest::newRow("typed once seen") << qint64(600) << qint64(-1) << "1";
    QTest::newRow("typed once seen, handled late") << qint64(600) << qint64(1400) << "1";
}

void TestTypeAhead::keysOnARisingBoxAreTimedByWhenTyped()
{
    QFETCH(qint64, typedAt);
    QFETCH(qint64, handledAt);
    QFETCH(QString, holes);
    KeeperClock keeper;
    qint64& clock = keeper.now;
    QPointer<Surverse> w = qobject_cast<Surverse*>(ToolWindowByName(QStringLiteral("Surverse")));
    QVERIFY(w);
    QString why;
    QVERIFY2(KeeperTypesOnTheNoiseWarning(
                 *w, clock,
                 [&](QWidget* keys) {
                     const qint64 at = kWarningShownAt + typedAt;
                     if (handledAt >= 0)
                         clock = kWarningShownAt + handledAt;
                     for (int i = 0; i < 2; ++i) {
                         if (handledAt < 0)
                             clock = at + 60 * i;
                         TypedAt(keys, QStringLiteral("27")[i], at + 60 * i);
                     }
                     clock = kWarningShownAt + 2000;
                     TypedAt(keys, u'\r', clock);
                 },
                 why),
             qPrintable(why));
    QCOMPARE(w->HolesV->text(), holes);
}

void TestTypeAhead::keysOnARisingBoxLandInTheOrderTyped()
{
    // "2" then "7" typed as the noise warning rises, the "2" reaching the program after the "7", as X
    // gives again a key sent to the window the box blocks: "Nombre de trous" reads what was typed.
    KeeperClock keeper;
    qint64& clock = keeper.now;
    QPointer<Surverse> w = qobject_cast<Surverse*>(ToolWindowByName(QStringLiteral("Surverse")));
    QVERIFY(w);
    QString why;
    QVERIFY2(KeeperTypesOnTheNoiseWarning(
                 *w, clock,
                 [&clock](QWidget* keys) {
                     clock = kWarningShownAt + 180;
                     TypedAt(keys, u'7', kWarningShownAt + 160);
                     TypedAt(keys, u'2', kWarningShownAt + 100);
                     clock = kWarningShownAt + 2000;
                     TypedAt(keys, u'\r', clock);
                 },
                 why),
             qPrintable(why));
    QTRY_COMPARE(w->HolesV->text(), QStringLiteral("27"));
}

void TestTypeAhead::keysOnARisingBoxRaiseNoSecondWarning()
{
    // "3" typed as the noise warning rises, then Entrée once the keeper has read it: the Entrée answers
    // it, and the "3" lands in "Nombre de trous". Débit is still 2200: once the typing of the "3"
    // settles, the warning the keeper has just answered does not rise again.
    KeeperClock keeper;
    qint64& clock = keeper.now;
    QPointer<Surverse> w = qobject_cast<Surverse*>(ToolWindowByName(QStringLiteral("Surverse")));
    QVERIFY(w);
    QString why;
    QVERIFY2(KeeperTypesOnTheNoiseWarning(
                 *w, clock,
                 [&clock](QWidget* keys) {
                     TypedAt(keys, u'3', clock = kWarningShownAt + 100);
                     TypedAt(keys, u'\r', clock = kWarningShownAt + 1500);
                 },
                 why),
             qPrintable(why));
    QTRY_COMPARE(w->HolesV->text(), QStringLiteral("3"));
    Ui::Pause();
    QCOMPARE(Dialogs::Texts().filter(QStringLiteral("Vitesse de l'eau trop élevée")).size(), 1);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestTypeAhead::aTabOnARisingBoxMovesTheKeysAfterIt_data()
{
    // Débit 2200, Tab, "52", Entrée: the warning rose between the last "0" and the Tab, which reached
    // the program once it showed (typed `tabAt` from its first painting, a moment before it or as it
    // rose), the "52" typed `keysAfterTab` later. The Tab moves the keyboard to "Nombre de trous" in
    // its turn: the "52" goes there, never at the end of Débit.
    QTest::addColumn<qint64>("tabAt");
    QTest::addColumn<qint64>("keysAfterTab");
    for (const qint64 tabAt : {-300, -50, 0, 100})
        for (const qint64 after : {0, 50, 150, 350})
            if (tabAt + after < 400)
                QTest::addRow("Tab at %lld ms, 52 %lld ms after", tabAt, after) << tabAt << after;
}

void TestTypeAhead::aTabOnARisingBoxMovesTheKeysAfterIt()
{
    QFETCH(qint64, tabAt);
    QFETCH(qint64, keysAfterTab);
    KeeperClock keeper;
    qint64& clock = keeper.now;
    QPointer<Surverse> w = qobject_cast<Surverse*>(ToolWindowByName(QStringLiteral("Surverse")));
    QVERIFY(w);
    QString why;
    QVERIFY2(KeeperTypesOnTheNoiseWarning(
                 *w, clock,
                 [&](QWidget* keys) {
                     const qint64 tab = kWarningShownAt + tabAt;
                     clock = std::max(tab, kWarningShownAt);
                     TypedAt(keys, u'\t', tab);
                     for (int i = 0; i < 2; ++i)
                         TypedAt(keys, QStringLiteral("52")[i], clock = tab + keysAfterTab + 60 * i);
                     TypedAt(keys, u'\r', clock = kWarningShownAt + 1500);
                 },
                 why, false),
             qPrintable(why));
    QTRY_COMPARE(w->HolesV->text(), QStringLiteral("52"));
    QCOMPARE(w->KQ->text(), QStringLiteral("2200"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->HolesV));
}

PELVARION_TEST_MAIN(TestTypeAhead)
#include "test_typeahead.moc"
