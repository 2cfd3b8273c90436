// The laboratory analysis window as a user meets it: typing results and reading the page.

#include "LabFixtures.h"
#include "chemistry/CaMgKH.h"
#include "chemistry/RegisterChemistryTools.h"
#include "records/lab/ICP.h"
#include "records/lab/RegisterLabTools.h"
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionGroupBox>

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
        SetShellClockForTests(QDateTime());
    }

    // Saves what the page shows at the clock's minute: the question, then the date dialog as offered.
    void SaveAt(const QDateTime& when, std::vector<int> sameDate = {})
    {
        SetShellClockForTests(when);
        Dialogs::Answer(1); // "Sauver"
        Dialogs::Answer(1); // the date as offered
        for (int a : sameDate)
            Dialogs::Answer(a);
        w->Add->trigger();
        QCOMPARE(Dialogs::Pending(), 0);
    }
    QString LogText() const
    {
        return QString::fromLatin1(TestEnv::ReadBytes(TestEnv::DataPath() + "/ICP.log"));
    }

    void savedAnalysisGoesToTheHistoryAndComesBack()
    {
        Open();
        QVERIFY(!w->BuildLists->isEnabled()); // nothing saved yet
        TypeReferenceSeawater();
        const QString salinity = w->PPT->text();
        SaveAt(QDateTime(QDate(2024, 3, 14), QTime(9, 30, 41)));
        const QString log = LogText();
        QVERIFY2(log.startsWith("\"14/03/2024 09:30\",\""), qPrintable(log));
        QVERIFY(log.endsWith("\r\n"));
        QCOMPARE(log.count('"'), 2 * HistoryFields);
        QVERIFY(log.contains("\"412\"")); // calcium, written after its norm
        QVERIFY(log.contains(",\"\","));  // an element left empty
        QVERIFY(w->HistoryChanged);
        QVERIFY(w->BuildLists->isEnabled());
        // The list of the first group shows it under the heading, the hint last.
        QVERIFY(w->HistoList->isVisible());
        QCOMPARE(w->HistoList->count(), 3);
        QVERIFY(w->HistoList->item(0)->text().startsWith("Macro-éléments    Sal"));
        QVERIFY(w->HistoList->item(1)->text().startsWith("14/03/2024 09:30"));

        // A new page, then the saved analysis clicked back into it.
        Ui::Type(w->Dose[Ca], "380");
        w->HistoList->item(1)->setSelected(true);
        QCOMPARE(w->Dose[Ca]->text(), QString("412"));
        QCOMPARE(w->Dose[NO3]->text(), QString());
        QCOMPARE(w->PPT->text(), salinity);
        QVERIFY(w->HistoLabel->isVisible());
        QCOMPARE(w->HistoLabel->text(), QString("Historique 14/03/2024 09:30"));

        // The file survives the window: opened again, the record is there.
        delete w;
        Open();
        QVERIFY(w->BuildLists->isEnabled());
        QCOMPARE(int(w->AnalysisHistory.records.size()), 1);
        QVERIFY(!w->HistoryChanged);
    }

    void sameMinuteAsksAndRoWaterIsApart()
    {
        Open();
        TypeReferenceSeawater();
        const QDateTime when(QDate(2024, 3, 14), QTime(9, 30));
        SaveAt(when);
        SaveAt(when, {2}); // "Annuler" at the same-date question: nothing written
        QCOMPARE(LogText().count("\r\n"), 1);
        SaveAt(when, {1});
        QCOMPARE(LogText().count("\r\n"), 2);
        // Dissolved solids for reverse-osmosis water: its own mark, no question for the seawater ones.
        w->SalTDS->setText("TDS");
        SaveAt(when);
        QCOMPARE(LogText().count("\r\n"), 3);
        QVERIFY(LogText().contains(QString("\"14/03/2024") + QChar(PureWaterMark) + "09:30\""));
    }

    void deletionRemovesTheSelectedRecordAndKeepsABackup()
    {
        Open();
        Ui::Type(w->Dose[Ca], "400");
        SaveAt(QDateTime(QDate(2024, 2, 1), QTime(10, 0)));
        Ui::Type(w->Dose[Ca], "410");
        SaveAt(QDateTime(QDate(2024, 2, 1), QTime(10, 0)), {1});
        Ui::Type(w->Dose[Ca], "420");
        SaveAt(QDateTime(QDate(2023, 12, 15), QTime(8, 0)));
        const QByteArray before = TestEnv::ReadBytes(TestEnv::DataPath() + "/ICP.log");

        // Nothing selected: the list shows and the user is told.
        Dialogs::Answer(1);
        w->Del->trigger();
        QCOMPARE(Dialogs::LastText(), QString("Vous devez d'abord sélectionner une ligne."));
        // "Non" keeps everything.
        w->HistoList->item(2)->setSelected(true);
        Dialogs::Answer(2);
        w->Del->trigger();
        QCOMPARE(TestEnv::ReadBytes(TestEnv::DataPath() + "/ICP.log"), before);
        QVERIFY(!QFile::exists(TestEnv::DataPath() + "/ICP.bak"));

        // Line 2 is the second record of the same minute (Ca 410): that one goes, not the first.
        QCOMPARE(w->AnalysisHistory.records[1].fields[1 + Ca], QString("410"));
        Dialogs::Answer(1);
        w->Del->trigger();
        QCOMPARE(Dialogs::LastText(),
                 QString("Êtes vous certain de vouloir supprimer\r\nla ligne 01/02/2024 10:00 ?"));
        QCOMPARE(TestEnv::ReadBytes(TestEnv::DataPath() + "/ICP.bak"), before);
        const QString log = LogText();
        QVERIFY(log.contains("\"400\""));
        QVERIFY(!log.contains("\"410\""));
        QVERIFY(log.contains("\"420\""));
        QCOMPARE(w->HistoList->count(), 4);
        QVERIFY(w->HistoList->selectedItems().isEmpty());
        // Every question and message of the saves and deletions bears the window's caption.
        for (const Dialogs::Shown& shown : Dialogs::ShownList())
            if (shown.kind == DialogKind::MessageBox || shown.kind == DialogKind::MessageBoxEx)
                QCOMPARE(shown.title, QString("Analyse labo - Pelvarion"));
    }

    void groupChangeKeepsTheSelection()
    {
        Open();
        for (int d = 1; d <= 4; ++d)
            SaveAt(QDateTime(QDate(2024, 5, d), QTime(12, 0)));
        w->HistoList->item(2)->setSelected(true);
        w->HistoList->item(4)->setSelected(true);
        w->BuildList[3]->trigger();
        QCOMPARE(w->HistoryGroup, 3);
        QVERIFY(w->HistoList->item(0)->text().endsWith(" [ppb sauf NO3/PO4 : ppm]"));
        QVERIFY(w->HistoList->item(2)->isSelected() && w->HistoList->item(4)->isSelected());
        QVERIFY(!w->HistoList->item(1)->isSelected());
        // The heading closes the list.
        w->HistoList->clearSelection();
        w->HistoList->item(0)->setSelected(true);
        QVERIFY(w->HistoList->isHidden());
    }

    void legendHeadingsKeepApart()
    {
        // The two colour legends stand side by side: each heading must fit its frame, or the first
        // runs into the second.
        Open();
        QList<QGroupBox*> legends;
        for (QGroupBox* f : w->findChildren<QGroupBox*>())
            if (f->title().contains(QStringLiteral("indispensables")))
                legends << f;
        QCOMPARE(legends.size(), 2);
        for (QGroupBox* f : legends) {
            QStyleOptionGroupBox opt;
            opt.initFrom(f);
            opt.text = f->title();
            opt.subControls = QStyle::SC_GroupBoxLabel;
            opt.rect = QRect(0, 0, 10000, f->height()); // the title's whole run, unclipped
            const QRect title = f->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, f);
            QVERIFY2(title.right() < f->width(), qPrintable(f->title()));
            QVERIFY(f->parentWidget()->rect().contains(f->geometry()));
        }
        QVERIFY(!legends[0]->geometry().intersects(legends[1]->geometry()));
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
        QCOMPARE(w->Norme[Ca]->text(), "420");
        QVERIFY(!w->Norme[NO3]);      // no norm box for phosphate and nitrate
        QCOMPARE(w->ComputeCount, 0); // nothing is computed until the user types
        QCOMPARE(w->PPT->text(), "35");
    }

    // Our catalogue's norms are per litre at 25 °C, as the window reads what is typed: seawater of
    // the reference composition, typed element by element, is 35 ppt and on its norm everywhere.
    void referenceSeawaterIsOnItsNorms()
    {
        Open();
        const ElementTable table = LabFixtures::Shipped();
        QCOMPARE(w->T->text(), "25");
        for (int i = KH; i <= F; ++i)
            Ui::Type(w->Dose[std::size_t(i)], Str(table.row(i).norm).trimmed());
        QCOMPARE(w->PPT->text().trimmed(), "35");
        QCOMPARE(w->Delta[KH]->text(), "0");
        for (int i = Cl; i <= F; ++i) {
            QString delta = w->Delta[std::size_t(i)]->text();
            if (delta.startsWith(u'+') || delta.startsWith(u'-'))
                delta.remove(0, 1);
            QVERIFY2(delta == "0.0%",
                     qPrintable(table.row(i).symbol + " " + w->Delta[std::size_t(i)]->text()));
        }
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
        CopyWhenAsked(Report("ati.txt"));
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
        CopyWhenAsked(Report("fmtotal.txt"));
        Dialogs::Answer(2); // "Eau osmosée"
        w->LaboList->setCurrentIndex(4);
        w->LaboList_Click();
        QVERIFY(Dialogs::LastText().startsWith("Le rapport contient le résultat"));
        QCOMPARE(w->Dose[Ca]->text(), "0.8");
        QCOMPARE(w->Dose[PO4]->text(), "0.03");
        QCOMPARE(w->SalTDS->text(), "TDS");
    }

    // A question of the import closed with Escape is the keeper's cancel: the page keeps the
    // analysis it showed, nothing is read from the report.
    void importEscapedKeepsTheAnalysis_data()
    {
        QTest::addColumn<bool>("atTheWater"); // else at the instructions
        QTest::newRow("instructions") << false;
        QTest::newRow("water question") << true;
    }
    void importEscapedKeepsTheAnalysis()
    {
        QFETCH(bool, atTheWater);
        Open();
        Ui::Type(w->Dose[Ca], "420");
        const QColor back = Back(w->Dose[Ca]);
        const int before = w->ComputeCount;
        if (atTheWater)
            CopyWhenAsked(Report("fmtotal.txt"));
        Dialogs::Handle(Dialogs::EscapeBox);
        w->LaboList->setCurrentIndex(4);
        w->LaboList_Click();
        QCOMPARE(Dialogs::ShownList().size(), size_t(atTheWater ? 2 : 1));
        QCOMPARE(w->Dose[Ca]->text(), "420");
        QCOMPARE(Back(w->Dose[Ca]), back);
        QCOMPARE(w->ComputeCount, before);
        QVERIFY(!w->Busy);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // Saving to the history closed with Escape saves nothing.
    void saveEscapedWritesNoRecord()
    {
        Open();
        TypeReferenceSeawater();
        Dialogs::Handle(Dialogs::EscapeBox);
        w->Add->trigger();
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        QVERIFY(!QFile::exists(TestEnv::DataPath() + "/ICP.log"));
        QVERIFY(!w->HistoryChanged);
    }

    // The keeper steps to the laboratory in the list with the arrow keys: the list's own signal starts
    // the import.
    void PickLaboratory(const QString& name)
    {
        const int k = w->LaboList->findText(name);
        QVERIFY2(k >= 0, qPrintable(name + " is not in the list"));
        w->LaboList->setCurrentIndex(k == 0 ? 1 : k - 1);
        QTest::keyClick(w->LaboList, k == 0 ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(w->LaboList->currentIndex(), k);
    }

    // Each laboratory's report in its own layout, read by its own rules once the shipped catalogue
    // lists it: ppm trace elements times 1000, values on the line after their label, phosphorus as
    // phosphate, the water question.
    void importEachLaboratory_data()
    {
        QTest::addColumn<QString>("laboratory");
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("browser");  // the instructions mention the browser
        QTest::addColumn<int>("water");     // the answer to the water question, 0 when none is asked
        QTest::addColumn<QString>("given"); // "index=value" of every field that received a value
        QTest::newRow("Aquaforest, seawater")
            << "Aquaforest"
            << "aquaforest.txt" << false << 1
            << "1=7.4;2=19210;3=10650;4=1310;6=425;12= 175;14= 52;18=n.u.;40=0.05;41= 2.5";
        QTest::newRow("Aquaforest, osmosis water") << "Aquaforest"
                                                   << "aquaforest.txt" << false << 2 << "3=0.4;6=0.1;13= 4";
        QTest::newRow("ATI") << "ATI"
                             << "ati.txt" << true << 0
                             << "1=8.1;2=19400;3=10790;4=1295;5=910;6=430;7=405;9=8.2;10=4.6;14=58;15=12;"
                                "30=n.u.;41=3";
        QTest::newRow("ATI Fr, seawater") << "ATI Fr"
                                          << "atifr.txt" << true << 1 << "1=7.9;6=418;14=0.12;16=n.u.";
        QTest::newRow("ATI Fr, osmosis water") << "ATI Fr"
                                               << "atifr.txt" << true << 2 << "6=0.3";
        QTest::newRow("Fauna Marin") << "Fauna Marin"
                                     << "faunamarin.txt" << false << 0
                                     << "1=7.8;4=1320;6=41.5;13= 500;18=0.002;40=0.09;41=1.2";
        // Asked although the report marks only its seawater section.
        QTest::newRow("FM Total, seawater") << "FM Total"
                                            << "fmtotal.txt" << false << 1 << "1=7.2;4=1350;6=440;40=0.18";
        QTest::newRow("FM Total, osmosis water") << "FM Total"
                                                 << "fmtotal.txt" << false << 2 << "6=0.8;40=0.03";
        QTest::newRow("Triton") << "Triton"
                                << "triton.txt" << true << 0 << "1=6.9;4=1270;6=410;41=0.8";
    }
    void importEachLaboratory()
    {
        QFETCH(QString, laboratory);
        QFETCH(QString, report);
        QFETCH(bool, browser);
        QFETCH(int, water);
        QFETCH(QString, given);
        Open();
        Ui::Type(w->Dose[FirstTrace + 1], "3");
        CopyWhenAsked(Report(report));
        if (water)
            Dialogs::Answer(water);
        PickLaboratory(laboratory);
        QCOMPARE(Dialogs::Pending(), 0);
        const std::vector<Dialogs::Shown>& shown = Dialogs::ShownList();
        QCOMPARE(int(shown.size()), water ? 2 : 1);
        QCOMPARE(shown.front().text.contains(" ou dans votre navigateur"), browser);
        if (water)
            QVERIFY(shown.back().text.startsWith("Le rapport contient le résultat"));
        for (const Dialogs::Shown& d : shown)
            QCOMPARE(d.title, QString("Analyse labo - Pelvarion"));
        QStringList got;
        for (int e = 1; e <= ElementCount; ++e) {
            QLineEdit* box = w->Dose[std::size_t(e)];
            if (Back(box) == kWhite) {
                got << QStringLiteral("%1=%2").arg(e).arg(box->text());
                continue;
            }
            // What the report does not give stays empty and grey; chloride may come from the balance.
            if (e == Cl && Back(box) == kYellow)
                continue;
            QCOMPARE(box->text(), QString());
            QCOMPARE(Back(box), QColor(224, 224, 224));
        }
        QCOMPARE(got.join(u';'), given);
        QVERIFY(!w->Busy);
    }

    void importEndsEarly_data()
    {
        QTest::addColumn<int>("laboratory");
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("cancelled") << 1 << "ati.txt" << 2 << "" << false;
        QTest::newRow("nothing copied") << 1 << "" << 1 << "Aucune donnée trouvée." << false;
        QTest::newRow("not the French version")
            << 2 << "ati.txt" << 1 << "Vous devez sélectionner la version française des résultats." << true;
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
