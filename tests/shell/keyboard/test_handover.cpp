// A box the program gives the keyboard to shows its text selected, as Tab leaves it, so that the
// keeper's first key replaces what it shows; and a scroll area shows the control that has the keyboard.
//   - Every tool opens with its first box selected: "36" typed at once reads 36, not 3536; and when its
//     load raises a box (lines no reader takes, a value its check refuses, a catalogue missing, a word
//     of advice), answered with Return, the keyboard comes back to a box whose text is selected.
//   - The keeper's click places the cursor where it clicked; a box the keeper is typing in is never
//     selected, whatever hands the keyboard to it.
//   - A window larger than the screen, opened again scrolled as it was left, or handing the keyboard
//     to a box out of sight, shows the box that has the keyboard.

#include "app/RegisterAllTools.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/keyboard/Handover.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Two boxes far apart in a window larger than any screen the tests run on (when `wide`), and a button
// that puts the cursor in the far one, as a refusal does.
class Fiche : public ToolForm {
public:
    explicit Fiche(bool wide) : ToolForm(QStringLiteral("Fiche"), QStringLiteral("Fiche d'essai"))
    {
        auto* body = new QWidget(this);
        auto* grid = new QGridLayout(body);
        Near = new QLineEdit(QStringLiteral("12"), body);
        Far = new QLineEdit(QStringLiteral("34"), body);
        Refuse = new QPushButton(QStringLiteral("Vérifier"), body);
        grid->addWidget(Near, 0, 0);
        grid->addWidget(Refuse, 0, 1, Qt::AlignLeft);
        grid->addWidget(Far, 2, 2);
        grid->setRowStretch(1, 1);
        grid->setColumnStretch(1, 1);
        if (wide)
            body->setMinimumSize(2600, 1500);
        setCentralWidget(body);
        connect(Refuse, &QPushButton::clicked, this, [this] { Far->setFocus(); });
    }
    QLineEdit* Near;
    QLineEdit* Far;
    QPushButton* Refuse;
};

bool Open(ToolForm* w)
{
    w->LoadForm();
    w->activateWindow();
    const bool active = QTest::qWaitForWindowActive(w);
    QCoreApplication::processEvents();
    return active;
}

// The whole of `control` stands in the part of the scroll area's page that shows.
bool InSight(QWidget* control, QScrollArea* area)
{
    const QRect place(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
    return area->viewport()->rect().contains(place);
}

void TypeWhereTheKeyboardIs(const QString& keys)
{
    for (const QChar c : keys)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

// Leaves in the data folder what makes a tool's load raise a box.
void PrepareBoxAtOpening(const QString& situation)
{
    const QString data = TestEnv::DataPath();
    if (situation == "unreadable line in the tank's records") {
        // A record of 25.5 for the minimum temperature, then a line another program wrote.
        QString record = QStringLiteral("12/11/2024 19:00:00 ") + QStringLiteral("25.5").rightJustified(7);
        record += QString(13 * 7, u' ');
        QDir().mkpath(data + "/Log Book 1");
        TestEnv::WriteBytes(data + "/Log Book 1/Data.par",
                            "\"GoalSal\",\"0\",\"5\",\"0.05\",\"35\",\"1.5\"\r\n"
                            "TmiTmxSalpHmpHsKHbKHRCa Mg ORPNO2NO3PO4rH2\r\n" +
                                record.toLatin1() + "\r\nReleve note dans un tableur : 25,5 degres\r\n");
    } else if (situation == "unreadable line in the analyses") {
        TestEnv::WriteBytes(data + "/ICP.log", "# export du tableur\r\n");
    } else if (situation == "ISO left empty") {
        TestEnv::WriteBytes(data + "/Luxmètre.par", "\"LoLa\",\"150\",\"60\"\r\n\"W\",\"100\"\r\n"
                                                      "\"V\",\"125\"\r\n\"ISO\",\"\"\r\n\"F\",\"8\"\r\n");
    } else if (situation == "combination cut short") {
        TestEnv::WriteBytes(data + "/LED Power.par", "90\r\n80\r\n 1 \r\n5\r\n350\r\n 1 \r\n");
    } else if (situation == "tank catalogue missing") {
        QFile::remove(data + "/Tanks.key");
    }
}

} // namespace

class TestHandover : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aToolOpensWithItsFirstBoxSelected_data();
    void aToolOpensWithItsFirstBoxSelected();
    void aBoxRaisedAsAToolOpensGivesTheKeyboardBackSelected_data();
    void aBoxRaisedAsAToolOpensGivesTheKeyboardBackSelected();
    void theKeepersClickPlacesTheCursor();
    void aBoxBeingTypedInIsNeverSelected();
    void theScrollAreaShowsTheBoxGivenTheKeyboard_data();
    void theScrollAreaShowsTheBoxGivenTheKeyboard();
};

void TestHandover::initTestCase()
{
    RegisterAllTools();
    Typing::SetSettleDelay(30);
}

void TestHandover::init()
{
    TestEnv::Fresh();
    TestEnv::InstallProgramFiles();
    G_HideSelectionWarning = true;
    // Every box the openings and closings raise gets the answer that changes nothing.
    Dialogs::HandleAll(QuietAnswer);
}

void TestHandover::cleanup()
{
    Typing::Settle();
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
}

void TestHandover::aToolOpensWithItsFirstBoxSelected_data()
{
    QTest::addColumn<QString>("form");
    // Each opens with the keyboard in a box that shows a number: 35, 740, 55, 50.
    for (const char* form : {"Salinite", "Pompes", "Verre", "Osmo"})
        QTest::newRow(form) << form;
}

void TestHandover::aToolOpensWithItsFirstBoxSelected()
{
    QFETCH(QString, form);
    ToolForm* w = ToolWindowByName(form);
    QVERIFY(w);
    QVERIFY(Open(w));
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY2(box && box->window() == w, "the tool opens with the keyboard in no box");
    QVERIFY(!box->text().isEmpty());
    QCOMPARE(box->selectedText(), box->text());
    TypeWhereTheKeyboardIs(QStringLiteral("36"));
    QCOMPARE(box->text(), QStringLiteral("36"));
    Typing::Settle();

    // Opened again, the same: the box it opens with shows its text selected.
    w->UnloadForm();
    QCoreApplication::processEvents();
    QVERIFY(Open(w));
    box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(box && !box->text().isEmpty());
    QCOMPARE(box->selectedText(), box->text());
}

void TestHandover::aBoxRaisedAsAToolOpensGivesTheKeyboardBackSelected_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("told"); // how the box raised as the tool opens begins
    QTest::newRow("Log Book") << "LogBook"
                              << "unreadable line in the tank's records"
                              << "1 ligne du fichier";
    QTest::newRow("Analyse labo") << "ICP"
                                  << "unreadable line in the analyses"
                                  << "1 ligne du fichier";
    QTest::newRow("Luxmètre") << "Luxmetre"
                              << "ISO left empty"
                              << "La sensibilité ISO";
    QTest::newRow("Choix luminaire") << "Luminaires"
                                     << "opened from the launcher"
                                     << "Vous avez démarré dans le module 'Luminaires'.";
    QTest::newRow("Combinaison de LED") << "LEDPower"
                                        << "combination cut short"
                                        << "Fichier invalide";
    // The tank list shows no mark of the keyboard: the keyboard goes to the first box to type in.
    QTest::newRow("Répartition") << "Angles"
                                 << "tank catalogue missing"
                                 << "Base de donnée des bacs";
}

void TestHandover::aBoxRaisedAsAToolOpensGivesTheKeyboardBackSelected()
{
    // The box takes the keyboard while the load goes on writing the window's boxes; answered with
    // Return, it gives the keyboard back to a box whose whole text is selected, as the window opens
    // with no box: "27" typed at once reads 27 ("25.527" in the Log Book was the fault).
    QFETCH(QString, form);
    QFETCH(QString, situation);
    QFETCH(QString, told);
    PrepareBoxAtOpening(situation);
    QStringList raised;
    Dialogs::HandleAll([&raised, told](DialogCall& call) -> QVariant {
        if (call.kind != DialogKind::MessageBox || !call.text.startsWith(told))
            return QuietAnswer(call);
        raised << call.text;
        return Dialogs::ReturnInBox(call);
    });
    ToolForm* w = ToolWindowByName(form);
    QVERIFY(w);
    QVERIFY(Open(w));
    QCOMPARE(raised.size(), 1);
    QVERIFY(w->isVisible());
    QTRY_VERIFY2(QApplication::focusWidget() && QApplication::focusWidget()->window() == w,
                 "the keyboard comes back to no control of the tool");
    auto* box = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY2(box, "the keyboard comes back to no box of the tool");
    QCOMPARE(box->selectedText(), box->text());
    TypeWhereTheKeyboardIs(QStringLiteral("27"));
    QCOMPARE(box->text(), QStringLiteral("27"));
}

void TestHandover::theKeepersClickPlacesTheCursor()
{
    auto* w = new Fiche(false);
    QVERIFY(Open(w));
    QCOMPARE(QApplication::focusWidget(), w->Near);
    // At the end of the far box's text, where the keeper clicks: the key goes on from there.
    QTest::mouseClick(w->Far, Qt::LeftButton, {}, QPoint(w->Far->width() - 4, w->Far->height() / 2));
    QCOMPARE(QApplication::focusWidget(), w->Far);
    QVERIFY(!w->Far->hasSelectedText());
    TypeWhereTheKeyboardIs(QStringLiteral("5"));
    QCOMPARE(w->Far->text(), QStringLiteral("345"));
    QCOMPARE(w->Near->text(), QStringLiteral("12"));
}

void TestHandover::aBoxBeingTypedInIsNeverSelected()
{
    auto* w = new Fiche(false);
    QVERIFY(Open(w));
    w->Near->end(false);
    Ui::Keys(w->Near, QStringLiteral("7"));
    QCOMPARE(Typing::Unsettled(), w->Near);
    // A drawing that ends under the typing hands the keyboard back to where it was.
    Handover::Give(w->Near);
    QVERIFY(!w->Near->hasSelectedText());
    TypeWhereTheKeyboardIs(QStringLiteral("8"));
    QCOMPARE(w->Near->text(), QStringLiteral("1278"));
}

void TestHandover::theScrollAreaShowsTheBoxGivenTheKeyboard_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("opened again, scrolled as it was left") << "reopened";
    QTest::newRow("a handler puts the cursor in a box out of sight") << "refusal";
    QTest::newRow("the keyboard handed back") << "handed back";
}

void TestHandover::theScrollAreaShowsTheBoxGivenTheKeyboard()
{
    QFETCH(QString, how);
    auto* w = new Fiche(true);
    QVERIFY(Open(w));
    auto* area = w->findChild<QScrollArea*>(QStringLiteral("FitToScreen"));
    QVERIFY2(area, "the window holds whole on the screen: the case tells nothing");
    QCOMPARE(QApplication::focusWidget(), w->Near);
    QVERIFY(InSight(w->Near, area));
    QLineEdit* expected = w->Near;
    if (how == "reopened") {
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        QVERIFY(!InSight(w->Near, area));
        w->UnloadForm();
        QCoreApplication::processEvents();
        QVERIFY(Open(w));
    } else if (how == "refusal") {
        QVERIFY(!InSight(w->Far, area));
        QTest::mouseClick(w->Refuse, Qt::LeftButton);
        expected = w->Far;
    } else {
        // Typed in, then left for a button that goes away: the keyboard comes back to the box.
        Ui::Type(w->Far, QStringLiteral("9"));
        w->Refuse->setFocus(Qt::MouseFocusReason);
        area->verticalScrollBar()->setValue(0);
        area->horizontalScrollBar()->setValue(0);
        QVERIFY(!InSight(w->Far, area));
        w->Refuse->hide();
        expected = w->Far;
        QCOMPARE(w->Far->selectedText(), QStringLiteral("9"));
    }
    QCOMPARE(QApplication::focusWidget(), expected);
    QVERIFY2(InSight(expected, area),
             qPrintable(how + QStringLiteral(": the box with the keyboard is out of sight")));
}

PELVARION_TEST_MAIN(TestHandover)
#include "test_handover.moc"
