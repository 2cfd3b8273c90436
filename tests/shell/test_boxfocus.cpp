// After a box is answered, the keys go where the keeper looks. On a real X display under openbox
// (tests/support/under_openbox.sh), with the real launcher and tools, each box of a handler is shown
// for real and answered as the keeper does; what the handler does next must win: a tool the answer
// opens is the active window, on top; a box the handler puts the cursor in keeps it. Only a real window
// manager decides which window has the keyboard once a box is gone: the offscreen platform has none.

#include "app/RegisterAllTools.h"
#include "lighting/catalogue/Luminaires.h"
#include "lighting/distribution/Angles.h"
#include "lighting/distribution/DimBac.h"
#include "records/logbook/LogBook.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/launcher/Main.h"
#include "shell/platform/DeferredIcons.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"
#include "support/TestServer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <functional>

namespace {

QString Title(QWidget* w)
{
    return w ? w->windowTitle() : QStringLiteral("none");
}

constexpr int kWindowManagerBound = TestEnv::kAnswerBound;
// A window left with no window of the program active this long asks for the activation again: under
// load the window manager may drop a request. A fault that activates another window is still one.
constexpr int kAskAgainAfter = 20000;
// The logbook's uploads on a slow server, and the time the window manager is given to stack the wait
// the program raised (below the transfers' time-out).
constexpr int kUploadDelay = 700;
constexpr int kStackingBound = 15000;

const QString kTransferWait = QStringLiteral("Transfert des images sur le serveur\r\nmerci de patienter ...");

// Waits until the window manager has made `w` the active window, each activation change ending a
// round of the wait; false once the bound is reached.
bool BecomesActive(QWidget* w)
{
    QElapsedTimer clock;
    clock.start();
    bool askedAgain = false;
    while (QApplication::activeWindow() != w) {
        if (clock.elapsed() > kWindowManagerBound)
            return false;
        if (!askedAgain && !QApplication::activeWindow() && clock.elapsed() > kAskAgainAfter &&
            w->isVisible()) {
            qWarning("no window of the program was active for %d s: «%s» asks for the activation again",
                     kAskAgainAfter / 1000, qPrintable(w->windowTitle()));
            askedAgain = true;
            w->activateWindow();
        }
        (void)QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 1000);
    }
    return true;
}

// Whether the X server shows `w` over `other` where their frames meet (no meeting hides nothing).
bool OnTopOf(QWidget* w, QWidget* other)
{
    const QRect both = w->frameGeometry().intersected(other->frameGeometry());
    return both.isEmpty() || QApplication::topLevelAt(both.center()) == w;
}

// The keeper clicks into the tool, which the window manager raises: its wait comes up with it, and
// stays over it.
bool WaitStaysOverItsToolRaised(const QPointer<Wait>& wait, QWidget* tool)
{
    tool->raise();
    tool->activateWindow();
    return TestEnv::HoldsFor(2000, [&] { return wait && OnTopOf(wait, tool); });
}

// Whether the screen shows the box's inside with its text: read back from the X server, as the keeper
// sees it, not from the widget. A box the server shows black, or without any text, is not read.
bool ScreenShowsText(QWidget* box)
{
    const QRect inside = box->geometry();
    const QImage seen =
        box->screen()->grabWindow(0, inside.x(), inside.y(), inside.width(), inside.height()).toImage();
    if (seen.isNull())
        return false;
    qsizetype light = 0;
    qsizetype dark = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x) {
            const int grey = qGray(seen.pixel(x, y));
            light += grey > 160;
            dark += grey < 96;
        }
    const qsizetype all = qsizetype(seen.width()) * seen.height();
    return light > all / 2 && dark > 0;
}

// How long a shown box may take to be painted on a loaded machine: only a fault reaches it.
constexpr int kPaintBound = 15000;

// Every box a handler raises takes the answer that changes nothing, unseen; the one `shown` picks is
// shown for real and, once the window manager has made it the active window, answered by the button
// captioned `button` as the keeper presses it, or by the key `key` (Return, Escape) where the keyboard is.
// With `painted`, the box is answered only once the screen shows its text, or once that took too long
// (then *painted stays false).
void ShowForReal(const std::function<bool(const DialogCall&)>& shown, const QString& button, bool* answered,
                 int key = 0, bool* painted = nullptr)
{
    *answered = false;
    if (painted)
        *painted = false;
    Dialogs::HandleAll([=](DialogCall& call) -> QVariant {
        if ((call.kind == DialogKind::MessageBox || call.kind == DialogKind::MessageBoxEx) && shown(call)) {
            QTimer poll;
            poll.setInterval(20);
            QElapsedTimer shownFor;
            shownFor.start();
            bool askedAgain = false;
            QElapsedTimer activeFor;
            QObject::connect(&poll, &QTimer::timeout, [&, button, answered, key, painted] {
                QWidget* box = QApplication::activeModalWidget();
                if (box && box->isVisible() && !QApplication::activeWindow() && !askedAgain &&
                    shownFor.elapsed() > kAskAgainAfter) {
                    qWarning("the box shown had no activation for %d s: it asks again",
                             kAskAgainAfter / 1000);
                    askedAgain = true;
                    box->activateWindow();
                }
                if (!box || !box->isVisible() || QApplication::activeWindow() != box)
                    return;
                if (painted && !*painted) {
                    if (!activeFor.isValid())
                        activeFor.start();
                    *painted = ScreenShowsText(box);
                    if (!*painted && activeFor.elapsed() < kPaintBound)
                        return;
                }
                if (key != 0) {
                    poll.stop();
                    *answered = true;
                    QWidget* keys = QApplication::focusWidget();
                    QTest::keyClick(keys && keys->window() == box ? keys : box, Qt::Key(key));
                    return;
                }
                for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
                    if (b->isVisible() && b->text() == button) {
                        poll.stop();
                        *answered = true;
                        QTest::mouseClick(b, Qt::LeftButton);
                        return;
                    }
                }
            });
            poll.start();
            return call.real();
        }
        return QuietAnswer(call);
    });
}

} // namespace

class TestBoxFocus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fastStartAnsweredYesLeavesTheToolOnTop_data();
    void fastStartAnsweredYesLeavesTheToolOnTop();
    void lensAngleLeavesTheDistributionOnTop();
    void waterHeightRefusalLeavesTheCursorInItsBox();
    void distributionRefusalLeavesTheKeyboardInItsBox_data();
    void distributionRefusalLeavesTheKeyboardInItsBox();
    void pleaseWaitStaysInSight();
    void pleaseWaitBegunWithNoWindowActive();
    void pleaseWaitStaysOverTheLogBookSave();
    void distributionBoxPaintsAfterTheWait();

private:
    // The window the keeper looks at must be, and stay, the active one: the give-back of a box's
    // window came from the event loop a moment after the answer.
    bool StaysActive(QWidget* w, QString& why);
    std::unique_ptr<Main> launcher_;
};

void TestBoxFocus::initTestCase()
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs a real X display with a window manager (run through tests/support/under_openbox.sh)");
    // The application as the program sets it up before its first window: its own menu bars and
    // the style that draws the pictures of its boxes, which the boxes painted here go through.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    UseDeferredIcons();
    RegisterAllTools();
    Typing::SetSettleDelay(30);
}

void TestBoxFocus::init()
{
    TestEnv::Fresh();
    TestEnv::InstallProgramFiles();
    G_HideSelectionWarning = true;
    launcher_ = std::make_unique<Main>();
    launcher_->ShowLauncher();
    launcher_->activateWindow();
    QVERIFY(BecomesActive(launcher_.get()));
}

void TestBoxFocus::cleanup()
{
    Dialogs::Clear();
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
    launcher_.reset();
    G_StartCount = 0;
}

bool TestBoxFocus::StaysActive(QWidget* w, QString& why)
{
    if (!BecomesActive(w)) {
        why = QStringLiteral("the active window is ") + Title(QApplication::activeWindow());
        return false;
    }
    if (!TestEnv::HoldsFor(500, [w] { return QApplication::activeWindow() == w; })) {
        why = QStringLiteral("then the active window became ") + Title(QApplication::activeWindow());
        return false;
    }
    QWidget* keys = QApplication::focusWidget();
    if (!keys || keys->window() != w) {
        why = QStringLiteral("the keys go to ") + (keys ? Title(keys->window()) : QStringLiteral("nothing"));
        return false;
    }
    // A window larger than the screen is shown in a scroll area, which only shows it.
    if (auto* scroller = w->findChild<QScrollArea*>(QStringLiteral("FitToScreen"));
        scroller && (keys == scroller || keys == scroller->viewport())) {
        why = QStringLiteral("the keys go to the scroll area, in no box");
        return false;
    }
    return true;
}

void TestBoxFocus::fastStartAnsweredYesLeavesTheToolOnTop_data()
{
    QTest::addColumn<QString>("form");
    // The last three are larger than the screen: they show in a scroll area.
    for (const char* form : {"Osmo", "Balling", "KHRAC", "Photometre", "Pompes", "Angles", "ICP"})
        QTest::newRow(form) << form;
}

void TestBoxFocus::fastStartAnsweredYesLeavesTheToolOnTop()
{
    // Four tools started a moment ago: the fifth start asks first; "Oui" opens the tool.
    QFETCH(QString, form);
    const int index = ToolIndex(form);
    QVERIFY(index > 0);
    G_StartCount = 4;
    launcher_->StartTime = ShellNow();
    bool answered = false;
    ShowForReal(
        [](const DialogCall& call) { return call.text.startsWith(QStringLiteral("Vous avez démarré 5")); },
        QStringLiteral("Oui"), &answered);
    QTest::mouseClick(launcher_->Programme[size_t(index)], Qt::LeftButton);
    QVERIFY(answered);
    QPointer<ToolForm> tool = launcher_->Tools[size_t(index)];
    QVERIFY(tool && tool->IsLoaded() && tool->isVisible());
    QString why;
    QVERIFY2(StaysActive(tool, why), qPrintable(form + QStringLiteral(": ") + why));
    QVERIFY2(OnTopOf(tool, launcher_.get()), qPrintable(form + QStringLiteral(" stands under the launcher")));
}

void TestBoxFocus::lensAngleLeavesTheDistributionOnTop()
{
    // "Choix luminaire", a luminaire made with several lens angles, "Répartition": the angle's box
    // answered, the distribution opens over the catalogue and takes the keys.
    const int index = ToolIndex(QStringLiteral("Luminaires"));
    bool answered = false;
    ShowForReal(
        [](const DialogCall& call) { return call.text.startsWith(QStringLiteral("Ce luminaire existe")); },
        QStringLiteral("90°"), &answered);
    QTest::mouseClick(launcher_->Programme[size_t(index)], Qt::LeftButton);
    QPointer<Luminaires> catalogue = qobject_cast<Luminaires*>(launcher_->Tools[size_t(index)].data());
    QVERIFY(catalogue && catalogue->isVisible());
    QVERIFY(BecomesActive(catalogue));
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
    QVERIFY(answered);
    QPointer<ToolForm> angles = ToolWindowByName(QStringLiteral("Angles"));
    QVERIFY(angles && angles->IsLoaded() && angles->isVisible());
    QString why;
    QVERIFY2(StaysActive(angles, why), qPrintable(why));
    QVERIFY2(OnTopOf(angles, catalogue), "Répartition stands under Choix luminaire");
}

void TestBoxFocus::waterHeightRefusalLeavesTheCursorInItsBox()
{
    // "Choix Dudidure", a ramp and a goal of 10 000 lux but no water height: "Dessiner" says so and puts
    // the cursor in the water height, where the keeper's next keys go.
    const int index = ToolIndex(QStringLiteral("DimBac"));
    bool answered = false;
    ShowForReal(
        [](const DialogCall& call) { return call.text.startsWith(QStringLiteral("Indiquez la hauteur")); },
        QStringLiteral("OK"), &answered);
    QTest::mouseClick(launcher_->Programme[size_t(index)], Qt::LeftButton);
    QPointer<DimBac> w = qobject_cast<DimBac*>(launcher_->Tools[size_t(index)].data());
    QVERIFY(w && w->isVisible());
    QVERIFY(BecomesActive(w));
    QVERIFY(w->Rampe->count() > 1);
    w->Rampe->setCurrentIndex(1);
    Ui::Type(w->P, QStringLiteral("100"));
    Ui::Type(w->Lux, QStringLiteral("10000"));
    Ui::Clear(w->Eau);
    QVERIFY(w->Eau->text().isEmpty());
    QTest::mouseClick(w->Dessiner, Qt::LeftButton);
    QVERIFY(answered);
    QString why;
    QVERIFY2(StaysActive(w, why), qPrintable(why));
    QCOMPARE(QApplication::focusWidget(), w->Eau);
    for (const char key : {'3', '3'})
        QTest::keyClick(QApplication::focusWidget(), key);
    QCOMPARE(w->Eau->text(), QStringLiteral("33"));
}

void TestBoxFocus::distributionRefusalLeavesTheKeyboardInItsBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("corrected");
    QTest::newRow("Angles de source 200, Return")
        << "KA"
        << "200"
        << "L'angle doit être inférieur à 180°" << int(Qt::Key_Return) << "179";
    QTest::newRow("La rampe est trop haute, Escape")
        << "KY"
        << "500"
        << "La rampe est trop haute" << int(Qt::Key_Escape) << QString();
}

void TestBoxFocus::distributionRefusalLeavesTheKeyboardInItsBox()
{
    // "Répartition" is larger than the screen and shows in a scroll area. A refusal answered from the
    // keyboard, its box corrected: the keyboard is back in that box, and the next digit goes into it.
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(int, key);
    QFETCH(QString, corrected);
    const int index = ToolIndex(QStringLiteral("Angles"));
    Dialogs::HandleAll(QuietAnswer);
    QTest::mouseClick(launcher_->Programme[size_t(index)], Qt::LeftButton);
    QPointer<Angles> w = qobject_cast<Angles*>(launcher_->Tools[size_t(index)].data());
    QVERIFY(w && w->isVisible());
    QVERIFY(BecomesActive(w));
    QVERIFY(w->findChild<QScrollArea*>(QStringLiteral("FitToScreen")));
    QLineEdit* refused = box == "KA" ? w->KA[2] : w->KY;
    bool answered = false;
    ShowForReal([refusal](const DialogCall& call) { return call.text.startsWith(refusal); }, QString(),
                &answered, key);
    Ui::Type(refused, typed);
    QVERIFY(answered);
    if (!corrected.isEmpty())
        QCOMPARE(refused->text(), corrected);
    QString why;
    QVERIFY2(StaysActive(w, why), qPrintable(why));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(refused));
    const QString before = refused->text();
    QTest::keyClick(QApplication::focusWidget(), '5');
    QVERIFY(refused->text() != before && refused->text().contains(u'5'));
}

void TestBoxFocus::pleaseWaitStaysInSight()
{
    // A long operation of the active tool (the logbook's save) shows "Merci de patienter" a moment
    // after it began, and may ask a question meanwhile: the wait stands over the tool throughout, and
    // the tool keeps the keyboard and the boxes.
    const int index = ToolIndex(QStringLiteral("Osmo"));
    Dialogs::HandleAll(QuietAnswer);
    QTest::mouseClick(launcher_->Programme[size_t(index)], Qt::LeftButton);
    QPointer<ToolForm> tool = launcher_->Tools[size_t(index)];
    QVERIFY(tool && tool->isVisible());
    QVERIFY(BecomesActive(tool));
    SetWaitMessage(kTransferWait);
    QPointer<Wait> wait = WaitWindow();
    QVERIFY(wait);
    // The tool stands where the wait will show.
    tool->move(wait->pos() - QPoint(40, 40));
    QVERIFY(QTest::qWaitFor([&] { return wait && wait->isVisible(); }, kWindowManagerBound));
    QVERIFY(QTest::qWaitForWindowExposed(wait, kWindowManagerBound));
    // The window manager moves the tool and stacks the wait the program raised at its own pace.
    QVERIFY2(QTest::qWaitFor([&] { return wait && OnTopOf(wait, tool); }, kWindowManagerBound),
             "the wait showed under the tool");
    QVERIFY(!tool->frameGeometry().intersected(wait->frameGeometry()).isEmpty());
    QCOMPARE(QApplication::activeWindow(), tool.data());

    bool answered = false;
    ShowForReal([](const DialogCall&) { return true; }, QStringLiteral("Non"), &answered);
    const int answer = MsgBoxLogged(QStringLiteral("Voulez-vous sauver les histogrammes ?"),
                                    vbYesNo + vbQuestion, tool->windowTitle());
    QVERIFY(answered);
    QCOMPARE(answer, int(vbNo));
    QString why;
    QVERIFY2(StaysActive(tool, why), qPrintable(why));
    QVERIFY2(wait && OnTopOf(wait, tool), "once the question was answered, the wait stands under the tool");
    QVERIFY2(WaitStaysOverItsToolRaised(wait, tool), "the tool raised went over its wait");
    UnloadWait();
}

void TestBoxFocus::pleaseWaitBegunWithNoWindowActive()
{
    // The logbook's save begins as the keeper's "Oui" closes its question, before the window manager
    // gives the logbook the activation back: the wait, shown a moment later, still stands over it.
    const int index = ToolIndex(QStringLiteral("Osmo"));
    Dialogs::HandleAll(QuietAnswer);
    QTest::mouseClick(launcher_->Programme[size_t(index)], Qt::LeftButton);
    QPointer<ToolForm> tool = launcher_->Tools[size_t(index)];
    QVERIFY(tool && tool->isVisible());
    QVERIFY(BecomesActive(tool));
    QApplication::setActiveWindow(nullptr);
    SetWaitMessage(kTransferWait);
    QPointer<Wait> wait = WaitWindow();
    QVERIFY(wait);
    wait->Timer->stop(); // shown below, once the tool is active again
    QApplication::setActiveWindow(tool);
    tool->move(wait->pos() - QPoint(40, 40));
    wait->Timer_Timer();
    wait->Timer_Timer();
    QVERIFY(QTest::qWaitForWindowExposed(wait, kWindowManagerBound));
    QVERIFY2(QTest::qWaitFor([&] { return wait && OnTopOf(wait, tool); }, kWindowManagerBound),
             "the wait showed under the tool");
    QVERIFY(!tool->frameGeometry().intersected(wait->frameGeometry()).isEmpty());
    QVERIFY2(WaitStaysOverItsToolRaised(wait, tool), "the tool raised went over its wait");
    UnloadWait();
}

void TestBoxFocus::pleaseWaitStaysOverTheLogBookSave()
{
    // The logbook's save on a slow server: the wait shows during the first uploads, the keeper answers
    // "Oui" to the histograms' question, and the histograms go up one by one. From the answer until
    // the wait closes, it stands over the logbook, never under it.
    TestServer stand;
    QVERIFY(stand.Start());
    stand.server.delayAnswers(kUploadDelay);
    SetLauncherUserName(QStringLiteral("maree"));
    QStringList lines = {QStringLiteral("\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\""),
                         QStringLiteral("TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2")};
    for (const QString& date :
         {QStringLiteral("19/11/2024 10:00:00"), QStringLiteral("10/11/2024 10:00:00")}) {
        QString l = date + u' ';
        for (const char* v :
             {"25", "26", "35", "8.10", "8.30", "8.0", "15", "420", "1300", "350", "0.1", "4", "0.05"})
            l += QString::fromLatin1(v).rightJustified(7, u' ');
        lines << l + QStringLiteral("   35.1");
    }
    TestEnv::WriteBytes(G_DataPath + QStringLiteral("/Log Book.par"), JoinAnsiLines(lines));

    bool answered = false;
    bool painted = false;
    bool waitShownFirst = false;
    ShowForReal(
        [&waitShownFirst](const DialogCall& call) {
            if (!call.text.contains(QStringLiteral("histogrammes ?")))
                return false;
            waitShownFirst = WaitWindow() && WaitWindow()->isVisible();
            return true;
        },
        QStringLiteral("Oui"), &answered, 0, &painted);
    const int index = ToolIndex(QStringLiteral("LogBook"));
    QTest::mouseClick(launcher_->Programme[size_t(index)], Qt::LeftButton);
    QPointer<LogBook> book = qobject_cast<LogBook*>(launcher_->Tools[size_t(index)]);
    QVERIFY(book && book->isVisible());
    QVERIFY(BecomesActive(book));
    QVERIFY(book->Records->count() > 1);
    // The logbook stands where the wait will show.
    const QRect area = book->screen()->availableGeometry();
    const QPoint place(area.center().x() - book->frameGeometry().width() / 2, area.top());
    book->move(place);
    QVERIFY2(QTest::qWaitFor([&] { return book->frameGeometry().topLeft() == place; }, kWindowManagerBound),
             "the window manager did not move the logbook");

    // Once answered, the program asks for the wait over the logbook; the window manager restacks at
    // its own pace, within a bound only a fault reaches. From the first look that finds the wait on
    // top, every look must. While the wait is not yet on top, each upload is held that bound, so that
    // the save outlasts a window manager slowed by a loaded machine.
    int looked = 0;
    bool settled = false;
    bool held = false;
    QElapsedTimer sinceAnswer;
    QStringList under;
    QTimer watch;
    watch.setInterval(30);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        Wait* wait = WaitWindow();
        if (!answered || !wait || !wait->isVisible() || QApplication::activeModalWidget())
            return;
        if (!sinceAnswer.isValid())
            sinceAnswer.start();
        if (book->frameGeometry().intersected(wait->frameGeometry()).isEmpty()) {
            under << QStringLiteral("the wait stood apart from the logbook");
            return;
        }
        const bool onTop = OnTopOf(wait, book);
        if (!settled) {
            if (!onTop) {
                if (sinceAnswer.elapsed() > kStackingBound) {
                    if (under.isEmpty())
                        under << QStringLiteral("still under the logbook %1 s after the answer")
                                     .arg(kStackingBound / 1000);
                } else if (!held) {
                    held = true;
                    stand.server.delayAnswers(kStackingBound);
                }
                return;
            }
            settled = true;
            if (held)
                stand.server.delayAnswers(kUploadDelay);
        }
        ++looked;
        if (!onTop)
            under << QStringLiteral("under the logbook after %1 looks").arg(looked);
    });
    watch.start();
    book->FileSave->setEnabled(true);
    QVERIFY(book->FileSave_Click());
    watch.stop();
    QVERIFY(answered);
    QVERIFY2(waitShownFirst, "the wait did not show before the question");
    QVERIFY2(painted, "the screen showed the histograms' question without its text");
    QVERIFY2(under.isEmpty(), qPrintable(under.join(QStringLiteral("; "))));
    QVERIFY2(looked > 0, "the wait was not seen over the logbook after the answer");
    QVERIFY(stand.Stored(QStringLiteral("LogBooks")).size() > 4); // the histograms went up too
}

void TestBoxFocus::distributionBoxPaintsAfterTheWait()
{
    // "Répartition" opened from the launcher, its models fetched under "Merci de patienter" long
    // enough for the wait to show; then "Dessiner" with its first values: "Aucune source allumée"
    // is shown with its text on the screen, not a black inside.
    const int index = ToolIndex(QStringLiteral("Angles"));
    Dialogs::HandleAll(QuietAnswer);
    QTest::mouseClick(launcher_->Programme[size_t(index)], Qt::LeftButton);
    QPointer<Angles> w = qobject_cast<Angles*>(launcher_->Tools[size_t(index)].data());
    QVERIFY(w && w->isVisible());
    QVERIFY(BecomesActive(w));
    SetWaitMessage(QStringLiteral("Téléchargement des modèles\r\nmerci de patienter ..."));
    QPointer<Wait> wait = WaitWindow();
    QVERIFY(wait);
    QVERIFY(QTest::qWaitFor([&] { return wait && wait->isVisible(); }, kWindowManagerBound));
    QVERIFY(QTest::qWaitForWindowExposed(wait, kWindowManagerBound));
    UnloadWait();
    QVERIFY(BecomesActive(w));

    bool answered = false;
    bool painted = false;
    ShowForReal([](const DialogCall& call) { return call.text == QStringLiteral("Aucune source allumée"); },
                QStringLiteral("OK"), &answered, 0, &painted);
    w->Calcul->click();
    QVERIFY(answered);
    QVERIFY2(painted, "the screen showed \"Aucune source allumée\" without its text");
}

PELVARION_TEST_MAIN(TestBoxFocus)
#include "test_boxfocus.moc"
