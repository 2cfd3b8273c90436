// The overflow and drain window: heads, volumes, comb speed and its warning, the vertical holes,
// the hole rules, the refusals and "Surverse.par".

#include "construction/RegisterConstructionTools.h"
#include "construction/Surverse.h"
#include "construction/overflow.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace {

int Back(QLineEdit* box)
{
    const QColor c = box->palette().color(QPalette::Base);
    return c.red() + 256 * c.green() + 65536 * c.blue();
}
constexpr int kGrey = 0xE0E0E0, kRed = 0xFF;

const QString kOneHole = QStringLiteral("Il faut au moins un trou !");
const QString kHoleTooSmall = QStringLiteral("Le diamètre des trous ne peut pas être inférieur à 1 mm");
const QString kWarning = QStringLiteral("Vitesse de l'eau trop élevée, risque de bruit;\n"
                                        "augmentez la longueur de la surverse à  38.5 cm\n"
                                        "ou augmentez l'espace entre les dents ou diminuez le débit.");

} // namespace

class TestSurverse : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterConstructionTools(); }
    void init()
    {
        TestEnv::Fresh();
        w = new Surverse;
        w->LoadForm();
    }
    void cleanup()
    {
        delete w;
        w = nullptr;
    }

    void firstUseShowsTheDesignAndNoResult()
    {
        QCOMPARE(w->KQ->text(), QStringLiteral("1500"));
        QCOMPARE(w->Dia->text(), QStringLiteral("15"));
        for (QLineEdit* b : {w->Kh2, w->KH1min, w->KVmax, w->Kspeed, w->Khv, w->KV})
            QVERIFY(b->text().isEmpty());
        QVERIFY(Dialogs::Texts().isEmpty());
        ResetToolWindows();
        QVERIFY(dynamic_cast<Surverse*>(ToolWindow(8)));
        ResetToolWindows();
    }

    // Four holes of 15 mm take 375 l/h each: 1.0417e-4 m³/s through 1.7671e-4 m², v = 0.5895 m/s,
    // v²/2g = 17.71 mm; a drilled hole passes 0.61 of that flow, so the water stands
    // 17.71 / 0.61² = 47.59 mm over it, above the 13.45 mm over the rims: h2 48, and the 20 × 10 cm
    // box holds 4.8 cm × 2 dm × 1 dm = 0.96 l at that height.
    void designInputs()
    {
        Dialogs::Answer(vbOK);
        w->Calcul();
        QCOMPARE(Results(),
                 QStringList({" 10", " 13", " 48", " 1", " 12", " 7", " 9", "0.186", "0.158", " 118"}));
        QCOMPARE(Dialogs::Texts(), QStringList({kWarning}));
        QCOMPARE(Dialogs::ShownList().front().style, 48);
        QCOMPARE(Dialogs::ShownList().front().title, w->windowTitle());
        QCOMPARE(w->Khv->text(), QStringLiteral(" 29"));
        QCOMPARE(Back(w->Khv), kGrey);
        QCOMPARE(w->KV->text(), QStringLiteral(" 21"));
        QVERIFY(std::fabs(w->PictureScale() - 0.04) < 1e-6);
        if (qEnvironmentVariableIsSet("PELVARION_SCREENSHOTS"))
            w->grab().save(qEnvironmentVariable("PELVARION_SCREENSHOTS") + "/surverse.png");
    }

    // The speed warning opens beside the results it is about: while it is open, every box of the
    // run, the water level over the vertical hole and its volume included, and the drawing already
    // show the new flow's figures.
    void resultsStandBesideTheSpeedWarning()
    {
        Ui::Type(w->KQ, "300"); // a quiet flow, no warning, other figures
        QVERIFY(Dialogs::Texts().isEmpty());
        const QString quietLevel = w->Khv->text();
        QStringList seen;
        QString level, volume;
        QImage drawing;
        Dialogs::Handle([&](DialogCall&) {
            seen = Results();
            level = w->Khv->text();
            volume = w->KV->text();
            drawing = w->TV->grab().toImage();
            return QVariant(vbOK);
        });
        Ui::Type(w->KQ, "1500");
        QCOMPARE(Dialogs::Texts(), QStringList({kWarning}));
        QVERIFY(level != quietLevel);
        QCOMPARE(level, QStringLiteral(" 29"));
        QCOMPARE(volume, QStringLiteral(" 21"));
        QCOMPARE(seen, Results());
        QCOMPARE(w->Khv->text(), level);
        QCOMPARE(w->KV->text(), volume);
        QCOMPARE(drawing, w->TV->grab().toImage());
    }

    void noFlow()
    {
        Ui::Type(w->KQ, "0");
        QCOMPARE(Results(), QStringList({" 0", " 0", " 0", " 0", " 12", " 0", " 0", "0", "0", "0"}));
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    void refusalsKeepTheResults_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("everyKey"); // every keystroke is refused, so nothing changes
        QTest::newRow("narrow passage") << "KS"
                                        << "0.1"
                                        << "Passage libre de la surverse trop étroit." << true;
        QTest::newRow("no vertical hole") << "HolesV"
                                          << "0" << kOneHole << true;
        QTest::newRow("hole 0.9 mm") << "Dia"
                                     << "0.9" << kHoleTooSmall << true;
        QTest::newRow("vertical hole 0.9 mm") << "KDv"
                                              << "0.9" << kHoleTooSmall << true;
        QTest::newRow("negative flow") << "KQ"
                                       << "-1"
                                       << "Les valeurs négatives ne sont pas acceptées." << false;
        QTest::newRow("negative box") << "SurvLa"
                                      << "-1"
                                      << "Les valeurs négatives ne sont pas acceptées." << false;
        QTest::newRow("huge vertical hole")
            << "KDv"
            << "5000"
            << "Le diamètre du trou vertical ne peut pas dépasser 1000 mm" << false;
    }
    void refusalsKeepTheResults()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(bool, everyKey);
        Ui::Type(w->KQ, "300"); // a quiet flow, no warning
        const QStringList before = Results();
        const QString level = w->Khv->text();
        QVERIFY(Dialogs::Texts().isEmpty());
        Dialogs::AnswerAll(vbOK);
        Ui::Type(Box(field), text);
        QVERIFY(Dialogs::Texts().contains(message));
        QCOMPARE(Dialogs::LastText(), message);
        if (everyKey) {
            QCOMPARE(Results(), before);
            QCOMPARE(w->Khv->text(), level);
        }
    }

    void passageRefusalFocusesTheComb()
    {
        w->activateWindow();
        Dialogs::AnswerAll(vbOK);
        Ui::Type(w->KP, "3,"); // the comma becomes a point in the passage
        QCOMPARE(w->KP->text(), QStringLiteral("3."));
        Ui::Type(w->KS, "3");
        QCOMPARE(Dialogs::LastText(), QStringLiteral("Passage libre de la surverse trop étroit."));
        QCOMPARE(w->focusWidget(), w->KS);
    }

    void keysTypedThroughARefusalStayInTheirBox()
    {
        // "42" typed at the end of a flow of 15000: the first key already brings the orifice refusal,
        // which names the descent's diameter. The keys typed on all go into the flow, no other box
        // changes, and the cursor goes to the diameter when the refusal shows, at the pause.
        Dialogs::AnswerAll(vbOK);
        Ui::Type(w->KQ, "15000");
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        const size_t shown = Dialogs::ShownList().size();
        QList<std::pair<QLineEdit*, QString>> others;
        for (QLineEdit* box : w->findChildren<QLineEdit*>())
            if (box != w->KQ)
                others.append({box, box->text()});
        w->KQ->setFocus();
        w->KQ->end(false);
        for (const char key : {'4', '2'}) {
            // Where a keyboard sends it: the focus widget of the active window.
            QTest::keyClick(QApplication::focusWidget(), key);
            QCoreApplication::processEvents();
        }
        QCOMPARE(w->KQ->text(), QStringLiteral("1500042"));
        QCOMPARE(QApplication::focusWidget(), w->KQ);
        for (const auto& [box, text] : others)
            QVERIFY2(box->text() == text, qPrintable(box->objectName() + " changed to " + box->text()));
        QCOMPARE(Dialogs::ShownList().size(), shown);

        Ui::Pause();
        QCOMPARE(Dialogs::LastText(),
                 QStringLiteral("Débit trop élevé ou diamètre des trous ou de la descente trop faible."));
        QCOMPARE(QApplication::focusWidget(), w->KD);
        QCOMPARE(w->KD->text(), QStringLiteral("40"));
        QCOMPARE(w->KQ->text(), QStringLiteral("1500042"));
    }

    void orificeHeadLimit()
    {
        Dialogs::AnswerAll(vbOK);
        Ui::Type(w->Holes, "1");
        Ui::Type(w->Dia, "5");
        QCOMPARE(Dialogs::LastText(),
                 QStringLiteral("Débit trop élevé ou diamètre des trous ou de la descente trop faible."));
    }

    // The 3 m limit holds for the water that really stands over the holes. Four holes of 15 mm: the
    // head grows with the square of the flow from 47.594 mm at 1 500 l/h, so 11 900 l/h stands
    // 47.594 × (11900/1500)² = 2995.5 mm and 12 000 l/h 47.594 × 8² = 3046 mm, refused, leaving the
    // figures of 11 900 l/h on view.
    void orificeHeadLimitIsTheWaterOverTheHoles()
    {
        Dialogs::AnswerAll(vbOK);
        Ui::Type(w->KQ, "11900");
        QCOMPARE(w->Kh2->text(), QStringLiteral(" 2995"));
        const QString refusal =
            QStringLiteral("Débit trop élevé ou diamètre des trous ou de la descente trop faible.");
        QVERIFY(!Dialogs::Texts().contains(refusal));
        Ui::Type(w->KQ, "12000");
        QCOMPARE(Dialogs::LastText(), refusal);
        QCOMPARE(w->Kh2->text(), QStringLiteral(" 2995"));
    }

    // The head over the drain holes in the window: h2 is the larger of the head over the rims (weir law
    // with μ = 0.32 over the rim's length π·D) and the head through the holes (the velocity head over
    // the square of a drilled hole's discharge coefficient 0.61, see drainHeadsByHand). The box of
    // 60 × 30 cm holds 6 dm × 3 dm = 1.8 l per cm, 0.18 l per mm of h2.
    void drainHead_data()
    {
        QTest::addColumn<QString>("pipe");
        QTest::addColumn<QString>("holes");
        QTest::addColumn<QString>("dia");
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("h2");
        QTest::addColumn<QString>("box");
        // 375 l/h a hole: 17.71 mm bare, / 0.3721 = 47.59 over the rims' 13.45; 0.18 × 48 = 8.64.
        QTest::newRow("design holes") << "40"
                                      << "4"
                                      << "15"
                                      << "1500"
                                      << " 48" << " 9";
        // 18 mm: 17.71 × (15/18)⁴ = 8.54 bare, under the rims' 11.91, but / 0.3721 = 22.95 above
        // them: the holes lead; 0.18 × 23 = 4.14.
        QTest::newRow("four of 18 mm") << "50"
                                       << "4"
                                       << "18"
                                       << "1500"
                                       << " 23" << " 4";
        // One hole of 37 mm (the pipe's 40 less 3): 1500 l/h, v = 0.3875 m/s, v²/2g = 7.65 mm,
        // / 0.3721 = 20.57, above the rim's 18.56; 0.18 × 21 = 3.78.
        QTest::newRow("one of 37 mm") << "40"
                                      << "1"
                                      << "37"
                                      << "1500"
                                      << " 21" << " 4";
        // 125 l/h through 30 mm: 0.33 mm through the holes, 4.07 mm over the rims, which lead as
        // before; 0.18 × 4 = 0.72.
        QTest::newRow("four of 30 mm, low flow") << "80"
                                                 << "4"
                                                 << "30"
                                                 << "500"
                                                 << " 4" << " 1";
    }
    void drainHead()
    {
        QFETCH(QString, pipe);
        QFETCH(QString, holes);
        QFETCH(QString, dia);
        QFETCH(QString, flow);
        QFETCH(QString, h2);
        QFETCH(QString, box);
        Dialogs::AnswerAll(vbOK);
        Ui::Type(w->SurvLo, "60");
        Ui::Type(w->SurvLa, "30");
        Ui::Type(w->KD, pipe);
        Ui::Type(w->Holes, holes);
        Ui::Type(w->Dia, dia);
        Ui::Type(w->KQ, flow);
        QCOMPARE(w->Dia->text().trimmed(), dia);
        QCOMPARE(w->Kh2->text(), h2);
        QCOMPARE(w->VSmin->text(), box);
    }

    // The heads from the laws written out: the flow of one hole q in m³/s, through a drilled hole of
    // area A = π·d²/4 that passes 0.61 of q at the velocity head, h = (q / (0.61·A))² / 2g; over its rim,
    // q = 0.32·π·d·√(2g)·h^1.5.
    void drainHeadsByHand_data()
    {
        QTest::addColumn<double>("Q");
        QTest::addColumn<double>("n");
        QTest::addColumn<double>("D");
        QTest::newRow("design") << 1500.0 << 4.0 << 15.0;
        QTest::newRow("one of 37 mm") << 1500.0 << 1.0 << 37.0;
        QTest::newRow("small holes, high flow") << 6000.0 << 2.0 << 10.0;
        QTest::newRow("large holes, low flow") << 200.0 << 3.0 << 40.0;
    }
    void drainHeadsByHand()
    {
        QFETCH(double, Q);
        QFETCH(double, n);
        QFETCH(double, D);
        const double g2 = 2 * 9.81;
        const double q = Q / n / 3600 / 1000;
        const double d = D / 1000;
        const double A = M_PI * d * d / 4;
        const double through = 1000 * std::pow(q / (0.61 * A), 2) / g2;
        const double overRim = 1000 * std::pow(q / (0.32 * M_PI * d * std::sqrt(g2)), 2.0 / 3.0);
        Overflow::Inputs in{120, 60, 60, Q, 20, 10, 30, 66, n, D, 1, 40};
        const Overflow::Heads h = Overflow::ComputeHeads(in);
        QVERIFY2(std::fabs(h.ho - through) < 1e-9 * through, qPrintable(QString::number(h.ho)));
        QVERIFY2(std::fabs(h.hw - overRim) < 1e-9 * overRim, qPrintable(QString::number(h.hw)));
        QCOMPARE(h.h2(), std::max(through, overRim));
    }

    void verticalHole_data()
    {
        QTest::addColumn<QString>("holes");
        QTest::addColumn<QString>("diameter");
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("level");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("volume");
        QTest::newRow("40 mm") << "1"
                               << "40"
                               << "1500"
                               << " 29" << false << " 21";
        QTest::newRow("20 mm runs full") << "1"
                                         << "20"
                                         << "1500"
                                         << " 100" << true << " 72";
        QTest::newRow("40 mm at 3000") << "1"
                                       << "40"
                                       << "3000"
                                       << " 42" << true << " 31";
        QTest::newRow("two of 30 mm") << "2"
                                      << "30"
                                      << "1500"
                                      << " 22" << false << " 16";
        QTest::newRow("4 mm: beyond the boxes") << "1"
                                                << "4"
                                                << "1500"
                                                << "?" << true << "?";
    }
    void verticalHole()
    {
        QFETCH(QString, holes);
        QFETCH(QString, diameter);
        QFETCH(QString, flow);
        QFETCH(QString, level);
        QFETCH(bool, full);
        QFETCH(QString, volume);
        Dialogs::AnswerAll(vbOK);
        // The drain keeps up with 3000 l/h: eight holes of 15 mm.
        Ui::Type(w->Holes, "8");
        Ui::Type(w->KD, "80");
        Ui::Type(w->Dia, "15");
        Ui::Type(w->HolesV, holes);
        Ui::Type(w->KDv, diameter);
        Ui::Type(w->KQ, flow);
        QCOMPARE(w->Khv->text(), level);
        QCOMPARE(Back(w->Khv), full ? kRed : kGrey);
        QCOMPARE(w->KV->text(), volume);
    }

    // 5 mm: the 50th step lands on the diameter itself, where the whole hole passes 15.59 l/h;
    // above that the full-hole head applies.
    void smallHoleLastStep()
    {
        const auto last = Overflow::VerticalHoleLevel(0.005, 1, 15.5);
        QVERIFY(!last.full);
        QCOMPARE(last.h, 0.005);
        const auto full = Overflow::VerticalHoleLevel(0.005, 1, 15.6);
        QVERIFY(full.full);
        QVERIFY(std::fabs(full.h - 0.0049824780207849756) < 1e-15);
        const auto design = Overflow::VerticalHoleLevel(0.04, 1, 1500);
        QVERIFY(std::fabs(design.h - 0.0291) < 1e-9);
    }

    void inputLimits_data()
    {
        QTest::addColumn<double>("S");
        QTest::addColumn<double>("P");
        QTest::addColumn<double>("D");
        QTest::addColumn<double>("Dv");
        QTest::addColumn<QString>("refusal");
        const QString passage = QStringLiteral("Passage libre de la surverse trop étroit.");
        QTest::newRow("passage 0.9 mm") << 3.0 << 3.0 << 15.0 << 40.0 << passage;
        QTest::newRow("passage 1 mm") << 1.0 << 10.0 << 15.0 << 40.0 << "";
        QTest::newRow("hole 0.9 mm") << 30.0 << 66.0 << 0.9 << 40.0 << kHoleTooSmall;
        QTest::newRow("hole 1 mm") << 30.0 << 66.0 << 1.0 << 40.0 << "";
        QTest::newRow("vertical hole 0.9 mm") << 30.0 << 66.0 << 15.0 << 0.9 << kHoleTooSmall;
        QTest::newRow("vertical hole empty") << 30.0 << 66.0 << 15.0 << 0.0 << kHoleTooSmall;
    }
    void inputLimits()
    {
        QFETCH(double, S);
        QFETCH(double, P);
        QFETCH(double, D);
        QFETCH(double, Dv);
        QFETCH(QString, refusal);
        Overflow::Inputs in{120, 60, 60, 1500, 20, 10, S, P, 4, D, 1, Dv};
        const auto r = Overflow::InputRefusal(in);
        QCOMPARE(r ? r->text : QString(), refusal);
    }

    void holeRules_data()
    {
        QTest::addColumn<QString>("pipe");
        QTest::addColumn<QString>("holes");
        QTest::addColumn<QString>("dia");
        QTest::newRow("four on 40") << "40"
                                    << "4"
                                    << " 15";
        QTest::newRow("two on 40") << "40"
                                   << "2"
                                   << " 31";
        QTest::newRow("one on 40") << "40"
                                   << "1"
                                   << " 37";
        QTest::newRow("one on 2") << "2"
                                  << "1"
                                  << " 0";
    }
    void holeRules()
    {
        QFETCH(QString, pipe);
        QFETCH(QString, holes);
        QFETCH(QString, dia);
        Dialogs::AnswerAll(vbOK);
        Ui::Type(w->KD, pipe);
        Ui::Type(w->Holes, "3");
        Ui::Type(w->Holes, holes);
        QCOMPARE(w->Dia->text(), dia);
    }

    void holeCap()
    {
        Dialogs::AnswerAll(vbOK);
        Ui::Type(w->Dia, "20");
        QVERIFY(Dialogs::Texts().contains(QStringLiteral("Les trous ne peuvent pas dépasser 15 mm")));
        QCOMPARE(w->Dia->text(), QStringLiteral(" 15"));
        // A new pipe alone leaves the holes as they are.
        Ui::Type(w->KD, "50");
        QCOMPARE(w->Dia->text(), QStringLiteral(" 15"));
    }

    // On a pipe beyond 15 digits the cap is written rounded, a little above the cap itself: one
    // refusal, which no other follows.
    void holeCapOnAHugePipe()
    {
        Dialogs::AnswerAll(vbOK);
        Ui::Type(w->KD, QStringLiteral("1") + QString(20, u'0'));
        Dialogs::Clear();
        Dialogs::Answer(vbOK);
        Dialogs::Answer(vbOK);
        w->Dia->setText(QStringLiteral("1") + QString(21, u'0'));
        // The capped value's own run computes, and the design's comb warns as it does at each run.
        QCOMPARE(
            Dialogs::Texts(),
            QStringList({QStringLiteral("Les trous ne peuvent pas dépasser 3.9269875E+19 mm"), kWarning}));
        QCOMPARE(w->Dia->text(), QStringLiteral(" 3.9269875E+19"));
    }

    void clearingTheHoleCount()
    {
        Dialogs::AnswerAll(vbOK);
        Ui::Clear(w->Holes);
        QCOMPARE(Dialogs::Texts().first(), kOneHole);
        QCOMPARE(w->Holes->text(), QStringLiteral("1"));
        QCOMPARE(w->Dia->text(), QStringLiteral(" 37"));
    }

    void parameterFile()
    {
        Dialogs::AnswerAll(vbOK);
        w->close();
        const QString path = TestEnv::DataPath() + "/Surverse.par";
        QCOMPARE(TestEnv::ReadBytes(path),
                 QByteArray("\"LoLa\",\"120\",\"60\"\r\n\"Q\",\"1500\"\r\n\"S\",\"30\"\r\n"
                            "\"D\",\"40\"\r\n\"P\",\"66\"\r\n\"Sdim\",\"20\",\"10\"\r\n"
                            "\"Holes\",\"4\"\r\n\"HolesV\",\"1\"\r\n\"Dv\",\"40\"\r\n"
                            "\"He\",\"60\"\r\n"));
        // An older file without the height, other values: one computation at the load, which tells at
        // once that this design runs the water too fast through the comb.
        TestEnv::WriteBytes(path,
                            "\"LoLa\",\"100\",\"50\"\r\n\"Q\",\"2000\"\r\n\"S\",\"20\"\r\n\"D\",\"50\"\r\n"
                            "\"P\",\"50\"\r\n\"Sdim\",\"15\",\"8\"\r\n\"Holes\",\"2\"\r\n\"HolesV\",\"2\"\r\n"
                            "\"Dv\",\"30\"\r\n");
        Dialogs::Clear();
        Dialogs::Answer(vbOK);
        w->LoadForm();
        QCOMPARE(Dialogs::Texts(),
                 QStringList({QStringLiteral("Vitesse de l'eau trop élevée, risque de bruit;\n"
                                             "augmentez la longueur de la surverse à  67.8 cm\n"
                                             "ou augmentez l'espace entre les dents ou diminuez "
                                             "le débit.")}));
        QCOMPARE(Dialogs::ShownList().front().style, 48);
        QCOMPARE(w->KLo->text(), QStringLiteral("100"));
        QCOMPARE(w->Khe->text(), QStringLiteral("60"));
        QCOMPARE(w->Dia->text(), QStringLiteral(" 39")); // two holes on the stored 50 mm pipe
        QVERIFY(!w->Kh2->text().isEmpty());
        QVERIFY(!w->Khv->text().isEmpty());
        // The height is kept from now on.
        Dialogs::AnswerAll(vbOK);
        Ui::Type(w->Khe, "45");
        w->close();
        w->LoadForm();
        QCOMPARE(w->Khe->text(), QStringLiteral("45"));
    }

private:
    QStringList Results() const
    {
        QStringList r;
        for (QLineEdit* b : {w->KH1min, w->KH1max, w->Kh2, w->VSmin, w->VSmax, w->KVmin, w->KVmax, w->Kspeed,
                             w->KspeedLim, w->KPeeling})
            r << b->text();
        return r;
    }
    QLineEdit* Box(const QString& name) const
    {
        const std::pair<const char*, QLineEdit*> boxes[] = {{"KS", w->KS},   {"HolesV", w->HolesV},
                                                            {"Dia", w->Dia}, {"KDv", w->KDv},
                                                            {"KQ", w->KQ},   {"SurvLa", w->SurvLa}};
        for (const auto& [n, b] : boxes)
            if (name == QLatin1String(n))
                return b;
        return nullptr;
    }
    Surverse* w = nullptr;
};

PELVARION_TEST_MAIN(TestSurverse)
#include "test_surverse.moc"
