#include "chemistry/CaMgKH.h"
#include "chemistry/RegisterChemistryTools.h"
#include "chemistry/camgkh_diagram.h"
#include "shell/core/Settings.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>

// The diagram window as a keeper uses it: typing into its boxes, pausing, and opening it with values
// handed in by another tool.
class TestCaMgKH : public QObject {
    Q_OBJECT

    CaMgKH* w = nullptr;

    CaMgKH* Open()
    {
        w = qobject_cast<CaMgKH*>(ToolWindowByName(QStringLiteral("CaMgKH")));
        w->LoadForm();
        return w;
    }
    QLineEdit* BoxNamed(const QString& name) { return w->findChild<QLineEdit*>(name); }
    static void Finish(QLineEdit* box) { QTest::keyClick(box, Qt::Key_Return); }
    // A whole text put into a box in one change, as a keeper pastes it.
    static void Paste(QLineEdit* box, const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }

    // Pixel of the picture at a point of the diagram's user scale.
    QColor PixelAt(double x, double y)
    {
        const QImage& img = w->Graph->Image();
        const double sx = img.width() / double(w->KHMax + 3);
        const double sy = img.height() / CaMgKHDiagram::kScaleHeight;
        return img.pixelColor(int(x * sx), int(y * sy));
    }

private slots:
    void initTestCase() { RegisterChemistryTools(); }
    void init()
    {
        TestEnv::Fresh();
        ResetToolWindows(); // a fresh default instance: public values back to 0
    }
    void cleanup()
    {
        if (w)
            w->UnloadForm();
        ResetToolWindows();
        w = nullptr;
    }

    void launcherOpeningShowsTheDesignWater()
    {
        Open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Ca Mg KH - ") + LauncherCaption());
        const QStringList texts = {w->gKg->text(),  w->Rho->text(), w->MV->text(),
                                   w->Temp->text(), w->KH->text(),  w->ppm->text(),
                                   w->Ca->text(),   w->Mg->text(),  w->NO3->text()};
        QCOMPARE(texts, QStringList({"35", "1.0264", "1023.3", "25", "8", "143", "400", "1300", "?"}));
        QCOMPARE(w->KHMax, 15);
        QVERIFY(Dialogs::Texts().isEmpty());
        // Target from KH 7 to 11 and calcium 380 to 450: its middle is green; the dots sit on the
        // yellow KH line at 400 (red) and 1300 / 3.118 (blue).
        const CaMgKHDiagram::Geometry g =
            CaMgKHDiagram::ComputeGeometry(CaMgKHDiagram::InputsFromTexts("35", "8", "400", "1300", "?"));
        QCOMPARE(PixelAt(g.X(9.5), g.Y(415)), QColor(0, 255, 0));
        QCOMPARE(PixelAt(g.X(8), g.Y(300 + 10)), QColor(255, 255, 0));
        QCOMPARE(PixelAt(g.X(8), g.Y(400)), QColor(255, 0, 0));
        QCOMPARE(PixelAt(g.X(8), g.Y(1300 / CaMgKHDiagram::kMgPerCa)), QColor(0, 0, 255));
        // Outside the band (low calcium at high KH) is grey; inside it, away from the target, is clear.
        QCOMPARE(PixelAt(g.X(13.5), g.Y(320)), QColor(200, 200, 200));
        QCOMPARE(PixelAt(g.X(3.5), g.Y(380)), QColor(Qt::white));
    }

    void pairedBoxesFollowTheTyping_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("expected");
        QTest::newRow("KH to ppm") << "KH"
                                   << "9"
                                   << "ppm"
                                   << " 161";
        QTest::newRow("ppm to KH") << "ppm"
                                   << "150"
                                   << "KH"
                                   << " 8.4";
        QTest::newRow("comma is a decimal point") << "KH"
                                                  << "8,5"
                                                  << "ppm"
                                                  << " 152";
        QTest::newRow("gravity to salinity") << "Rho"
                                             << "1.0244"
                                             << "gKg"
                                             << " 32.4";
        QTest::newRow("gravity to mass density") << "Rho"
                                                 << "1.0244"
                                                 << "MV"
                                                 << " 1021.4";
        QTest::newRow("salinity to gravity") << "gKg"
                                             << "33"
                                             << "Rho"
                                             << " 1.0249";
        QTest::newRow("salinity to mass density") << "gKg"
                                                  << "33"
                                                  << "MV"
                                                  << " 1021.8";
        QTest::newRow("mass density to salinity") << "MV"
                                                  << "1025"
                                                  << "gKg"
                                                  << " 37.2";
        QTest::newRow("pure water is salinity 0") << "MV"
                                                  << "990"
                                                  << "gKg"
                                                  << " 0";
        QTest::newRow("temperature to gravity") << "Temp"
                                                << "20"
                                                << "Rho"
                                                << " 1.0266";
        QTest::newRow("temperature to mass density") << "Temp"
                                                     << "20"
                                                     << "MV"
                                                     << " 1024.8";
    }

    void pairedBoxesFollowTheTyping()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        Open();
        Ui::Type(BoxNamed(box), typed);
        QFETCH(QString, other);
        QTEST(BoxNamed(other)->text(), "expected");
        QCOMPARE(BoxNamed(box)->text(), typed.replace(u',', u'.')); // the typed box keeps its text
        QVERIFY(Dialogs::Texts().isEmpty());
    }

    void refusalsComeWithThePause_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("after"); // gKg, Rho, MV once the typing settled
        QTest::addColumn<bool>("pasted");
        QTest::newRow("salinity 25") << "gKg"
                                     << "25"
                                     << "La salinité ne peut pas être inférieure à 30 g/kg"
                                     << QStringList({"30", " 1.0226", " 1019.6"}) << false;
        QTest::newRow("salinity emptied") << "gKg"
                                          << ""
                                          << "La salinité ne peut pas être inférieure à 30 g/kg"
                                          << QStringList({"30", " 1.0226", " 1019.6"}) << false;
        QTest::newRow("negative salinity") << "gKg"
                                           << "-3"
                                           << "La salinité ne peut pas être inférieure à 30 g/kg"
                                           << QStringList({"30", " 1.0226", " 1019.6"}) << false;
        QTest::newRow("gravity 1.015") << "Rho"
                                       << "1.015"
                                       << "La densité ne peut pas être inférieure à 1,022"
                                       << QStringList({" 29.3", "1.022", " 1019"}) << false;
        QTest::newRow("salinity typed digit by digit")
            << "gKg"
            << "33"
            << "" << QStringList({"33", " 1.0249", " 1021.8"}) << false;
        QTest::newRow("gravity typed digit by digit")
            << "Rho"
            << "1.0244"
            << "" << QStringList({" 32.4", "1.0244", " 1021.4"}) << false;
        // Beyond any seawater: refused, and the boxes go back to the water shown before.
        QTest::newRow("gravity out of reach")
            << "Rho"
            << "5"
            << "Aucune eau de mer n'atteint cette densité : elle est refusée."
            << QStringList({"35", " 1.0264", " 1023.3"}) << false;
        QTest::newRow("mass density out of reach")
            << "MV"
            << "9999"
            << "Aucune eau de mer n'atteint cette masse volumique : elle est refusée."
            << QStringList({"35", " 1.0264", " 1023.3"}) << true;
        QTest::newRow("gravity 1.015 pasted") << "Rho"
                                              << "1.015"
                                              << "La densité ne peut pas être inférieure à 1,022"
                                              << QStringList({" 29.3", "1.022", " 1019"}) << true;
    }

    void refusalsComeWithThePause()
    {
        // Every change is checked, but while the keeper types the refusal and the reset to the floor
        // wait: the box keeps the keys. A pause with the focus still in the box brings them.
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QStringList, after);
        QFETCH(bool, pasted);
        Open();
        QLineEdit* b = BoxNamed(box);
        const int delay = Typing::SettleDelay();
        Typing::SetSettleDelay(60000);
        QSignalSpy settled(Typing::Notifier(), &TypingNotifier::Settled);
        if (pasted) {
            Typing::SetSettleDelay(1);
            Paste(b, typed);
        } else {
            b->setFocus();
            b->selectAll();
            for (int i = 0; i < std::max<int>(1, typed.size()); ++i) {
                if (i == typed.size() - 1 || typed.isEmpty())
                    Typing::SetSettleDelay(1); // the last key: now only the pause is awaited
                if (typed.isEmpty())
                    QTest::keyClick(b, Qt::Key_Delete);
                else
                    QTest::keyClick(b, typed[i].toLatin1());
            }
        }
        Typing::SetSettleDelay(delay);
        QCOMPARE(Dialogs::Texts(), QStringList()); // nothing while typing
        QCOMPARE(b->text(), typed);
        // The other boxes already show the water the check leads to, never the refused one.
        const QList<QLineEdit*> boxes = {w->gKg, w->Rho, w->MV};
        for (int i = 0; i < boxes.size(); ++i)
            if (boxes[i] != b)
                QCOMPARE(boxes[i]->text(), after[i]);
        if (!message.isEmpty())
            Dialogs::Answer(vbOK);
        QVERIFY(settled.wait(TestEnv::kAnswerBound));
        QVERIFY(b->hasFocus());
        QCOMPARE(Dialogs::Texts(), message.isEmpty() ? QStringList() : QStringList({message}));
        if (!message.isEmpty()) {
            QCOMPARE(Dialogs::ShownList().front().style, 48);
            QCOMPARE(Dialogs::ShownList().front().title, w->windowTitle());
        }
        QCOMPARE(QStringList({w->gKg->text(), w->Rho->text(), w->MV->text()}), after);
        // Leaving the box without typing brings no second message.
        Finish(b);
        QCOMPARE(Dialogs::Texts().size(), message.isEmpty() ? 0 : 1);
        QVERIFY(w->IsLoaded());
    }

    // The keeper goes from box to box with a click and no pause: a refused text still waits in its box
    // while the next boxes are typed in. A negative salinity left there reached the temperature's
    // handler, and a density refused next went back to the water of that salinity: "Erreur fatale !"
    // and a closed window. Whatever the order, the refusals come at the pause and the window stays.
    void refusedTextsWaitingInTheirBoxesNeverReachTheDensity_data()
    {
        QTest::addColumn<QStringList>("steps"); // box, text, box, text...
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("after"); // gKg, Rho, MV, Temp once the typing settled
        const QString salinity = QStringLiteral("La salinité ne peut pas être inférieure à 30 g/kg");
        const QString gravity =
            QStringLiteral("Aucune eau de mer n'atteint cette densité : elle est refusée.");
        const QString mass =
            QStringLiteral("Aucune eau de mer n'atteint cette masse volumique : elle est refusée.");
        QTest::newRow("salinity, temperature, gravity")
            << QStringList({"gKg", "-5", "Temp", "20", "Rho", "999999"}) << QStringList({salinity, gravity})
            << QStringList({"30", " 1.0228", " 1021", "20"});
        // The mass density's first digits are nearly fresh water ("999" is salinity 1.1), but a number on
        // the way is no water the keeper gave: the refused salinity keeps its refusal, and the refused
        // mass density goes back to the water of the floor.
        QTest::newRow("salinity, temperature, mass density")
            << QStringList({"gKg", "-5", "Temp", "20", "MV", "999999"}) << QStringList({salinity, mass})
            << QStringList({"30", " 1.0228", " 1021", "20"});
        QTest::newRow("temperature, salinity, gravity")
            << QStringList({"Temp", "20", "gKg", "-5", "Rho", "999999"}) << QStringList({salinity, gravity})
            << QStringList({"30", " 1.0228", " 1021", "20"});
        QTest::newRow("salinity, temperature twice, gravity")
            << QStringList({"gKg", "-5", "Temp", "20", "Temp", "-3", "Rho", "8"})
            << QStringList({salinity, gravity}) << QStringList({"30", " 1.0246", " 1024.1", "-3"});
    }

    void refusedTextsWaitingInTheirBoxesNeverReachTheDensity()
    {
        QFETCH(QStringList, steps);
        Open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        const int delay = Typing::SettleDelay();
        Typing::SetSettleDelay(60000); // no pause between the boxes
        QStringList reporter;
        Dialogs::HandleAll([&](DialogCall& call) -> QVariant {
            if (TestEnv::IsReporterMessage(call.text))
                reporter << call.text;
            return vbOK;
        });
        for (int i = 0; i + 1 < steps.size(); i += 2) {
            QLineEdit* box = BoxNamed(steps[i]);
            // A click into the box, its text selected as a double click leaves it, then the keys.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, box->height() / 2));
            QVERIFY(box->hasFocus());
            box->selectAll();
            for (const QChar c : steps[i + 1])
                QTest::keyClick(box, c.toLatin1());
            QCOMPARE(box->text(), steps[i + 1]);
        }
        QCOMPARE(Dialogs::Texts(), QStringList()); // nothing while typing
        Typing::SetSettleDelay(delay);
        Ui::Pause();
        QCOMPARE(reporter, QStringList());
        QVERIFY(w->IsLoaded());
        QTEST(Dialogs::Texts(), "messages");
        for (const Dialogs::Shown& shown : Dialogs::ShownList())
            QCOMPARE(shown.title, w->windowTitle());
        QTEST(QStringList({w->gKg->text(), w->Rho->text(), w->MV->text(), w->Temp->text()}), "after");
    }

    // A negative salinity handed in is shown as it is; a temperature and a refused density after it
    // keep to the water the window had.
    void negativeSalinityHandedInHasNoDensity()
    {
        w = qobject_cast<CaMgKH*>(ToolWindowByName(QStringLiteral("CaMgKH")));
        w->SalValue = -2;
        w->KHValue = 8;
        w->CaValue = 400;
        w->MgValue = 1300;
        Dialogs::AnswerAll(vbOK);
        w->LoadForm();
        QCOMPARE(w->gKg->text(), QStringLiteral("-2"));
        Dialogs::Clear();
        Dialogs::AnswerAll(vbOK);
        Ui::Type(w->Temp, "20");
        Ui::Type(w->Rho, "7");
        QVERIFY(w->IsLoaded());
        QCOMPARE(Dialogs::Texts(),
                 QStringList({"Aucune eau de mer n'atteint cette densité : elle est refusée."}));
        QCOMPARE(w->gKg->text(), QStringLiteral("-2"));
    }

    void temperatureLeavesTheDiagramAlone()
    {
        Open();
        const QImage before = w->Graph->Image().copy();
        Ui::Type(w->Temp, "20");
        QCOMPARE(w->gKg->text(), QStringLiteral("35"));
        QCOMPARE(w->Graph->Image(), before);
        Ui::Type(w->KH, "9");
        QVERIFY(w->Graph->Image() != before);
    }

    void handedInValuesAreShownConsistently_data()
    {
        QTest::addColumn<float>("sal");
        QTest::addColumn<float>("kh");
        QTest::addColumn<float>("no3");
        QTest::addColumn<QStringList>("boxes"); // gKg Rho MV KH ppm Ca Mg NO3
        QTest::newRow("dosing column")
            << 35.5f << 9.0f << 0.0f
            << QStringList({" 35.5", " 1.0268", " 1023.7", " 9", " 161", " 420", " 1310", "0"});
        // Below the floor but handed in: shown as it is, with no message.
        QTest::newRow("salinity 29") << 29.0f << 7.2f << 5.0f
                                     << QStringList({" 29", " 1.0218", " 1018.8", " 7.2", " 129", " 420",
                                                     " 1310", " 5"});
    }

    void handedInValuesAreShownConsistently()
    {
        QFETCH(float, sal);
        QFETCH(float, kh);
        QFETCH(float, no3);
        QFETCH(QStringList, boxes);
        w = qobject_cast<CaMgKH*>(ToolWindowByName(QStringLiteral("CaMgKH")));
        w->SalValue = sal;
        w->KHValue = kh;
        w->CaValue = 420;
        w->MgValue = 1310;
        w->NO3Value = no3;
        w->LoadForm();
        const auto shown = [this] {
            return QStringList({w->gKg->text(), w->Rho->text(), w->MV->text(), w->KH->text(), w->ppm->text(),
                                w->Ca->text(), w->Mg->text(), w->NO3->text()});
        };
        QCOMPARE(shown(), boxes);
        QVERIFY(Dialogs::Texts().isEmpty());
        // The values outlive the window: the next opening, from the launcher too, shows them again.
        w->UnloadForm();
        w->LoadForm();
        QCOMPARE(shown(), boxes);
    }

    void negativeValuesAreNotDrawn_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("calcium") << "Ca";
        QTest::newRow("magnesium") << "Mg";
        QTest::newRow("KH") << "KH";
    }

    void negativeValuesAreNotDrawn()
    {
        QFETCH(QString, box);
        Open();
        const QImage before = w->Graph->Image().copy();
        Dialogs::Answer(vbOK);
        Paste(BoxNamed(box), "-5");
        Ui::Pause(); // the keeper stops typing
        QCOMPARE(Dialogs::Texts(),
                 QStringList({"Le module CaMgKH a besoin de la salinité, du KH et des taux de Ca et de Mg"}));
        QCOMPARE(w->Graph->Image(), before);
        QVERIFY(w->IsLoaded());
    }

    // A value far past any aquarium is refused at once: the KH axis of "100000" overflowed its
    // 16-bit end and closed the window, and a huge salinity or calcium grew the grid for seconds.
    void valuesTooLargeToDrawAreRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("KH of 100000") << "KH"
                                      << "100000"
                                      << "Le KH ne peut pas dépasser 50 dKH";
        QTest::newRow("alkalinity of 1E39 ppm")
            << "ppm" << QStringLiteral("1") + QString(39, u'0') << "Le KH ne peut pas dépasser 50 dKH";
        QTest::newRow("calcium") << "Ca"
                                 << "9000000"
                                 << "Le taux de Ca ne peut pas dépasser 5000 mg/l";
        QTest::newRow("magnesium of 310 digits")
            << "Mg" << QString(310, u'9') << "Le taux de Mg ne peut pas dépasser 15000 mg/l";
        QTest::newRow("salinity") << "gKg" << QStringLiteral("1") + QString(39, u'0')
                                  << "La salinité ne peut pas dépasser 100 g/kg";
    }
    void valuesTooLargeToDrawAreRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Open();
        const QImage before = w->Graph->Image().copy();
        Dialogs::AnswerAll(vbOK);
        Paste(BoxNamed(box), typed);
        Ui::Pause(); // the keeper stops typing
        QVERIFY(!Dialogs::Texts().isEmpty());
        QCOMPARE(Dialogs::LastText(), message);
        QCOMPARE(w->Graph->Image(), before);
        QVERIFY(w->IsLoaded() && w->isVisible());
    }

    void nitrateNarrowsTheTarget()
    {
        Open();
        const auto g = [this] {
            return CaMgKHDiagram::ComputeGeometry(CaMgKHDiagram::InputsFromTexts(
                w->gKg->text(), w->KH->text(), w->Ca->text(), w->Mg->text(), w->NO3->text()));
        };
        const double y = g().Y(415);
        QCOMPARE(PixelAt(g().X(9.5), y), QColor(0, 255, 0));
        Ui::Type(w->NO3, "0");
        QVERIFY(PixelAt(g().X(9.5), y) != QColor(0, 255, 0));
        Ui::Type(w->NO3, "1");
        QCOMPARE(PixelAt(g().X(9.5), y), QColor(0, 255, 0));
        QVERIFY(PixelAt(g().X(10.5), y) != QColor(0, 255, 0));
    }

    void largeValuesWidenTheAxes()
    {
        Open();
        Paste(w->KH, "50"); // the largest KH drawn
        QCOMPARE(w->KHMax, 51);
        Ui::Type(w->KH, "20");
        QCOMPARE(w->KHMax, 21);
        Ui::Type(w->Ca, "600");
        // The red dot stays inside the plot: the axis now reaches 600.
        const auto g =
            CaMgKHDiagram::ComputeGeometry(CaMgKHDiagram::InputsFromTexts("35", "20", "600", "1300", "?"));
        QCOMPARE(g.caMax, 600.0);
        QCOMPARE(PixelAt(g.X(20), g.Y(600)), QColor(255, 0, 0));
    }

    void screenshot()
    {
        // Saved for a person to look at when asked; the test itself only checks the grab works.
        Open();
        Ui::Type(w->Ca, "430");
        Ui::Type(w->NO3, "2");
        const QPixmap shot = w->grab();
        QVERIFY(!shot.isNull());
        const QString dir = qEnvironmentVariable("PELVARION_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            shot.save(dir + QStringLiteral("/camgkh.png"));
    }
};

PELVARION_TEST_MAIN(TestCaMgKH)
#include "test_camgkh.moc"
