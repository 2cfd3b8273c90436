// The colour-temperature adjustment as a user meets it: opened from "Choix luminaire" or with its
// inputs set, a goal typed into its box, the question when the blue channel is not enough, the
// cursors moved by hand, and what the sample and the boxes then show.

#include "lighting/catalogue/CatalogueFixture.h"
#include "lighting/catalogue/LumAdjust.h"
#include "lighting/catalogue/Luminaires.h"
#include "lighting/catalogue/cctadjust.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/drawing/PictureBox.h"
#include "shell/formulas/LightFormulas.h"
#include "shell/launcher/Usage.h"
#include "support/TestEnv.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <cmath>
#include <functional>

using namespace CatalogueFixture;

namespace {

const QString kQuestion = QStringLiteral(
    "Il n'est pas possible d'obtenir une CCT de 16000K avec une puissance globale de 100% même "
    "avec le canal bleu à 100%.\nCertains luminaires permettent de dépasser cette limite.\r\n"
    "Voulez-vous pousser le canal bleu au-delà de 100% ?");

QColor Base(const QLineEdit* box)
{
    return box->palette().color(QPalette::Base);
}

bool ReporterReached()
{
    for (const QString& t : Dialogs::Texts())
        if (t.startsWith(QStringLiteral("Erreur")))
            return true;
    return false;
}

} // namespace

class TestLumAdjust : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensAtTheInputColourTemperature();
    void goalTypedDigitByDigit();
    void fullPowerAlwaysAsks_data();
    void fullPowerAlwaysAsks();
    void questionWaitsForTheWholeGoal();
    void pushedBlueBlinksUntilBackWithinRange();
    void whiteUsedUpEndsTheSearch_data();
    void whiteUsedUpEndsTheSearch();
    void cursorsByHand();
    void noPhotonFlux();
    void hostileGoals();
    void reopenStartsFromTheInput();
    void fromTheCatalogue();
    void screenshot();

private:
    LumAdjust* Prepared(float percent = 0.8f, float par = 300);
    // Shows the window modal; `inside` runs while it is open, as the user's part.
    void Show(LumAdjust* w, const std::function<void(LumAdjust&)>& inside);
};

void TestLumAdjust::init()
{
    TestEnv::Fresh();
    G_HideSelectionWarning = true;
    G_WhiteLedCct = MixCct(0);
    G_AdjustWaterHeight = QStringLiteral("60");
}

void TestLumAdjust::cleanup()
{
    Dialogs::AnswerAll(1);
    TestEnv::DeleteToolWindows();
    Dialogs::Clear();
}

LumAdjust* TestLumAdjust::Prepared(float percent, float par)
{
    LumAdjust* w = LumAdjustWindow();
    w->LuxTop = 12000;
    w->PARTop = par;
    w->Percent = percent;
    w->NativCCT = 15000;
    w->InputCCT = 15000;
    w->Make = QStringLiteral("Essai - Rampe bicolore");
    return w;
}

void TestLumAdjust::Show(LumAdjust* w, const std::function<void(LumAdjust&)>& inside)
{
    bool shown = false;
    Dialogs::Handle([&](DialogCall& call) -> QVariant {
        shown =
            call.kind == DialogKind::Modal && call.name == QStringLiteral("LumAdjust") && call.window == w;
        if (shown)
            inside(*w);
        return 0;
    });
    w->ShowModal();
    QVERIFY(shown);
    QVERIFY(!w->IsLoaded()); // the caller unloads it once closed
    QVERIFY(!ReporterReached());
}

void TestLumAdjust::opensAtTheInputColourTemperature()
{
    LumAdjust* w = Prepared();
    Show(w, [](LumAdjust& a) {
        QVERIFY(a.isVisible());
        QVERIFY(a.windowTitle().startsWith(QStringLiteral("Adjust - ")));
        QCOMPARE(a.MakeType->text(), QStringLiteral("Essai - Rampe bicolore"));
        // "Héberger" is the window's only menu.
        QVERIFY(a.HostAction()->isVisible());
        QVERIFY(!a.AideMenu()->menuAction()->isVisible() && !a.ForumAction()->isVisible());
        QCOMPARE(a.Goal->text(), QStringLiteral(" 15 000"));
        // The native colour temperature needs both channels at the starting setting: the figures
        // handed in come back.
        QCOMPARE(a.PercentBlue->text(), QStringLiteral("80%"));
        QCOMPARE(a.PercentWhite->text(), QStringLiteral("80%"));
        QCOMPARE(a.PercentAvg->text(), QStringLiteral("80"));
        QVERIFY(Val(a.CCT->text()) >= 15000);
        QCOMPARE(a.SampleLines(), (QStringList{QStringLiteral(" 12 000 Lux /  300µE/m².s"),
                                               QStringLiteral(" 8 490 Lux /  212µE/m².s"),
                                               QStringLiteral(" 6 000 Lux /  150µE/m².s")}));
        QVERIFY(!a.Timer->isActive());
    });
    QVERIFY(Dialogs::Texts().size() == 1); // no question
}

void TestLumAdjust::goalTypedDigitByDigit()
{
    LumAdjust* w = Prepared();
    Show(w, [](LumAdjust& a) {
        const QColor normal = Base(a.Goal);
        // Every keystroke runs the search; below the white LED the box turns red, empty sample,
        // blue 0 % / white 100 %.
        Ui::Type(a.Goal, QStringLiteral("1200"));
        QCOMPARE(Base(a.Goal), QColor(255, 0, 0));
        QCOMPARE(a.PercentBlue->text(), QStringLiteral("0%"));
        QCOMPARE(a.PercentWhite->text(), QStringLiteral("100%"));
        QVERIFY(a.SampleLines().isEmpty());
        Ui::TypeMore(a.Goal, QStringLiteral("0"));
        QCOMPARE(Base(a.Goal), normal);
        // 12 000 K at the same mean power: less blue than native, the smallest whole percentage.
        const int blue = int(Val(a.PercentBlue->text())), white = int(Val(a.PercentWhite->text()));
        QVERIFY(blue >= 60 && blue < 80);
        QCOMPARE(blue + white, 160);
        QCOMPARE(a.PercentAvg->text(), QStringLiteral("80"));
        QVERIFY(Val(a.CCT->text()) >= 12000);
        const float bn = BlueFractionForCct(15000);
        QVERIFY(blue == 60 || CctAdjust::ChannelMix(bn, blue - 1, white + 1).cct < 12000);
        // Less blue than native: more lux, less PAR than handed in.
        QVERIFY(Val(a.SampleLines().value(0)) > 12000);
    });
}

void TestLumAdjust::fullPowerAlwaysAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("blue");
    QTest::newRow("Non") << 2 << "100%";
    QTest::newRow("Oui") << 1 << "";
}

void TestLumAdjust::fullPowerAlwaysAsks()
{
    QFETCH(int, answer);
    QFETCH(QString, blue);
    LumAdjust* w = Prepared(1);
    Show(w, [&](LumAdjust& a) {
        Dialogs::Answer(answer);
        Ui::Type(a.Goal, QStringLiteral("16000"));
        QCOMPARE(Dialogs::LastText(), kQuestion);
        QCOMPARE(Dialogs::ShownList().back().buttons.mid(0, 2), (QStringList{"Oui", "Non"}));
        QVERIFY(Dialogs::ShownList().back().buttons.value(2).isEmpty());
        QCOMPARE(Dialogs::ShownList().back().style, int(vbQuestion));
        if (!blue.isEmpty()) {
            QCOMPARE(a.PercentBlue->text(), blue);
            QCOMPARE(a.PercentWhite->text(), QStringLiteral("100%"));
            QVERIFY(Val(a.CCT->text()) < 16000);
            return;
        }
        // Pushed beyond 100 %: the mean stays 100, the goal is reached.
        const int pushed = int(Val(a.PercentBlue->text()));
        QVERIFY(pushed > 100);
        QCOMPARE(pushed + int(Val(a.PercentWhite->text())), 200);
        QCOMPARE(a.CursorBlue->maximum(), pushed);
        QVERIFY(Val(a.CCT->text()) >= 16000);
    });
}

void TestLumAdjust::questionWaitsForTheWholeGoal()
{
    // At full power "1600" already asks whether to push the blue channel: the question waits until
    // the goal is typed whole, and is asked once, about it.
    LumAdjust* w = Prepared(1);
    Show(w, [](LumAdjust& a) {
        a.Goal->setFocus();
        a.Goal->selectAll();
        Ui::Keys(a.Goal, QStringLiteral("16000"));
        QCOMPARE(Dialogs::Texts().size(), 1); // the window itself
        QCOMPARE(a.Goal->text(), QStringLiteral("16000"));
        QCOMPARE(a.PercentBlue->text(), QStringLiteral("100%"));
        Dialogs::Answer(2); // "Non"
        Ui::Pause();
        QCOMPARE(Dialogs::Texts().size(), 2);
        QCOMPARE(Dialogs::LastText(), kQuestion);
        QCOMPARE(a.Goal->text(), QStringLiteral("16000"));
        QCOMPARE(a.PercentBlue->text(), QStringLiteral("100%"));
    });
}

void TestLumAdjust::pushedBlueBlinksUntilBackWithinRange()
{
    LumAdjust* w = Prepared(1);
    Show(w, [](LumAdjust& a) {
        Dialogs::Answer(1);
        Ui::Type(a.Goal, QStringLiteral("20000"));
        QVERIFY(Val(a.PercentBlue->text()) > 100);
        QVERIFY(a.Timer->isActive());
        QCOMPARE(a.Timer->interval(), 500);
        const QColor text = a.PercentBlue->palette().color(QPalette::Text);
        a.Timer_Timer();
        QCOMPARE(a.PercentBlue->palette().color(QPalette::Base), text);
        // The user brings blue back to 100 %: no more blink, white on blue again.
        a.CursorBlue->setValue(a.CursorBlue->maximum() - 100);
        QCOMPARE(a.PercentBlue->text(), QStringLiteral("100%"));
        QVERIFY(!a.Timer->isActive());
        QCOMPARE(a.PercentBlue->palette().color(QPalette::Text), QColor(Qt::white));
        QCOMPARE(a.PercentBlue->palette().color(QPalette::Base), QColor(Qt::blue));
        // The raised range stays until the next goal change resets it.
        QVERIFY(a.CursorBlue->maximum() > 100);
        Ui::Type(a.Goal, QStringLiteral("9000"));
        QCOMPARE(a.CursorBlue->maximum(), 100);
        QVERIFY(!a.Timer->isActive());
        QCOMPARE(a.PercentBlue->palette().color(QPalette::Base), QColor(Qt::blue));
    });
}

void TestLumAdjust::whiteUsedUpEndsTheSearch_data()
{
    QTest::addColumn<float>("percent");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("blue");
    // At 30 % the white channel is empty at blue 60 %: pushing blue would not help, so no question.
    QTest::newRow("30 %") << 0.3f << false << "60%";
    // At 80 % the user is asked, says yes, and blue stops at 160 % when white is off.
    QTest::newRow("80 %, pushed") << 0.8f << true << "160%";
}

void TestLumAdjust::whiteUsedUpEndsTheSearch()
{
    QFETCH(float, percent);
    QFETCH(bool, asked);
    QFETCH(QString, blue);
    LumAdjust* w = Prepared(percent);
    Show(w, [&](LumAdjust& a) {
        Dialogs::Clear();
        if (asked)
            Dialogs::Answer(1);
        Dialogs::Answer(vbOK);
        // A goal no mix of these LEDs ever gives, pasted in at once.
        a.Goal->selectAll();
        QTest::sendKeyEvent(QTest::Click, a.Goal, Qt::Key_unknown, QStringLiteral("1") + QString(25, u'0'),
                            Qt::NoModifier);
        // A paste is typing too: the messages wait for the pause.
        QVERIFY(Dialogs::ShownList().empty());
        Ui::Pause();
        QCOMPARE(Dialogs::Pending(), 0);
        QCOMPARE(Dialogs::ShownList().size(), asked ? size_t(2) : size_t(1));
        const QString avg = QString::number(std::lround(100 * percent));
        QCOMPARE(Dialogs::LastText(), QStringLiteral("Il n'est pas possible d'obtenir une CCT de 1") +
                                          QString(25, u'0') +
                                          QStringLiteral("K avec une "
                                                         "puissance globale de ") +
                                          avg + QStringLiteral("%, même avec le canal blanc éteint."));
        QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
        QCOMPARE(a.PercentBlue->text(), blue);
        QCOMPARE(a.PercentWhite->text(), QStringLiteral("0%"));
        QCOMPARE(a.PercentAvg->text(), avg);
        // Blue alone is outside the colour-temperature band.
        QCOMPARE(a.CCT->text(), QStringLiteral("???"));
        QCOMPARE(a.SampleLines().value(0), QStringLiteral("CCT inconnue"));
    });
}

void TestLumAdjust::cursorsByHand()
{
    LumAdjust* w = Prepared();
    Show(w, [](LumAdjust& a) {
        // The user drags the white cursor: the boxes follow as it moves, the rest when it is let go.
        a.CursorWhite->setSliderDown(true);
        a.CursorWhite->setSliderPosition(a.CursorWhite->maximum() - 50);
        QCOMPARE(a.PercentWhite->text(), QStringLiteral("50%"));
        QCOMPARE(a.PercentAvg->text(), QStringLiteral("65"));
        const QString before = a.CCT->text();
        a.CursorWhite->setSliderDown(false);
        QCOMPARE(a.WhitePercent(), 50);
        QVERIFY(Val(a.CCT->text()) > Val(before));
        // Less power than the starting setting: less light.
        QVERIFY(Val(a.SampleLines().value(0)) < 12000);
        // Both channels off: no light, no colour temperature.
        a.CursorBlue->triggerAction(QAbstractSlider::SliderToMaximum);
        a.CursorWhite->triggerAction(QAbstractSlider::SliderToMaximum);
        QCOMPARE(a.PercentBlue->text(), QStringLiteral("0%"));
        QCOMPARE(a.PercentAvg->text(), QStringLiteral("0"));
        QCOMPARE(a.CCT->text(), QStringLiteral("???"));
        QCOMPARE(a.SampleLines(),
                 (QStringList{QStringLiteral("CCT inconnue"), QStringLiteral("impossible de calculer"),
                              QStringLiteral("éclairement et PAR")}));
        // One step up on blue alone.
        a.CursorBlue->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QCOMPARE(a.PercentBlue->text(), QStringLiteral("1%"));
        QCOMPARE(a.PercentAvg->text(), QStringLiteral(".5"));
    });
}

void TestLumAdjust::noPhotonFlux()
{
    LumAdjust* w = Prepared(0.8f, 0);
    Show(w, [](LumAdjust& a) {
        for (const QString& line : a.SampleLines())
            QVERIFY2(line.endsWith(QStringLiteral(" Lux / ? µE/m².s")), qPrintable(line));
    });
}

void TestLumAdjust::hostileGoals()
{
    LumAdjust* w = Prepared(0.6f);
    Show(w, [](LumAdjust& a) {
        Dialogs::HandleAll(
            [](DialogCall& call) -> QVariant { return call.kind == DialogKind::MessageBoxEx ? 1 : vbOK; });
        const QStringList texts = {QString(),
                                   "-",
                                   "-1",
                                   "0",
                                   "1E400",
                                   "-1E400",
                                   "1e-400",
                                   "NaN",
                                   "Inf",
                                   ",5",
                                   "1 000",
                                   "\"",
                                   QStringLiteral("é°µ"),
                                   "9999999",
                                   "1D308",
                                   QString(310, u'9'),
                                   "6667",
                                   "6668",
                                   "1" + QString(39, u'0')};
        for (const QString& t : texts) {
            Ui::Type(a.Goal, t);
            QVERIFY2(a.IsLoaded() && a.isVisible(), qPrintable(t));
            QVERIFY2(!ReporterReached(), qPrintable(t));
            QVERIFY2(!a.CCT->text().contains(u'?') || a.CCT->text() == QStringLiteral("???"), qPrintable(t));
            for (const QString& line : a.SampleLines())
                QVERIFY2(!line.contains(QStringLiteral("nan"), Qt::CaseInsensitive), qPrintable(line));
        }
    });
}

void TestLumAdjust::reopenStartsFromTheInput()
{
    LumAdjust* w = Prepared();
    Show(w, [](LumAdjust& a) { Ui::Type(a.Goal, QStringLiteral("12000")); });
    QVERIFY(!w->Activated);
    w->InputCCT = 13000;
    Show(w, [](LumAdjust& a) { QCOMPARE(a.Goal->text(), QStringLiteral(" 13 000")); });
}

void TestLumAdjust::fromTheCatalogue()
{
    WriteRamps({QStringLiteral("Essai - Blanc chaud;90;60;6550;7000;90;\\;90"),
                QStringLiteral("Essai - Bicolore;90;80;15000;9000;120;\\;90"),
                QStringLiteral("Essai - Fixe;90;80;-15000;9000;120;\\;90")});
    Dialogs::Answer(vbOK); // the start-up information of the catalogue
    auto cat = std::make_unique<Luminaires>();
    cat->LoadForm();
    QVERIFY(cat->IsLoaded());
    cat->List->selectAll();
    QVERIFY(cat->AdjCCT->isEnabled());
    // Selected: the warm one (below the white LED) first, then the adjustable one: the second goes.
    const LuminaireRecord* r = nullptr;
    for (const LuminaireRecord& rec : cat->Records)
        if (rec.Name == QStringLiteral("Essai - Bicolore"))
            r = &rec;
    QVERIFY(r && r->PowerFraction > 0 && r->PowerFraction <= 1);
    for (bool goal : {false, true}) {
        if (goal) {
            cat->ColTemp[1]->setChecked(true);
            Ui::Type(cat->GoalCCT, QStringLiteral("12000"));
            cat->List->selectAll();
        }
        bool shown = false;
        auto check = [&](LumAdjust* a) {
            const double l = DimmerCurveInverse(r->PowerFraction), s = Val(cat->Surface->text());
            const double flux = goal ? r->GoalFlux : r->NativeFlux, ppf = goal ? r->GoalPpf : r->NativePpf;
            QCOMPARE(a->Make, QStringLiteral("Essai - Bicolore"));
            QCOMPARE(a->LuxTop, float(r->UnitCount * flux * l / s));
            QCOMPARE(a->PARTop, float(r->UnitCount * ppf * l / s));
            QCOMPARE(a->NativCCT, 15000.0f);
            QCOMPARE(a->InputCCT, goal ? 12000.0f : 15000.0f);
            QCOMPARE(a->Percent, r->PowerFraction);
            QCOMPARE(G_AdjustWaterHeight, cat->H->text());
            QCOMPARE(a->Goal->text(), Format3Sig(a->InputCCT));
        };
        Dialogs::Handle([&](DialogCall& call) -> QVariant {
            auto* a = qobject_cast<LumAdjust*>(call.window);
            shown = a != nullptr;
            if (a)
                check(a);
            return 0;
        });
        QTest::mouseClick(cat->AdjCCT, Qt::LeftButton);
        QVERIFY(shown);
        QVERIFY(TestEnv::ReadBytes(UsageRecordPath()).contains("LumAdjust from Luminaires"));
        QVERIFY(!ReporterReached());
    }
    cat->UnloadForm();
}

void TestLumAdjust::screenshot()
{
    LumAdjust* w = Prepared(0.8f);
    Show(w, [](LumAdjust& a) {
        Ui::Type(a.Goal, QStringLiteral("12000"));
        const QImage shot = a.grab().toImage();
        QVERIFY(!shot.isNull());
        shot.save(TestEnv::Root() + QStringLiteral("/lumadjust.png"));
        if (!qEnvironmentVariableIsEmpty("PELVARION_SHOT_DIR"))
            shot.save(qEnvironmentVariable("PELVARION_SHOT_DIR") + QStringLiteral("/lumadjust.png"));
    });
}

PELVARION_TEST_MAIN(TestLumAdjust)
#include "test_lumadjust.moc"
