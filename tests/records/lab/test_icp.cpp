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

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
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

    // The user copies the report while the instructions are open.
    static void CopyWhenAsked(const QString& text, int answer = 1)
    {
        Dialogs::Handle([text, answer](DialogCall&) {
            QGuiApplication::clipboard()->setText(text);
            return QVariant(answer);
        });
    }
    static QString Report(const QString& name)
    {
        return QString::fromUtf8(TestEnv::ReadBytes(TestEnv::Fixture("lab/" + name)));
    }

    void importFillsThePageOnce()
    {
        Open();
        Ui::Type(w->Dose[FirstTrace], "250");
        const int before = w->ComputeCount;
        CopyWhenAsked(Report("recif.txt"));
        w->LaboList->setCurrentIndex(1);
        w->LaboList_Click();
        QCOMPARE(w->ComputeCount, before + 1);
        QCOMPARE(w->Dose[Na]->text(), "10790");
        QCOMPARE(w->Dose[Cl]->text(), "19400");
        QCOMPARE(w->Dose[NO3]->text(), "3");
        QCOMPARE(w->Dose[FirstTrace]->text(), ""); // what the report does not give is emptied
        QCOMPARE(Back(w->Dose[FirstTrace]), QColor(224, 224, 224));
        QVERIFY(w->ChlorideTyped);
        QCOMPARE(w->SalTDS->text(), "Salinité");
        QVERIFY(!w->Busy);
    }

    void importAsksForTheWater()
    {
        Open();
        CopyWhenAsked(Report("abyssia.txt"));
        Dialogs::Answer(2); // "Eau osmosée"
        w->LaboList->setCurrentIndex(4);
        w->LaboList_Click();
        QVERIFY(Dialogs::LastText().startsWith("Le rapport contient le résultat"));
        QCOMPARE(w->Dose[Ca]->text(), "0.8");
        QCOMPARE(w->Dose[PO4]->text(), "0.03");
        QCOMPARE(w->SalTDS->text(), "TDS");
    }

    void importEndsEarly_data()
    {
        QTest::addColumn<int>("laboratory");
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("cancelled") << 1 << "recif.txt" << 2 << "" << false;
        QTest::newRow("nothing copied") << 1 << "" << 1 << "Aucune donnée trouvée." << false;
        QTest::newRow("not the French version")
            << 2 << "recif.txt" << 1 << "Vous devez sélectionner la version française des résultats." << true;
    }
    void importEndsEarly()
    {
        QFETCH(int, laboratory);
        QFETCH(QString, report);
        QFETCH(int, answer);
        QFETCH(QString, message);
        QFETCH(bool, cleared);
        Open();
        Ui::Type(w->Dose[Ca], "420");
        CopyWhenAsked(report.isEmpty() ? QString() : Report(report), answer);
        if (!message.isEmpty())
            Dialogs::Answer(1);
        w->LaboList->setCurrentIndex(laboratory);
        w->LaboList_Click();
        if (!message.isEmpty())
            QVERIFY(Dialogs::LastText().startsWith(message));
        QCOMPARE(w->Dose[Ca]->text(), cleared ? "" : "420");
        QVERIFY(!w->Busy);
        Ui::Type(w->Dose[Ca], "421"); // typing works again at once
        QCOMPARE(w->Dose[Ca]->text(), "421");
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
