// The laboratory analysis window as a user meets it: typing results and reading the page.

#include "LabFixtures.h"
#include "chemistry/CaMgKH.h"
#include "chemistry/RegisterChemistryTools.h"
#include "records/lab/ICP.h"
#include "records/lab/RegisterLabTools.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using namespace Lab;

namespace {
QColor Back(QLineEdit* box)
{
    return box->palette().color(QPalette::Base);
}
const QColor kWhite(255, 255, 255), kYellow(255, 255, 0);
} // namespace

class TestIcp : public QObject {
    Q_OBJECT
    ICP* w = nullptr;

    void Open()
    {
        w = new ICP;
        w->LoadForm();
    }
    void TypeReferenceSeawater()
    {
        for (const auto& [i, v] : std::vector<std::pair<int, QString>>{{KH, "7"},
                                                                       {Na, "10781"},
                                                                       {Mg, "1284"},
                                                                       {S, "905"},
                                                                       {Ca, "412"},
                                                                       {K, "399"},
                                                                       {Br, "67"},
                                                                       {Sr, "7.9"},
                                                                       {B, "4.4"},
                                                                       {F, "1.3"}})
            Ui::Type(w->Dose[std::size_t(i)], v);
    }

private slots:
    void init()
    {
        TestEnv::Fresh();
        TestEnv::WriteBytes(TestEnv::DataPath() + "/Labos.key",
                            LabFixtures::Scrambled(LabFixtures::ShippedClearLines()));
    }
    void cleanup()
    {
        delete w;
        w = nullptr;
        TestEnv::DeleteToolWindows();
    }

    void opensFromTheLauncherTable()
    {
        RegisterLabTools();
        QVERIFY(qobject_cast<ICP*>(ToolWindowByName("ICP")));
    }

    void missingCatalogueClosesTheWindow()
    {
        QFile::remove(TestEnv::DataPath() + "/Labos.key");
        Dialogs::Answer(1);
        Open();
        QVERIFY(Dialogs::LastText().startsWith("Base de donnée des Laboratoires non trouvée"));
        QCOMPARE(Dialogs::ShownList().back().title, "Analyse labo");
        QVERIFY(!w->isVisible());
        QVERIFY(!w->IsLoaded());
        QVERIFY(!G_SkipSave);
    }

    void loadShowsTheCatalogue()
    {
        Open();
        QVERIFY(w->isVisible());
        QCOMPARE(w->LaboList->count(), LaboratoryCount);
        QCOMPARE(w->Symbol[Na]->text(), "Sodium Na");
        QCOMPARE(w->Symbol[0]->text(), "Totaux Oligo");
        QCOMPARE(w->Norme[Ca]->text(), "412");
        QVERIFY(!w->Norme[NO3]);      // no norm box for phosphate and nitrate
        QCOMPARE(w->ComputeCount, 0); // nothing is computed until the user types
        QCOMPARE(w->PPT->text(), "35");
    }

    void oneComputationPerKeystroke()
    {
        Open();
        Ui::Type(w->Dose[Na], "10780");
        QCOMPARE(w->ComputeCount, 5);
        QCOMPARE(w->IonsNa->text(), "+ 469");
        Ui::Type(w->T, "20");
        QCOMPARE(w->ComputeCount, 5); // the temperature waits for the next element
    }

    void chlorideFromTheBalanceUntilTyped()
    {
        Open();
        TypeReferenceSeawater();
        QCOMPARE(w->Dose[Cl]->text(), "19346");
        QCOMPARE(Back(w->Dose[Cl]), kYellow);
        QCOMPARE(w->PPT->text(), " 34.38");
        QCOMPARE(w->Charge->text(), "0");
        Ui::Type(w->Dose[Cl], "19000");
        QCOMPARE(Back(w->Dose[Cl]), kWhite);
        Ui::Type(w->Dose[K], "420");
        QCOMPARE(w->Dose[Cl]->text(), "19000"); // typed once, the balance leaves it alone
        QVERIFY(w->ChlorideTyped);
    }

    void typedTextIsCleaned()
    {
        Open();
        Ui::Type(w->Dose[Ca], "4a1,2.5");
        QCOMPARE(w->Dose[Ca]->text(), "41.25");
    }

    void emptiedToleranceIsRefused()
    {
        Open();
        Dialogs::Answer(1);
        Ui::Clear(w->ObjTol);
        QCOMPARE(Dialogs::LastText(), "La tolérance ne peut pas être nulle");
        QCOMPARE(w->ObjTol->text(), "1.5");
        QCOMPARE(Dialogs::Pending(), 0);
    }

    void absurdValuesShowAQuestionMark()
    {
        Open();
        Ui::Type(w->Dose[Na], QString(320, u'9'));
        QCOMPARE(w->PPT->text(), "?");
        Ui::Type(w->Dose[Na], "10781");
        QVERIFY(w->PPT->text() != "?");
    }

    void chartFollowsTheGoal()
    {
        Open();
        TypeReferenceSeawater();
        QVERIFY(w->ChartLayout().Bar(0));
        Ui::Clear(w->ObjPPT);
        QCOMPARE(w->ChartLayout().Bar(0)->colour, 0xE0E0E0);
        QVERIFY(!w->Graph->Image.isNull());
    }

    // Whatever is typed, the window stays open, answers and never reaches the error reporter (an
    // unscripted dialog would end the test).
    void hostileTyping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "abc";
        QTest::newRow("signs") << "--..--";
        QTest::newRow("huge") << QString(40, u'9');
        QTest::newRow("exponent") << "1e308";
        QTest::newRow("negative") << "-99999999";
        QTest::newRow("tiny") << "0.000000001";
    }
    void hostileTyping()
    {
        QFETCH(QString, text);
        Open();
        Dialogs::AnswerAll(1); // the tolerance refusal may come
        for (int i = 1; i <= ElementCount; ++i)
            Ui::Type(w->Dose[std::size_t(i)], text);
        for (QLineEdit* box : {w->T, w->ObjPPT, w->ObjTol})
            Ui::Type(box, text);
        QVERIFY(w->IsLoaded());
        QVERIFY(!w->Busy);
        for (const auto& shown : Dialogs::ShownList())
            QCOMPARE(shown.text, "La tolérance ne peut pas être nulle");
    }

    void handsTheWaterToTheDiagram()
    {
        RegisterChemistryTools();
        Open();
        TypeReferenceSeawater();
        Ui::Type(w->Dose[NO3], "2");
        w->ViewCaMgKH_Click();
        auto* d = qobject_cast<CaMgKH*>(ToolWindowByName("CaMgKH"));
        QVERIFY(d && d->IsLoaded());
        QCOMPARE(d->KHValue, 7.0f);
        QCOMPARE(d->CaValue, 412.0f);
        QCOMPARE(d->MgValue, 1284.0f);
        QCOMPARE(d->NO3Value, 2.0f);
        QVERIFY(qAbs(d->SalValue - 34.38f) < 0.01f);
    }
};

PELVARION_TEST_MAIN(TestIcp)
#include "test_icp.moc"
