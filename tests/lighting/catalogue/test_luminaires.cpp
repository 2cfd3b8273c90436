// The "Choix luminaire" window as a user meets it: typing into its boxes, choosing its options,
// sorting, copying and printing its list.

#include "lighting/catalogue/CatalogueFixture.h"
#include "lighting/catalogue/Luminaires.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/tool/FixedPitchRows.h"
#include "shell/tool/SearchBox.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <memory>

using namespace CatalogueFixture;

namespace {

// Twelve luminaires that all pass the design criteria, plus the edge cases of the list columns.
QStringList TwelveRetained()
{
    // Each line follows the catalogue's field order: name, length, power, colour temperature,
    // flux, a sixth figure, then two closing fields. Both power and flux rise with i, so no two
    // rows share the same figures and any sort has a definite order.
    QStringList lines;
    // For i = 0 the line reads "Essai - Rampe A;90;80;15000;6800;0;\;90", for i = 11 "Essai -
    // Rampe L;90;135;15000;7130;81;\;90". The sixth field is 0 on rows 0, 3, 6 and 9 and 70 + i on
    // the others, so the list meets both forms.
    for (int i = 0; i < 12; ++i)
        lines << QStringLiteral("Essai - Rampe %1;90;%2;15000;%3;%4;\\;90")
                     .arg(QChar(u'A' + i))
                     .arg(80 + 5 * i)
                     .arg(6800 + 30 * i)
                     .arg(i % 3 == 0 ? 0 : 70 + i);
    return lines;
}

// Cuts the clipboard text at its CRLF line ends for copyWholeList.
QStringList ClipboardLines()
{
    // The copied text ends its rows with CRLF, and a split would leave an empty piece after the
    // last one; skipping empty parts keeps the line count equal to the rows copied.
    return QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

// Each slot drives a real window through mouse and key events and then reads its public widgets.
// Message boxes go through Dialogs: a test queues its answers or a handler before the action that
// raises the box, then checks the record of what was shown. A slot ending in _data fills the table
// that the slot of the same name runs through, row by row.
class TestLuminaires : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensWithTheCatalogue();
    void aNumberTypedAfterTheOpeningBoxes_data();
    void aNumberTypedAfterTheOpeningBoxes();
    void missingCatalogueClosesWithoutSaving();
    void damagedLineDoesNotCloseTheWindow();
    void manyDamagedLinesCostOneJournalEntry();
    void goalChain();
    void parAndLux();
    void refusals_data();
    void refusals();
    void commaBecomesPoint();
    void negativeGoalIsRefused();
    void manufactureBoxes();
    void countModeQuestion();
    void warningAnswers();
    void warningEscapedFillsNothing();
    void copyEscapedLeavesTheClipboard();
    void typingWaitsForTheWarnings_data();
    void typingWaitsForTheWarnings();
    void typingOnFromBoxToBox();
    void aRefusedValueIsNeverAnnounced_data();
    void aRefusedValueIsNeverAnnounced();
    void aCorrectionSaysEachMessageOnce_data();
    void aCorrectionSaysEachMessageOnce();
    void sortingKeepsTheSelection();
    void sortingUnknownFigures();
    void searchBox();
    void handOffButtons();
    void copyWholeList();
    void copyNothingSelected();
    void rightClickCopiesSelectedRows();
    void ctrlShiftPrints();
    void printRejectedList();
    void parameterFileRoundTrip();
    void destroyedWhileShownRunsNoRule();
    void hugeGoalsEndAtOnce_data();
    void hugeGoalsEndAtOnce();
    void widthStaysFixed();
    void rowsLookAsTheStyleDrawsThem();
    void screenshot();

private:
    // Returns a plain pointer into w_, which keeps the ownership: the pointer is dead after
    // w_.reset() or the next Open(). Pass false when the test has installed its own box handler,
    // as the opening notice then goes to that handler.
    Luminaires* Open(bool answerInfo = true);
    // Kept as a member rather than a local so that cleanup() can still unload the window when a
    // failed check has returned early from the test.
    std::unique_ptr<Luminaires> w_;
};

void TestLuminaires::init()
{
    // QtTest runs init() before each test and before each row of a data table. The globals below
    // outlive a window, and several tests change them, so they are set again here and not left to
    // the previous test.
    TestEnv::Fresh();
    // With the selection warning hidden, a test that changes a box need not answer it at each
    // refill. Tests about the warning lower this flag themselves, most of them after Open() so
    // that the opening runs without it.
    G_HideSelectionWarning = true;
    G_HandTankLength.clear();
    G_HandTankWidth.clear();
    G_HandWaterHeight.clear();
    G_FromAngles = false;
    QStringList lines = SampleLines();
    lines << QStringLiteral("Essai - Sans puissance;80;0;15000;7000;90;\\;90");
    // Written before any window exists, since the catalogue is read while the window loads. A test
    // that wants other lines calls WriteRamps again before Open().
    WriteRamps(lines);
    CopySampleTemplates();
}

void TestLuminaires::cleanup()
{
    // Set before the unloading, so that a box raised on the way out gets an answer instead of
    // waiting for a user.
    Dialogs::AnswerAll(1);
    // w_ is null when the test skipped or failed before Open(), or destroyed the window itself. It
    // can also hold a window whose loading was given up, as in
    // missingCatalogueClosesWithoutSaving.
    if (w_)
        w_->UnloadForm();
    w_.reset();
    // Comes last, so that boxes raised by the unloading do not stay on record for the next test.
    Dialogs::Clear();
}

Luminaires* TestLuminaires::Open(bool answerInfo)
{
    // The answer has to be queued before LoadForm(), because the notice is raised inside it and
    // the call does not return until the box is answered.
    if (answerInfo)
        Dialogs::Answer(vbOK); // "Vous avez démarré dans le module 'Luminaires'..."
    // Assigning a new window destroys the one w_ held, if there was one. A test that opens two in
    // turn unloads and resets the first one itself.
    w_ = std::make_unique<Luminaires>();
    w_->LoadForm();
    return w_.get();
}

void TestLuminaires::opensWithTheCatalogue()
{
    Luminaires* w = Open();
    QVERIFY(w->IsLoaded() && w->isVisible());
    QVERIFY(w->windowTitle().startsWith(QStringLiteral("Luminaires - ")));
    // The opening notice must be the first box on record, ahead of anything the filling of the
    // list might raise.
    QCOMPARE(Dialogs::ShownList().front().style, int(vbInformation));
    QVERIFY(Dialogs::LastText().contains(
        QStringLiteral("Il vaut mieux l'appeler à partir du module 'Répartition'.")));
    // The design goal gives 27 000 lm at the surface; the list is filled at once.
    QCOMPARE(w->Lm->text(), QStringLiteral(" 27 000"));
    // 150 cm x 90 cm / 10 000 = 1.35 m². The leading blank is the sign's place in figures the
    // window computes; figures typed by the user have none, which is why expected texts differ in
    // this way throughout.
    QCOMPARE(w->Surface->text(), QStringLiteral(" 1.35"));
    QVERIFY(w->List->count() > 0);
    QCOMPARE(w->NumOfLum->text(), SignPlaceText(w->List->count()));
    // Rows are fixed-width text, and other tests cut them by position: the name is the 46
    // characters from 4, the flux comparison starts at 75, the efficacy is at 103. A change of row
    // width moves those cuts too.
    for (const QString& row : w->Rows())
        QCOMPARE(row.size(), 126);
    QCOMPARE(w->SortColumn, 4);
    // The sorted column shows its bold heading in place of the plain one, so exactly one of the
    // pair is visible. Titre[0] belongs to the list of rejected luminaires and stays hidden here.
    QVERIFY(w->TitleBold[4]->isVisible() && !w->Title[4]->isVisible() && !w->Titre[0]->isVisible());
    QCOMPARE(w->List->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(w->MaxLum->toolTip(), QStringLiteral("Pour voir toutes les rampes saisir 999%"));
    // The picture is an extra for a person to look at: it is taken when the variable names a
    // folder, and a failed save does not fail the test.
    if (const QString shots = qEnvironmentVariable("PELVARION_SHOTS"); !shots.isEmpty())
        w->grab().save(shots + "/luminaires.png");
}

void TestLuminaires::aNumberTypedAfterTheOpeningBoxes_data()
{
    QTest::addColumn<bool>("early"); // "27" typed at once after the first box's Return, on the second
    QTest::newRow("after both boxes") << false;
    QTest::newRow("at once after the first") << true;
}

void TestLuminaires::aNumberTypedAfterTheOpeningBoxes()
{
    // The window opens with two boxes, the start's notice and the selection's warning, each answered
    // with Return: the keeper's "27" goes into the tank's length, whose text it replaces, whether typed
    // once both are answered or at once after the first, as the second pops up under the keys.
    QFETCH(bool, early);
    // Lowered before Open(), unlike in the other tests, because here the warning raised by the
    // opening selection is the second of the two boxes wanted.
    G_HideSelectionWarning = false;
    QStringList shown;
    // The handler runs once per box. It answers with Return, except for the second box of the
    // "early" row, where the digits are typed into the box itself before it is answered.
    Dialogs::HandleAll([&shown, early](DialogCall& call) {
        shown << call.title;
        if (!early || shown.size() == 1)
            return Dialogs::ReturnInBox(call);
        // The timer can live on the stack because call.real() below returns only when the box has
        // been answered; until then the box's own event loop fires it.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&poll] {
            QWidget* box = QApplication::activeModalWidget();
            // Keys sent before the box is modal, visible and active could land in the window
            // behind it, so this round is given up and the next one, 10 ms later, looks again.
            if (!box || !box->isVisible() || QApplication::activeWindow() != box)
                return;
            // Stopped before the keys go out: Return closes the box, and another round could
            // otherwise type the digits a second time.
            poll.stop();
            QWidget* keys = QApplication::focusWidget();
            // The digits go to whatever holds the focus inside the box, which has no use for them;
            // the test then expects them in the tank's length. The Return after them answers the
            // box.
            for (const char c : {'2', '7'})
                QTest::keyClick(keys, c);
            QTest::keyClick(keys, Qt::Key_Return);
        });
        poll.start();
        return call.real();
    });
    Luminaires* w = Open(false);
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[1].endsWith(QStringLiteral(" - AVERTISSEMENT")));
    QVERIFY(w->List->count() > 0);
    // Once a box has closed, the window may not have the keyboard back at once. Typing before it
    // is active, with the length box focused, would test the window system and not the window.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->Lo));
    if (!early)
        for (const char c : {'2', '7'})
            QTest::keyClick(QApplication::focusWidget(), c);
    // Tried repeatedly, since digits typed into a box reach the length through later events. The
    // result is "27" and not "15027": the opening text was selected, so the first digit replaced
    // it.
    QTRY_COMPARE(w->Lo->text(), QStringLiteral("27"));
}

void TestLuminaires::missingCatalogueClosesWithoutSaving()
{
    // Takes away the catalogue that init() has just written, so that the loading meets no file at
    // all.
    QFile::remove(G_DataPath + QStringLiteral("/Ramps.key"));
    Dialogs::Answer(vbOK);
    w_ = std::make_unique<Luminaires>();
    w_->LoadForm();
    QVERIFY(!w_->IsLoaded());
    QVERIFY(!w_->isVisible());
    QCOMPARE(Dialogs::LastText(),
             QStringLiteral("Base de donnée des luminaires non trouvée, connexion Internet "
                            "nécessaire; le module 'Luminaires' va se terminer"));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbCritical));
    // A window that never loaded holds no settings worth keeping; writing them would replace the
    // user's stored tank with whatever the boxes held.
    QVERIFY(!QFile::exists(G_DataPath + QStringLiteral("/Luminaires.par")));
    // This flag is a global and outlives the window: left raised, it would still be up for the
    // next window opened.
    QVERIFY(!G_SkipSave);
}

void TestLuminaires::damagedLineDoesNotCloseTheWindow()
{
    // Figures beyond the double range used to stop the reading, and the window with it.
    WriteRamps({QStringLiteral("Essai - Bonne;90;100;15000;7000;80;\\;90"),
                QStringLiteral("Essai - Coupée;90;100"),
                QStringLiteral("Essai - Puissance;90;1E400;15000;7000;80;\\;90"),
                QStringLiteral("Essai - Longueur;") + QString(310, u'9') +
                    QStringLiteral(";100;15000;7000;80;\\;90"),
                QStringLiteral("Essai - Autre;90;100;15000;7000;80;\\;90")});
    Luminaires* w = Open();
    QVERIFY(w->IsLoaded());
    // Five lines were written and three are unusable: one cut after its third field, a power of
    // 1E400 and a length of 310 nines, both beyond the largest double of about 1.8E308. The good
    // line at the very end shows that the reading went on past them.
    QCOMPARE(int(w->Records.size()), 2);
    QCOMPARE(w->SkippedLines.size(), 3);
    QCOMPARE(w->List->count(), 2);
}

void TestLuminaires::manyDamagedLinesCostOneJournalEntry()
{
    // A catalogue of two thousand damaged lines (cut records, and lines that do not decode) around the
    // good ones: the window opens with the good ones, and the journal gets one entry that counts the
    // others, not one (and a wait for the disk) for each.
    QStringList lines{QStringLiteral("Essai - Bonne;90;100;15000;7000;80;\\;90")};
    // These lines go to the file as the bytes given here, without the encoding that WriteRamps
    // applies to the others, so that they can be undecodable on purpose.
    QList<QByteArray> raw;
    for (int k = 0; k < 1000; ++k) {
        lines << QStringLiteral("Essai - Coupée %1;90;100").arg(k);
        raw << QByteArray(80, char(0x00)); // a zero byte under the key's "è" does not decode
    }
    // The second good record is the last line of the file, after all the damaged ones. It is
    // encrypted here because raw lines are written as they are.
    raw << Encrypt(QStringLiteral("Essai - Autre;90;100;15000;7000;80;\\;90"));
    WriteRamps(lines, raw);
    // Journal entries are counted by their separator. The count is taken before the window opens,
    // so that entries written earlier do not weigh on the limit checked at the end.
    const qsizetype before = TestEnv::ReadBytes(LogFilePath()).count("\r\n==========");
    Luminaires* w = Open();
    QVERIFY(w->IsLoaded());
    QCOMPARE(int(w->Records.size()), 2);
    QCOMPARE(w->SkippedLines.size(), 2000);
    const QString log = FromAnsi(TestEnv::ReadBytes(LogFilePath()));
    QCOMPARE(log.count(QStringLiteral("lignes ignorées")), 1);
    QVERIFY(!log.contains(QStringLiteral("ligne 3 ignorée")));
    QVERIFY2(log.contains(QStringLiteral("Ramps.key : 2000 lignes ignorées ; la première : Ramps.key ligne 2 ignorée")),
             qPrintable(log));
    // Opening may write a few entries of its own, so the limit is loose; it still tells one
    // summary from two thousand entries.
    QVERIFY(log.count(QStringLiteral("\r\n==========")) - before < 10);
}

void TestLuminaires::goalChain()
{
    Luminaires* w = Open();
    Dialogs::AnswerAll(1); // the bottom warning of the partial values on the way
    Ui::Type(w->LuxMid, QStringLiteral("14000"));
    // The expected figures fit light that halves over 60 cm of water, with the mean taken at half
    // depth: 14 000 x √2 = 19 799, shown as 19 800, and half of that at the bottom, 9 900.
    QCOMPARE(w->LuxTop->text(), QStringLiteral(" 19 800"));
    QCOMPARE(w->LuxBot->text(), QStringLiteral(" 9 900"));
    // Surface light times surface area: 19 800 lux x 1.35 m² = 26 730, shown to three figures as
    // 26 700.
    QCOMPARE(w->Lm->text(), QStringLiteral(" 26 700"));
    QVERIFY(w->List->count() > 0);
    // Typing the surface value drives the middle one back, with the warning above 20 000 lux.
    Ui::Type(w->LuxTop, QStringLiteral("25000"));
    // The same chain backwards: 25 000 / √2 = 17 678, shown as 17 700, and 25 000 / 2 = 12 500 at
    // the bottom. The box being typed in keeps its text.
    QCOMPARE(w->LuxMid->text(), QStringLiteral(" 17 700"));
    QCOMPARE(w->LuxBot->text(), QStringLiteral(" 12 500"));
    QCOMPARE(w->Lm->text(), QStringLiteral(" 33 800"));
    // The message quotes the surface box as it stands: "25000" when typed, but " 24 900", with its
    // sign place and grouping, when the window computed it. The last check of this test expects
    // the second form.
    QVERIFY(
        Dialogs::Texts().last().startsWith(QStringLiteral("Eclairement à la surface du bac : 25000 Lux.")));
    // 100 cm of water is accepted and raises the surface value above 20 000 lux.
    Ui::Type(w->LuxMid, QStringLiteral("14000"));
    Ui::Type(w->H, QStringLiteral("100"));
    QCOMPARE(w->H->text(), QStringLiteral("100"));
    // With half of the 100 cm above the middle, 14 000 x 2^(50/60) = 24 945, shown as 24 900. The
    // goal in the middle stays and the surface value is what moves.
    QCOMPARE(w->LuxTop->text(), QStringLiteral(" 24 900"));
    QVERIFY(
        Dialogs::Texts().last().startsWith(QStringLiteral("Eclairement à la surface du bac :  24 900 Lux.")));
}

void TestLuminaires::parAndLux()
{
    Luminaires* w = Open();
    Dialogs::AnswerAll(1);
    Ui::Type(w->LuxMid, QStringLiteral("14000"));
    // Counted after the lux goal was typed, so that any later growth comes from the switch to PAR
    // alone.
    const int shown = int(Dialogs::ShownList().size());
    QTest::mouseClick(w->Flux[1], Qt::LeftButton);
    QVERIFY(w->Flux[1]->isChecked());
    QCOMPARE(w->LuxMid->text(), QStringLiteral(" 390"));
    QCOMPARE(w->FluxLabel[0]->text(), QStringLiteral("PPF [µE/s]"));
    QCOMPARE(w->FluxLabel[2]->text(), QStringLiteral("PAR moyen [µE/m².s]"));
    // No lux warning with the PAR goal, and the list is now selected on photon flux.
    QCOMPARE(int(Dialogs::ShownList().size()), shown);
    // The same chain in photon units: 390 x √2 = 551.5 at the surface, times 1.35 m² gives 744.6,
    // shown as 745.
    QCOMPARE(w->Lm->text(), QStringLiteral(" 745"));
    QTest::mouseClick(w->Flux[0], Qt::LeftButton);
    // The way back does not return to 14 000: the goal had been rounded to 390, and converting
    // that figure gives 14 100. A user who switches units twice therefore sees a slightly
    // different goal.
    QCOMPARE(w->LuxMid->text(), QStringLiteral(" 14 100"));
    QCOMPARE(w->FluxLabel[1]->text(), QStringLiteral("dans le fond [Lux]"));
}

void TestLuminaires::refusals_data()
{
    // Each row types one value into one box. "after" is the text the box must hold once the edit
    // has ended: the accepted value itself, or the value the window puts in place of a refused
    // one, with a leading blank where the window formats it.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QString>("after");
    QTest::newRow("length 0") << "Lo"
                              << "0"
                              << "La longueur du bac doit être supérieure à zéro"
                              << "150";
    QTest::newRow("width 0") << "La"
                             << "0"
                             << "La largeur du bac doit être supérieure à zéro"
                             << "90";
    QTest::newRow("water 101") << "H"
                               << "101"
                               << "La hauteur d'eau doit être comprise entre 0 et 100 cm"
                               << "60";
    QTest::newRow("water 0") << "H"
                             << "0"
                             << "La hauteur d'eau doit être comprise entre 0 et 100 cm"
                             << "60";
    // The upper limit itself is accepted, while 101 above is refused: the range is open at 0 and
    // closed at 100.
    QTest::newRow("water 100") << "H"
                               << "100"
                               << ""
                               << "100";
    QTest::newRow("tolerance 999") << "Tolerance"
                                   << "999"
                                   << "La tolérance doit être comprise entre 0 et 99%."
                                   << "10";
    // Half a unit over the limit is refused as it stands, not first rounded or cut to 99.
    QTest::newRow("tolerance 99.5") << "Tolerance"
                                    << "99.5"
                                    << "La tolérance doit être comprise entre 0 et 99%."
                                    << "10";
    QTest::newRow("tolerance 99") << "Tolerance"
                                  << "99"
                                  << ""
                                  << "99";
    QTest::newRow("power 150") << "PowPercent"
                               << "150"
                               << "Le pourcentage de puissance\r\ndoit être compris entre 1 et 100%"
                               << "100";
    QTest::newRow("power 0") << "PowPercent"
                             << "0"
                             << "Le pourcentage de puissance\r\ndoit être compris entre 1 et 100%"
                             << "100";
    // The minimum stands at 50 when the window opens, so 40 is a valid percentage and is refused
    // for the order of the two boxes alone.
    QTest::newRow("max below min")
        << "MaxPercent"
        << "40"
        << "Le pourcentage maximum de puissance lumineuse ne peut pas être inférieur au "
           "minimum"
        << " 80";
    // On the way to 100 the box holds "1" and "10", both below the minimum of 50. The rule must
    // judge the finished value, or 100 could not be typed at all.
    QTest::newRow("max 100 typed digit by digit") << "MaxPercent"
                                                  << "100"
                                                  << ""
                                                  << "100";
    QTest::newRow("max above 100")
        << "MaxPercent"
        << "150"
        << "Le pourcentage de puissance lumineuse doit être compris entre 0 et 100%"
        << " 80";
    // 90 is above the opening maximum of 80. The refused minimum goes to 60, not back to the 50
    // the window opened with.
    QTest::newRow("min above max")
        << "MinPercent"
        << "90"
        << "Le pourcentage minimum de puissance lumineuse ne peut pas être supérieur au "
           "maximum"
        << " 60";
    // Not a number: refused as a value out of range, never read as 0.
    const QString percentRange = "Le pourcentage de puissance lumineuse doit être compris entre 0 et 100%";
    // A comparison with NaN is false on both sides, so a test written as "below 0 or above 99"
    // would let it through. These rows hold the rules to refusing it.
    QTest::newRow("tolerance nan") << "Tolerance"
                                   << "nan"
                                   << "La tolérance doit être comprise entre 0 et 99%."
                                   << "10";
    QTest::newRow("power nan") << "PowPercent"
                               << "nan"
                               << "Le pourcentage de puissance\r\ndoit être compris entre 1 et 100%"
                               << "100";
    QTest::newRow("max nan") << "MaxPercent"
                             << "nan" << percentRange << " 80";
    QTest::newRow("min nan") << "MinPercent"
                             << "nan" << percentRange << " 60";
    // The two limits may be equal: 80 to 80 is a valid range, and the order rule refuses only a
    // minimum strictly above the maximum.
    QTest::newRow("min equal to max") << "MinPercent"
                                      << "80"
                                      << ""
                                      << "80";
}

void TestLuminaires::refusals()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, after);
    Luminaires* w = Open();
    // Looks the box up by its object name first; where no widget carries that name, the table
    // below gives the member. An unknown name yields null there, and the check that follows stops
    // the test before the pointer is used.
    QLineEdit* edit = w->findChild<QLineEdit*>(box);
    if (!edit) {
        const QMap<QString, QLineEdit*> boxes{{"Lo", w->Lo},
                                              {"La", w->La},
                                              {"H", w->H},
                                              {"Tolerance", w->Tolerance},
                                              {"PowPercent", w->PowPercent},
                                              {"MaxPercent", w->MaxPercent},
                                              {"MinPercent", w->MinPercent}};
        edit = boxes.value(box);
    }
    QVERIFY(edit);
    Dialogs::AnswerAll(1);
    // The opening notice is already on record. Keeping the count lets the check below look at the
    // messages this edit raised and at no others.
    const int before = int(Dialogs::ShownList().size());
    Ui::Type(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return); // the user ends the edit
    QCOMPARE(edit->text(), after);
    QStringList texts = Dialogs::Texts().mid(before);
    if (message.isEmpty()) {
        // (The surface warning of 100 cm of water only informs.)
        QVERIFY2(texts.filter(QStringLiteral("doit être")).isEmpty() &&
                     texts.filter(QStringLiteral("ne peut pas")).isEmpty(),
                 qPrintable(texts.join(u'|')));
    } else {
        QVERIFY2(texts.contains(message), qPrintable(texts.join(u'|')));
        for (const auto& s : Dialogs::ShownList())
            if (s.text == message)
                QCOMPARE(s.style, int(vbExclamation));
    }
    // The derived boxes follow the value that stands.
    QCOMPARE(w->Surface->text(), FormatLike(Val(w->Lo->text()) * Val(w->La->text()) / 10000, 1));
    // A refusal must end in a selection run with the corrected value; an empty list here would
    // mean that the refused one was used.
    QVERIFY(w->List->count() > 0);
}

void TestLuminaires::commaBecomesPoint()
{
    Luminaires* w = Open();
    Dialogs::AnswerAll(1);
    Ui::Type(w->La, QStringLiteral("1,5"));
    QCOMPARE(w->La->text(), QStringLiteral("1.5"));
    // 150 x 1.5 / 10 000 = 0.0225 m², shown as 0.02. Had the comma ended the number, the width
    // would have been read as 1 and the surface shown as 0.02 too, so the text of the box is
    // checked as well.
    QCOMPARE(w->Surface->text(), QStringLiteral("0.02")); // 150 x 1.5 cm
    // The letter is dropped from the text and the digits around it are kept, so the box ends as
    // 120 and not as 12.
    Ui::Type(w->Lo, QStringLiteral("12a0"));
    QCOMPARE(w->Lo->text(), QStringLiteral("120"));
}

void TestLuminaires::negativeGoalIsRefused()
{
    Luminaires* w = Open();
    Dialogs::AnswerAll(1);
    Ui::Type(w->LuxMid, QStringLiteral("-14000"));
    // The derived boxes still follow a negative goal, here without the sign place or the grouping
    // of positive figures; it is the selection that refuses to run, leaving the list empty and the
    // count at "0".
    QCOMPARE(w->Lm->text(), QStringLiteral("-26700"));
    QCOMPARE(Dialogs::LastText(), QStringLiteral("L'éclairement ne peut pas être négatif"));
    QCOMPARE(w->List->count(), 0);
    QCOMPARE(w->NumOfLum->text(), QStringLiteral("0"));
    QVERIFY(w->IsLoaded()); // no error report closed it
    // Zero is refused by a message of its own, so the two cases are checked one after the other in
    // the same window.
    Ui::Type(w->LuxMid, QStringLiteral("0"));
    QCOMPARE(Dialogs::LastText(), QStringLiteral("L'éclairement ne peut pas être nul"));
    QCOMPARE(w->List->count(), 0);
}

void TestLuminaires::manufactureBoxes()
{
    Luminaires* w = Open();
    // Both limits are opened wide so that the do-it-yourself luminaires get into the list at all;
    // without them in it, the check after the first click would prove nothing.
    Ui::Type(w->MaxLum, QStringLiteral("999"));
    w->MaxPercent->setText(QStringLiteral("100"));
    // Reads the rows anew at each call, so the same test serves before and after the click.
    auto diy = [w] {
        const QString all = w->Rows().join(u'\n');
        return all.contains(QStringLiteral("Cree")) || all.contains(QStringLiteral("Multichip"));
    };
    QVERIFY(diy());
    // Clicks near the left edge, on the tick square. A click without a position goes to the
    // widget's centre, which may lie beyond the end of a short text and not toggle the box.
    QTest::mouseClick(w->Fab[0], Qt::LeftButton, {}, QPoint(6, 10)); // DIY off
    QVERIFY(!diy());
    // Queued before the click, since unticking the last box raises the message during the click.
    // The window then ticks that box again, so that one type of manufacture stays chosen.
    Dialogs::Answer(vbOK);
    QTest::mouseClick(w->Fab[1], Qt::LeftButton, {}, QPoint(6, 10)); // current off: none left ticked
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Au moins un des 3 types de fabrication doit être coché"));
    QVERIFY(w->Fab[1]->isChecked());
}

void TestLuminaires::countModeQuestion()
{
    Luminaires* w = Open();
    const QStringList before = w->Rows();
    // After "Non" the choice must go back to Exact[0] although the click had already moved the
    // radio button, and the rows must be the very ones from before.
    Dialogs::Answer(2); // "Non"
    QTest::mouseClick(w->Exact[2], Qt::LeftButton);
    QVERIFY(w->Exact[0]->isChecked());
    QCOMPARE(w->Rows(), before);
    QVERIFY(Dialogs::LastText().contains(QStringLiteral("qui NE répondent PAS aux critères ?")));

    Dialogs::Answer(1); // "Oui"
    QTest::mouseClick(w->Exact[2], Qt::LeftButton);
    QVERIFY(w->Exact[2]->isChecked());
    // The list of rejected luminaires has its own heading and no sort button, as it has a fixed
    // order.
    QVERIFY(w->Titre[0]->isVisible() && !w->Trier->isVisible());
    QVERIFY(w->List->count() > 0);
    QStringList names;
    for (const QString& row : w->Rows()) {
        QVERIFY(row.size() > 50);
        // Takes the 46 characters of the name column and raises them to capitals, so that the
        // order is compared without regard to case.
        names << row.mid(4, 46).toUpper();
    }
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted); // by name whatever the sort column
    // The sort column of the normal list is remembered while the rejected list ignores it, so
    // going back finds the former order.
    QCOMPARE(w->SortColumn, 4);
    QVERIFY(w->Rows().join(u'\n').contains(QStringLiteral("PAR inconnu")) == false);
    // Either reason for rejection will do, since which one appears depends on the sample
    // catalogue.
    QVERIFY(w->Rows().join(u'\n').contains(QStringLiteral("> 5 rampe")) ||
            w->Rows().join(u'\n').contains(QStringLiteral("Dim")));

    Dialogs::Answer(1);
    QTest::mouseClick(w->Exact[1], Qt::LeftButton);
    // The fixed power of this mode takes the place of the minimum and maximum power, so the two
    // frames are never to be seen together.
    QVERIFY(w->FramePower->isVisible() && !w->FrameMinMax->isVisible());
}

void TestLuminaires::warningAnswers()
{
    Luminaires* w = Open();
    G_HideSelectionWarning = false;
    // The three answers of the warning are 1 to go on, 2 to go on without seeing it again, and 3
    // to cancel. Cancelling empties the list instead of leaving rows chosen under the former
    // limit.
    Dialogs::Answer(3); // "Annuler"
    Ui::Type(w->MaxLum, QStringLiteral("6"));
    QCOMPARE(w->List->count(), 0);
    QCOMPARE(w->NumOfLum->text(), QStringLiteral("0"));
    QCOMPARE(Dialogs::ShownList().back().title, w->windowTitle() + QStringLiteral(" - AVERTISSEMENT"));
    QVERIFY(Dialogs::LastText().contains(QStringLiteral("- en utilisant maximum 6 luminaires;")));
    // Answer 2 both fills the list and raises the global flag, which is why the third value typed
    // below must not add a box to the record.
    Dialogs::Answer(2); // do not show it again
    Ui::Type(w->MaxLum, QStringLiteral("5"));
    QVERIFY(G_HideSelectionWarning);
    QVERIFY(w->List->count() > 0);
    const int shown = int(Dialogs::ShownList().size());
    Ui::Type(w->MaxLum, QStringLiteral("4"));
    QCOMPARE(int(Dialogs::ShownList().size()), shown);
}

void TestLuminaires::warningEscapedFillsNothing()
{
    // Escape on the warning is its "Annuler": the list stays empty and the warning will show again.
    Luminaires* w = Open();
    G_HideSelectionWarning = false;
    // Sends a real Escape to the box instead of returning a number, to check which answer that key
    // leads to: were it the second button, the flag tested at the end would be up.
    Dialogs::Handle(Dialogs::EscapeBox);
    Ui::Type(w->MaxLum, QStringLiteral("6"));
    QCOMPARE(Dialogs::ShownList().back().title, w->windowTitle() + QStringLiteral(" - AVERTISSEMENT"));
    QCOMPARE(w->List->count(), 0);
    QCOMPARE(w->NumOfLum->text(), QStringLiteral("0"));
    QVERIFY(!G_HideSelectionWarning);
}

void TestLuminaires::copyEscapedLeavesTheClipboard()
{
    WriteRamps(TwelveRetained());
    Luminaires* w = Open();
    w->MaxPercent->setText(QStringLiteral("100"));
    QCOMPARE(w->List->count(), 12);
    // A known text is put there first, so that the last check can tell an untouched clipboard from
    // one that was emptied. An answer of "selected rows" with none selected does empty it, as
    // copyNothingSelected shows.
    QGuiApplication::clipboard()->setText(QStringLiteral("ancien"));
    const size_t before = Dialogs::ShownList().size();
    Dialogs::Handle(Dialogs::EscapeBox);
    QTest::mouseClick(w->Imprimer, Qt::LeftButton, Qt::ControlModifier);
    // One more box than before: an abandoned copy must not be followed by the message that
    // confirms the list is in the clipboard.
    QCOMPARE(Dialogs::ShownList().size(), before + 1); // the question only
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ancien"));
}

void TestLuminaires::typingWaitsForTheWarnings_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("warnings"); // a piece of each message shown once at the pause
    // The width was not typed, so the message must pair the new length with the 90 cm already in
    // its box.
    QTest::newRow("tank length") << "Lo"
                                 << "120" << QStringList{"- sur un bac de 120 x 90 cm"};
    // On the way, "1" to "1400" leave too little light at the bottom: that warning is moot at 14 000.
    QTest::newRow("mean light goal") << "LuxMid"
                                     << "14000" << QStringList{"- obtenir un éclairement moyen de 14000 lux"};
}

void TestLuminaires::typingWaitsForTheWarnings()
{
    // The warnings and the selection notice speak of the value meant, once, not of its first digit.
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QStringList, warnings);
    Luminaires* w = Open();
    G_HideSelectionWarning = false;
    // Drops the opening notice from the record, so that the checks below can count from zero.
    Dialogs::Clear();
    QLineEdit* b = box == "Lo" ? w->Lo : w->LuxMid;
    b->setFocus();
    b->selectAll();
    Ui::Keys(b, typed);
    // No answer has been prepared yet: a box raised by a first digit, such as the "1" of "120",
    // would show up here.
    QVERIFY(Dialogs::ShownList().empty());
    QCOMPARE(b->text(), typed);
    Dialogs::AnswerAll(1); // "J'ai compris"
    // Pause() stands for the user who stops typing, and that is when the held messages come out.
    // The answers must be in place before it.
    Ui::Pause();
    const QStringList shown = Dialogs::Texts();
    // The equal sizes are checked first and a failure returns, so the loop below cannot index past
    // the end of the messages shown.
    QVERIFY2(shown.size() == warnings.size(), qPrintable(shown.join(QStringLiteral(" | "))));
    for (int i = 0; i < warnings.size(); ++i)
        QVERIFY2(shown[i].contains(warnings[i]), qPrintable(shown[i]));
    QCOMPARE(b->text(), typed);
    QVERIFY(w->List->count() > 0);
}

void TestLuminaires::aCorrectionSaysEachMessageOnce_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("refusals"); // each shown once, in this order
    QTest::addColumn<int>("shown");            // the boxes shown in all, when known
    // Two boxes in all: the refusal of 150, then one selection warning for the corrected
    // tolerance.
    QTest::newRow("tolerance 150") << QStringList{"Tolerance"} << QStringList{"150"}
                                   << QStringList{"La tolérance doit être comprise entre 0 et 99%."} << 2;
    // Seven boxes before: the selection's warning came three times, twice for the tolerance alone.
    // Then six: a warning announced a tank the refusals that followed it corrected. Now the warning
    // comes once, for the water the refusals lead to.
    QTest::newRow("tank at 0, then tolerance 150")
        << QStringList{"Lo", "La", "H", "Tolerance"} << QStringList{"0", "0", "0", "150"}
        << QStringList{"La longueur du bac doit être supérieure à zéro",
                       "La largeur du bac doit être supérieure à zéro",
                       "La hauteur d'eau doit être comprise entre 0 et 100 cm",
                       "La tolérance doit être comprise entre 0 et 99%."}
        << 5;
}

void TestLuminaires::aCorrectionSaysEachMessageOnce()
{
    // A refused value is corrected, which runs the selection with its warning, and the handler then
    // runs the selection again: the keeper reads each message once.
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, refusals);
    QFETCH(int, shown);
    Luminaires* w = Open();
    G_HideSelectionWarning = false;
    // Moving the focus ends an edit only in an active window, and the refusals tested here hang on
    // that end.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    Dialogs::Clear();
    Dialogs::AnswerAll(1); // "J'ai compris"
    const QMap<QString, QLineEdit*> named{
        {"Lo", w->Lo}, {"La", w->La}, {"H", w->H}, {"Tolerance", w->Tolerance}};
    for (int i = 0; i < boxes.size(); ++i) {
        QLineEdit* b = named.value(boxes[i]);
        b->setFocus();
        b->selectAll();
        Ui::Keys(b, typed[i]);
        // Tab ends the edit as a user would, without a pause, so the next box is being typed in
        // while the work of this one is still waiting.
        QTest::keyClick(b, Qt::Key_Tab);
    }
    Ui::Pause();
    const QStringList texts = Dialogs::Texts();
    const QString all = texts.join(QStringLiteral(" | "));
    QStringList once = texts;
    // Works on a copy: a message shown twice makes the copy shorter than the full record.
    once.removeDuplicates();
    QVERIFY2(once.size() == texts.size(), qPrintable(all));
    // A negative count in the table means that the total is not known, and leaves the check out.
    QVERIFY2(shown < 0 || texts.size() == shown, qPrintable(all));
    QStringList refused;
    for (const QString& t : texts)
        if (refusals.contains(t))
            refused << t;
    // Keeps the refusals in the order they were shown, so one comparison covers both that each
    // came once and that they came in the order of the boxes.
    QCOMPARE(refused, refusals);
    QVERIFY(w->List->count() > 0);
}

void TestLuminaires::typingOnFromBoxToBox()
{
    // "120" in the length, a click into the width and "60" at once: the warning the length raised
    // does not open under the keeper's fingers and swallow the width's keys; both boxes keep what was
    // typed, and the warning shows once, at the window's pause, for the tank typed.
    Luminaires* w = Open();
    G_HideSelectionWarning = false;
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    Dialogs::Clear();
    w->Lo->setFocus();
    w->Lo->selectAll();
    Ui::Keys(w->Lo, QStringLiteral("120"));
    QTest::mouseClick(w->La, Qt::LeftButton);
    QVERIFY(w->La->hasFocus());
    // A click only places the cursor. Selecting all makes "60" replace the old "90" instead of
    // being added to it.
    QTest::keyClick(w->La, Qt::Key_A, Qt::ControlModifier);
    Ui::Keys(w->La, QStringLiteral("60"));
    QVERIFY2(Dialogs::ShownList().empty(), qPrintable(Dialogs::Texts().join(QStringLiteral(" | "))));
    QCOMPARE(w->Lo->text(), QStringLiteral("120"));
    QCOMPARE(w->La->text(), QStringLiteral("60"));
    // The length has lost the focus but the pause has not come yet: the box waiting to settle must
    // now be the width, the last one typed in.
    QCOMPARE(Typing::Unsettled(), w->La);

    Dialogs::AnswerAll(1); // "J'ai compris"
    Ui::Pause();
    const QStringList shown = Dialogs::Texts();
    QVERIFY2(shown.size() == 1, qPrintable(shown.join(QStringLiteral(" | "))));
    QVERIFY2(shown[0].contains(QStringLiteral("- sur un bac de 120 x 60 cm")), qPrintable(shown[0]));
    QCOMPARE(Dialogs::ShownList().front().title, w->windowTitle() + QStringLiteral(" - AVERTISSEMENT"));
    QCOMPARE(Dialogs::ShownList().front().buttons.size(), 3);
    QCOMPARE(w->Lo->text(), QStringLiteral("120"));
    QCOMPARE(w->La->text(), QStringLiteral("60"));
    // 120 x 60 / 10 000 = 0.72. The divisor is written as a double because an integer division
    // would give 0.
    QCOMPARE(w->Surface->text(), FormatLike(120 * 60 / 10000.0, 1));
    QVERIFY(w->List->count() > 0);
}

void TestLuminaires::aRefusedValueIsNeverAnnounced_data()
{
    QTest::addColumn<QStringList>("steps"); // box, text, box, text: the second typed at once after a click
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("announced"); // the power range of every selection warning shown
    const QString range =
        QStringLiteral("Le pourcentage de puissance lumineuse doit être compris entre 0 et 100%");
    // 1e308 is still a finite double, so this row passes any test for infinity or NaN and must be
    // caught by the range alone. The tolerance of 0.0001 is valid and only starts a selection.
    QTest::newRow("minimum of 1e308 after the tolerance")
        << QStringList{"Tolerance", "0.0001", "MinPercent", "1e308"} << range << "60 à 80%";
    QTest::newRow("minimum above the maximum after the tolerance")
        << QStringList{"Tolerance", "5", "MinPercent", "90"}
        << "Le pourcentage minimum de puissance lumineuse ne peut pas être supérieur au maximum"
        << "60 à 80%";
    // A refused maximum goes to 80 and leaves the minimum at its opening 50; in the rows where the
    // minimum is refused, it goes to 60 instead. Hence the different lower ends of the announced
    // ranges.
    QTest::newRow("maximum of 250 after the tank length")
        << QStringList{"Lo", "120", "MaxPercent", "250"} << range << "50 à 80%";
    QTest::newRow("minimum of nan after the maximum")
        << QStringList{"MaxPercent", "90", "MinPercent", "nan"} << range << "60 à 90%";
}

void TestLuminaires::aRefusedValueIsNeverAnnounced()
{
    // A value typed into one box and a refused one into the next, with a click between and no pause:
    // the first box's selection ran at the pause while the second still held its refused text, and its
    // warning announced that value as chosen before the refusal came.
    QFETCH(QStringList, steps);
    QFETCH(QString, refusal);
    QFETCH(QString, announced);
    Luminaires* w = Open();
    G_HideSelectionWarning = false;
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    Dialogs::Clear();
    const QMap<QString, QLineEdit*> named{{"Lo", w->Lo},
                                          {"Tolerance", w->Tolerance},
                                          {"MinPercent", w->MinPercent},
                                          {"MaxPercent", w->MaxPercent}};
    // Takes the steps in pairs, box then text. No pause separates the pairs, so the first box's
    // selection is still waiting when the second is typed in.
    for (int i = 0; i + 1 < steps.size(); i += 2) {
        QLineEdit* b = named.value(steps[i]);
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(b->hasFocus());
        QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : steps[i + 1])
            QTest::keyClick(b, c.toLatin1());
        // The refused text must still stand in its box at this point: refusing it earlier would
        // hide the case this test is about.
        QCOMPARE(b->text(), steps[i + 1]);
    }
    QVERIFY2(Dialogs::ShownList().empty(), qPrintable(Dialogs::Texts().join(QStringLiteral(" | "))));
    Dialogs::AnswerAll(1); // "J'ai compris", OK
    // steps[2] is the second box of the row. Return ends its edit, which brings both its refusal
    // and the selection held back for the first box.
    QTest::keyClick(named.value(steps[2]), Qt::Key_Return);
    const QStringList shown = Dialogs::Texts();
    const QString all = shown.join(QStringLiteral(" | "));
    QVERIFY2(shown.count(refusal) == 1, qPrintable(all));
    bool warned = false;
    for (const QString& text : shown) {
        // The refusal and other messages lack this phrase, so it serves to pick out the selection
        // warnings.
        if (!text.contains(QStringLiteral("réglés à une puissance de ")))
            continue;
        warned = true;
        QVERIFY2(text.contains(QStringLiteral("réglés à une puissance de ") + announced), qPrintable(all));
        // The warning speaks of the power the refusal leads to: it comes after it.
        QVERIFY2(shown.indexOf(refusal) < shown.indexOf(text), qPrintable(all));
    }
    // Without this, the loop above would also pass if no warning had been shown at all.
    QVERIFY2(warned, qPrintable(all));
    QVERIFY(w->List->count() > 0);
}

void TestLuminaires::sortingKeepsTheSelection()
{
    Luminaires* w = Open();
    QVERIFY(w->List->count() >= 3);
    w->List->item(1)->setSelected(true);
    // The item carries the number of its record, which stays the same through sorting and
    // refilling, whereas the row index does not. The selection is followed by this number.
    const int record = w->List->item(1)->data(Qt::UserRole).toInt();
    QTest::mouseClick(w->Title[1], Qt::LeftButton);
    QCOMPARE(w->SortColumn, 1);
    QVERIFY(w->TitleBold[1]->isVisible() && !w->Title[1]->isVisible() && w->Title[4]->isVisible());
    QStringList names;
    for (const QString& row : w->Rows())
        names << row.mid(4).toUpper();
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted);
    QCOMPARE(w->List->selectedItems().size(), 1);
    QCOMPARE(w->List->selectedItems().front()->data(Qt::UserRole).toInt(), record);
    QVERIFY(w->ViewLightAllowed());

    // A refill keeps the remembered row selected; flux descending.
    Ui::Type(w->Tolerance, QStringLiteral("15"));
    QCOMPARE(w->List->selectedItems().size(), 1);
    QCOMPARE(w->List->selectedItems().front()->data(Qt::UserRole).toInt(), record);
    w->Title_Click(3);
    const QStringList rows = w->Rows();
    // Figures can be compared as text because they are padded to a common width: a blank comes
    // before any digit, so " 9 900" ranks below "12 500".
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY(rows[i - 1].mid(75).toUpper() >= rows[i].mid(75).toUpper());
}

void TestLuminaires::sortingUnknownFigures()
{
    Luminaires* w = Open();
    Ui::Type(w->MaxLum, QStringLiteral("999"));
    Dialogs::AnswerAll(1);
    w->MaxPercent->setText(QStringLiteral("100"));
    w->Title_Click(5);
    QStringList rows = w->Rows();
    int firstUnknown = -1;
    for (int i = 0; i < rows.size(); ++i) {
        // Position 120 leaves the last six of a row's 126 characters, the end of its last column,
        // where an unknown figure shows as "?".
        const bool unknown = rows[i].mid(120).contains(u'?');
        if (unknown && firstUnknown < 0)
            firstUnknown = i;
        // Once an unknown figure has appeared, no known one may follow: the unknown rows form a
        // single block at the bottom.
        if (firstUnknown >= 0)
            QVERIFY2(unknown, qPrintable(rows[i]));
    }
    // More than 0, not just found: there must be known figures above the unknown ones, or the
    // order would not have been tested.
    QVERIFY(firstUnknown > 0);
    w->Title_Click(4);
    rows = w->Rows();
    const int unknownEff =
        int(std::find_if(rows.begin(), rows.end(),
                         [](const QString& r) { return r.mid(103, 8) == QStringLiteral(" ?? Lm/W"); }) -
            rows.begin());
    QVERIFY(unknownEff < rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        if (i < unknownEff)
            QVERIFY2(rows[i].at(103) != u' ', qPrintable(rows[i])); // three-digit efficacies first
        if (i > unknownEff)
            QVERIFY2(rows[i].at(103) == u' ', qPrintable(rows[i]));
    }
}

void TestLuminaires::searchBox()
{
    Luminaires* w = Open();
    Ui::Type(w->MaxLum, QStringLiteral("999"));
    w->Title_Click(1);
    QTest::mouseClick(w->Searched, Qt::LeftButton);
    QCOMPARE(w->Searched->text(), QString());
    QTest::keyClicks(w->Searched, QStringLiteral("helia"));
    // Typing does not search by itself: nothing is selected until Return is pressed.
    QVERIFY(w->List->selectedItems().isEmpty());
    // The expected rows are worked out from the name column, without regard to case, as the search
    // for "helia" must find names written otherwise.
    QList<int> hits;
    for (int i = 0; i < w->List->count(); ++i)
        if (w->List->item(i)->text().mid(4, 46).toUpper().contains(QStringLiteral("HELIA")))
            hits << i;
    // Two hits are needed, as the second Return is there to show that the search goes on from the
    // first one.
    QVERIFY(hits.size() >= 2);
    QTest::keyClick(w->Searched, Qt::Key_Return);
    QCOMPARE(w->List->currentRow(), hits[0]);
    QVERIFY(w->List->item(hits[0])->isSelected());
    QTest::keyClick(w->Searched, Qt::Key_Return);
    QCOMPARE(w->List->currentRow(), hits[1]);
    QCOMPARE(w->Searched->SearchPosition, hits[1]);
    QCOMPARE(w->Searched->text(), QStringLiteral("helia")); // Enter never reaches the box
    // Any change of the text starts the search afresh: the position goes back to -1, before the
    // first row, and the row found earlier is no longer selected.
    QTest::keyClicks(w->Searched, QStringLiteral(" "));
    QCOMPARE(w->Searched->SearchPosition, -1);
    QVERIFY(w->List->selectedItems().isEmpty());
}

void TestLuminaires::handOffButtons()
{
    Luminaires* w = Open();
    // "Combiner" is always there; it checks the selection when clicked.
    QVERIFY(!w->ViewLight->isEnabled() && !w->AdjCCT->isEnabled() && w->Combine->isEnabled());
    QVERIFY(w->DB->isEnabled());
    for (int i = 0; i < w->List->count(); ++i) {
        // Record numbers start at 1 while Records is indexed from 0, hence the - 1.
        const LuminaireRecord& r = w->Records[size_t(w->List->item(i)->data(Qt::UserRole).toInt() - 1)];
        w->List->clearSelection();
        // The mouse events of a list go to its viewport, and visualItemRect() gives positions in
        // the viewport's coordinates, so the two belong together.
        QTest::mouseClick(w->List->viewport(), Qt::LeftButton, {},
                          w->List->visualItemRect(w->List->item(i)).center());
        QVERIFY(w->List->item(i)->isSelected());
        QCOMPARE(w->ViewLightAllowed(), r.HasTemplate());
        // The limits are inclusive: a colour temperature equal to G_WhiteLedCct and a power
        // fraction of exactly 1 both allow the adjustment.
        QCOMPARE(w->AdjCCTAllowed(), r.CctStatus == 0 && !(r.Cct < G_WhiteLedCct) && r.PowerFraction <= 1);
        QCOMPARE(w->ViewLight->isEnabled(), r.HasTemplate());
        QCOMPARE(w->AdjCCT->isEnabled(), w->AdjCCTAllowed());
    }
}

void TestLuminaires::copyWholeList()
{
    WriteRamps(TwelveRetained());
    Luminaires* w = Open();
    w->MaxPercent->setText(QStringLiteral("100"));
    QCOMPARE(w->List->count(), 12);
    // Answers are used in the order queued: this one for the question of what to copy, the next
    // for the confirmation.
    Dialogs::Answer(2); // "Toute la liste"
    Dialogs::Answer(vbOK);
    QTest::mouseClick(w->Imprimer, Qt::LeftButton, Qt::ControlModifier);
    const QStringList lines = ClipboardLines();
    // One line for the tank, one for the column titles, then the twelve rows.
    QCOMPARE(lines.size(), 14);
    QVERIFY(lines[0].startsWith(QStringLiteral("Bac de 150 x 90 x 60 cm de hauteur d'eau")));
    // In the copy, blanks become no-break spaces (U+00A0), which keeps the columns aligned in
    // programs that would fold runs of ordinary blanks.
    QCOMPARE(lines[1], QString(CopyTitleLine(CountMaximum)).replace(u' ', QChar(0xA0)));
    for (int i = 2; i < 14; ++i) {
        QVERIFY(!lines[i].contains(u' '));
        // Line i of the copy is row i - 2 of the list, because of the two heading lines. Turning
        // the no-break spaces back must give the very text shown.
        QCOMPARE(QString(lines[i]).replace(QChar(0xA0), u' '), w->List->item(i - 2)->text());
    }
    QCOMPARE(Dialogs::LastText(), QStringLiteral("La liste est dans le presse-papier (12 luminaires)"));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbInformation));
}

void TestLuminaires::copyNothingSelected()
{
    Luminaires* w = Open();
    QGuiApplication::clipboard()->setText(QStringLiteral("ancien"));
    w->List->clearSelection();
    Dialogs::Answer(1); // "Les luminaires sélectionnés"
    Dialogs::Answer(vbOK);
    // Calls the handler directly with the left button and the Ctrl state, the same case as the
    // Ctrl click in copyWholeList.
    w->Imprimer_MouseUp(1, 2);
    // The old text is gone: choosing the selected rows with none selected empties the clipboard,
    // unlike Escape on the question.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Aucun luminaire sélectionné"));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
}

void TestLuminaires::rightClickCopiesSelectedRows()
{
    Luminaires* w = Open();
    w->List->item(0)->setSelected(true);
    w->List->item(2)->setSelected(true);
    // The click falls on row 1, between the two selected rows, so a change of selection by the
    // right button could not go unnoticed.
    const QPoint elsewhere = w->List->visualItemRect(w->List->item(1)).center();
    QTest::mouseClick(w->List->viewport(), Qt::RightButton, {}, elsewhere);
    // The right button copies without changing the selection, rows unchanged.
    QCOMPARE(w->List->selectedItems().size(), 2);
    // Unlike the whole-list copy, these rows keep their ordinary blanks and come without heading
    // lines; each ends in CRLF, the last one included.
    QCOMPARE(QGuiApplication::clipboard()->text(), w->List->item(0)->text() + QStringLiteral("\r\n") +
                                                       w->List->item(2)->text() + QStringLiteral("\r\n"));
    w->List->clearSelection();
    QTest::mouseClick(w->List->viewport(), Qt::RightButton, {}, elsewhere);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
}

void TestLuminaires::ctrlShiftPrints()
{
    // With a default printer the job would go to paper and no PDF would be written to read back.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a real printer is set up here");
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext missing");
    WriteRamps(TwelveRetained());
    Luminaires* w = Open();
    w->MaxPercent->setText(QStringLiteral("100"));
    Dialogs::Answer(vbYes);
    QTest::mouseClick(w->Imprimer, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    // The two blanks before 12 are expected: one from the sentence, one from the number's sign
    // place.
    QCOMPARE(Dialogs::LastText(),
             QStringLiteral("Voulez-vous imprimer les  12 luminaires\r\nsur l'imprimante ") +
                 Luminaires::PdfPath() + QStringLiteral(" ?"));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbYesNo + vbQuestion));
    QVERIFY(QFile::exists(Luminaires::PdfPath()));
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), Luminaires::PdfPath(), QStringLiteral("-")});
    // The wait is bounded, so a stuck converter fails the test instead of holding it.
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("Choix d'un luminaire")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Longueur : 150 cm - Largeur : 90 cm - Hauteur d'eau : 60 cm")));
    QVERIFY(text.contains(
        QStringLiteral("12 luminaires répondent aux critères par ordre décroissant de rendement")));
    for (int i = 0; i < 12; ++i)
        QVERIFY(text.contains(QStringLiteral("Essai - Rampe %1").arg(QChar(u'A' + i))));
    QVERIFY(text.contains(w->windowTitle()));

    // Answering No prints nothing.
    QFile::remove(Luminaires::PdfPath());
    Dialogs::Answer(vbNo);
    // Without Ctrl a plain click asks the printing question too, so the same button is tested with
    // and without the keys.
    QTest::mouseClick(w->Imprimer, Qt::LeftButton);
    QVERIFY(!QFile::exists(Luminaires::PdfPath()));
}

void TestLuminaires::printRejectedList()
{
    if (!QPrinterInfo::defaultPrinter().isNull() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("needs the PDF printout and pdftotext");
    Luminaires* w = Open();
    // Answers the question that changing to the rejected list raises; the answer for the printing
    // question is queued separately below.
    Dialogs::Answer(1);
    QTest::mouseClick(w->Exact[2], Qt::LeftButton);
    QVERIFY(w->List->count() > 0);
    Dialogs::Answer(vbYes);
    w->Imprimer_MouseUp(1, 0);
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), Luminaires::PdfPath(), QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("Raison du rejet")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("luminaires ne répondent pas aux critères par ordre alphabétique")));
    // The light figures have no meaning for a luminaire that was rejected, so their headings must
    // give way to the reason for the rejection.
    QVERIFY(!text.contains(QStringLiteral("Ecl. surf")) &&
            !text.contains(QStringLiteral("Eclairement surf/fond")));
}

void TestLuminaires::parameterFileRoundTrip()
{
    Luminaires* w = Open();
    Dialogs::AnswerAll(1);
    Ui::Type(w->Lo, QStringLiteral("120"));
    // The goal is typed with a grouping blank and must be stored without it, as "12000".
    Ui::Type(w->LuxMid, QStringLiteral("12 000"));
    Ui::Type(w->Tolerance, QStringLiteral("15"));
    Ui::Type(w->MaxLum, QStringLiteral("3"));
    // The file is written by the unloading, so it can be read only after this call. The comparison
    // is byte by byte: key order, quotes and CRLF line ends are all part of the format.
    w->UnloadForm();
    QCOMPARE(TestEnv::ReadBytes(G_DataPath + QStringLiteral("/Luminaires.par")),
             QByteArray("\"Flux\",\"0\"\r\n\"LoLa\",\"120\",\"90\"\r\n\"H\",\"60\"\r\n\"Lux\",\"12000\"\r\n"
                        "\"Tol\",\"15\"\r\n\"Max\",\"3\"\r\n"));
    // The first window has to be gone before the file is replaced, so that nothing it does can
    // overwrite the new one.
    w_.reset();
    Dialogs::Clear();

    // A PAR file with a key this window does not know: the known keys still load.
    TestEnv::WriteBytes(
        G_DataPath + QStringLiteral("/Luminaires.par"),
        "\"Flux\",\"1\"\r\n\"Autre\",\"x\",\"y\"\r\n\"LoLa\",\"120\",\"80\"\r\n\"H\",\"50\"\r\n"
        "\"Lux\",\"400\"\r\n\"Tol\",\"15\"\r\n\"Max\",\"3\"\r\n");
    w = Open();
    // "Flux" 1 selects the PAR goal. The stored 400 must then stand as it is: read first and
    // converted by the switch of unit, it would come out as another figure.
    QVERIFY(w->Flux[1]->isChecked());
    QCOMPARE(w->Lo->text(), QStringLiteral("120"));
    QCOMPARE(w->La->text(), QStringLiteral("80"));
    QCOMPARE(w->H->text(), QStringLiteral("50"));
    QCOMPARE(w->LuxMid->text(), QStringLiteral("400"));
    QCOMPARE(w->Tolerance->text(), QStringLiteral("15"));
    QCOMPARE(w->MaxLum->text(), QStringLiteral("3"));
    QCOMPARE(w->Surface->text(), QStringLiteral("0.96"));
    QVERIFY(w->List->count() > 0);
}

// A goal far beyond any tank, typed or read from the parameter file, must not hang the count search
// (n - 1 == n past 2^53): the window answers at once, and the file's values are held to
// the limits of a typed value.
// A maximum below the minimum in its box, the keyboard there, the window destroyed while shown: the
// end of the edit its hiding brings refuses nothing on a window half destroyed.
void TestLuminaires::destroyedWhileShownRunsNoRule()
{
    Luminaires* w = Open();
    w->activateWindow();
    // The focus checked below exists only in an active window; without it the destruction would
    // end no edit and the test would prove nothing.
    QVERIFY(QTest::qWaitForWindowActive(w, TestEnv::kAnswerBound));
    Dialogs::AnswerAll(1);
    // 40 is below the minimum of 50, but the edit has not ended, so the refusal is still to come
    // when the window goes.
    Ui::Type(w->MaxPercent, QStringLiteral("40"));
    QCOMPARE(w->MinPercent->text(), QStringLiteral("50"));
    QVERIFY(w->MaxPercent->hasFocus());
    const int before = int(Dialogs::ShownList().size());
    // Destroys the window directly, without UnloadForm(). cleanup() then finds w_ null and leaves
    // the unloading out.
    w_.reset();
    // Lets events already queued run, so that a message raised late would be on record for the
    // check.
    QCoreApplication::processEvents();
    QCOMPARE(Dialogs::Texts().mid(before), QStringList());
}

void TestLuminaires::hugeGoalsEndAtOnce_data()
{
    QTest::addColumn<QByteArray>("par");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("height");
    // 10^39, against the 2^53 of about 9 x 10^15 above which a double can no longer count in ones.
    const QString goal = QStringLiteral("1") + QString(39, u'0');
    QTest::newRow("typed goal") << QByteArray() << goal << "60";
    // The height stored here is far above the 100 cm allowed, so the window must fall back on 60.
    QTest::newRow("stored water height")
        << QByteArray("\"Flux\",\"0\"\r\n\"LoLa\",\"150\",\"90\"\r\n\"H\",\"13674\"\r\n") << QString()
        << "60";
    // The stored goal is refused and 14000 takes its place, while the valid height of 50 from the
    // same file is kept: each value is judged by itself.
    QTest::newRow("stored goal") << QByteArray("\"Flux\",\"0\"\r\n\"H\",\"50\"\r\n\"Lux\",\"1") +
                                        QByteArray(39, '0') + "\"\r\n"
                                 << QString() << "50";
}

void TestLuminaires::hugeGoalsEndAtOnce()
{
    QFETCH(QByteArray, par);
    QFETCH(QString, typed);
    QFETCH(QString, height);
    // The parameters are read during the loading, so the file has to be there before Open(). The
    // row with no file content leaves the window its opening values.
    if (!par.isEmpty())
        TestEnv::WriteBytes(G_DataPath + QStringLiteral("/Luminaires.par"), par);
    Luminaires* w = Open();
    Dialogs::AnswerAll(1);
    if (!typed.isEmpty())
        Ui::Type(w->LuxMid, typed);
    QVERIFY(w->IsLoaded() && w->isVisible());
    QCOMPARE(w->H->text(), height);
    if (typed.isEmpty())
        QCOMPARE(w->LuxMid->text(), QStringLiteral("14000"));
    else // only the one-watt units, counted without a search, can still be listed
        QVERIFY(w->List->count() < 5);
}

// A stored tank equal to the design tank changes no derived box at load: the list must fill anyway.
void TestLuminaires::widthStaysFixed()
{
    TestEnv::WriteBytes(G_DataPath + QStringLiteral("/Luminaires.par"),
                        "\"Flux\",\"0\"\r\n\"LoLa\",\"150\",\"90\"\r\n\"H\",\"60\"\r\n\"Lux\",\"14000\"\r\n"
                        "\"Tol\",\"10\"\r\n\"Max\",\"5\"\r\n");
    Luminaires* w = Open();
    // 26 700 and not the 27 000 of a window opened without a file: this shows that the stored goal
    // of 14000 was used.
    QCOMPARE(w->Lm->text(), QStringLiteral(" 26 700"));
    QVERIFY(w->List->count() > 0);
    const int width = w->width();
    // The width asked for is ignored, as the rows have a fixed number of characters; the height
    // may change freely.
    w->resize(width - 200, 300);
    QCOMPARE(w->width(), width);
    w->resize(width, 900);
    // The list must take up the extra height down to the window's edge. QRect::bottom() is the
    // last row of pixels inside, hence the + 1.
    QCOMPARE(w->List->geometry().bottom() + 1, w->centralWidget()->height());
}

// The list draws its rows itself for speed: what the keeper sees is what the style would have drawn,
// selected and rejected rows included, and a row too long for the list still ends in an ellipsis.
void TestLuminaires::rowsLookAsTheStyleDrawsThem()
{
    Luminaires* w = Open();
    Dialogs::AnswerAll(1);
    Ui::Type(w->MaxLum, QStringLiteral("999"));
    QVERIFY(w->List->count() > 3);
    w->List->item(1)->setSelected(true);
    // Makes the row longer than the list is wide, to bring out the ellipsis. The text of row 2
    // holds a character outside the list's font, which must then be drawn from a substitute.
    w->List->item(0)->setText(w->List->item(0)->text() + QStringLiteral(" et bien plus encore"));
    w->List->item(2)->setText(QStringLiteral("Ligne \u4e2d hors de la police"));
    auto picture = [w] {
        // Pending repaints and layout must be done before the grab, or the two pictures could
        // differ by their moment and not by their drawing.
        QApplication::processEvents();
        return w->List->viewport()->grab().toImage();
    };
    QAbstractItemDelegate* own = w->List->itemDelegate();
    // Makes sure the list draws with its own delegate; otherwise the comparison would set the
    // style against itself and pass.
    QVERIFY(dynamic_cast<FixedPitchRows*>(own));
    const QImage drawn = picture();
    QStyledItemDelegate styled;
    w->List->setItemDelegate(&styled);
    const QImage reference = picture();
    // The view does not own its delegate, and styled is a local: the list must be given its own
    // back before this function returns. It is done ahead of the comparison, because a failed one
    // returns at once.
    w->List->setItemDelegate(own);
    QCOMPARE(drawn, reference);
}

void TestLuminaires::screenshot()
{
    Luminaires* w = Open();
    Dialogs::AnswerAll(1);
    Ui::Type(w->LuxMid, QStringLiteral("14000"));
    Ui::Type(w->MaxLum, QStringLiteral("999"));
    w->resize(w->width(), 700);
    w->List->item(0)->setSelected(true);
    // Saved under the test's own root, and a failed save fails the test, unlike the optional
    // picture in opensWithTheCatalogue.
    QVERIFY(w->grab().save(TestEnv::Root() + QStringLiteral("/luminaires.png")));
}

// Since the class with Q_OBJECT is declared in a .cpp file, the moc output has to be included at
// the end, where the class is already known.
PELVARION_TEST_MAIN(TestLuminaires)
#include "test_luminaires.moc"
