// Reports pasted from the clipboard: our own invented report texts, one per laboratory's rules.

#include "LabFixtures.h"
#include "records/lab/labreport.h"
#include "support/TestEnv.h"

using namespace Lab;

namespace {

QStringList ReportLines(const QString& name)
{
    QFile f(TestEnv::Fixture("lab/" + name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
}

// "index=value" of every element the report gives, in index order.
QString Given(const std::array<std::optional<QString>, ElementCount + 1>& got)
{
    QStringList parts;
    for (int e = 1; e <= ElementCount; ++e)
        if (got[std::size_t(e)])
            parts << QStringLiteral("%1=%2").arg(e).arg(*got[std::size_t(e)]);
    return parts.join(u';');
}

} // namespace

class TestLabReport : public QObject {
    Q_OBJECT
    ElementTable table_;
private slots:
    void initTestCase() { table_ = LabFixtures::Shipped(); }

    // The catalogue lists the laboratories under the names their rules answer to, in the rules' order.
    void everyLaboratoryHasItsRules()
    {
        QStringList listed;
        for (int k = 0; k < LaboratoryCount; ++k) {
            QCOMPARE(ReportRuleTable()[std::size_t(k)].laboratory, table_.laboratory(k));
            listed << table_.laboratory(k);
        }
        QCOMPARE(listed, (QStringList{"Aquaforest", "ATI", "ATI Fr", "Fauna Marin", "FM Total", "Triton"}));
    }

    // A laboratory the rules do not know reads every value as it stands, with no section or version
    // demanded; one named after the ATI reports is offered the browser like them.
    void anotherLaboratoryReadsValuesAsTheyStand_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("browser");
        QTest::newRow("named after ATI") << "ATI Pro" << true;
        QTest::newRow("any other") << "Aquarium Lab" << false;
    }
    void anotherLaboratoryReadsValuesAsTheyStand()
    {
        QFETCH(QString, name);
        QFETCH(bool, browser);
        const ReportRules rules = RulesFor(name);
        QCOMPARE(rules.viewableInBrowser, browser);
        QVERIFY(!rules.valueOnNextLine && !rules.needsFrench && !rules.alwaysAsksWater);
        for (int e = 1; e <= ElementCount; ++e)
            QCOMPARE(int(rules.conversion[std::size_t(e)]), int(Conversion::AsRead));
    }

    // A laboratory whose rule turns phosphorus into phosphate must find its figure under a label that
    // says phosphorus: under a phosphate label a keeper's phosphate would come out three times too high.
    void phosphorusLabelsSayPhosphorus()
    {
        for (int k = 0; k < LaboratoryCount; ++k) {
            const QString label = table_.row(PO4).labels[std::size_t(k)];
            const bool phosphorus = RulesFor(table_.laboratory(k)).conversion[PO4] == Conversion::PToPO4;
            const bool saysPhosphorus =
                label.endsWith("-P") || label.startsWith("phosphore", Qt::CaseInsensitive) || label == "P";
            const bool saysPhosphate = label.startsWith("PO4", Qt::CaseInsensitive) ||
                                       label.contains("phosphate", Qt::CaseInsensitive);
            QVERIFY2(phosphorus ? saysPhosphorus : saysPhosphate && !saysPhosphorus,
                     qPrintable(table_.laboratory(k) + ": " + label));
        }
        // A phosphate line in such a report is no phosphorus figure: it is not converted.
        QCOMPARE(Given(ReadReport({"PO4 0.03 mg/l"}, RulesFor(table_.laboratory(3)), 3, table_, NoChoice)),
                 "");
    }

    void normalise_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("tab, decimal comma, tab") << "Calcium\t41,5\tmg/l"
                                                 << "Calcium 41.5 mg/l";
        QTest::newRow("runs of blanks") << "Na   10 780    mg/l"
                                        << "Na 10 780 mg/l";
        QTest::newRow("accents") << "Magnésium élevé"
                                 << "Magnesium eleve";
    }
    void normalise()
    {
        QFETCH(QString, line);
        QFETCH(QString, normalised);
        QCOMPARE(NormaliseReportLine(line), normalised);
    }

    void sections()
    {
        const ReportSections s = ScanReport(ReportLines("atifr.txt"));
        QVERIFY(s.sea && s.ro && s.french);
        const ReportSections t = ScanReport(ReportLines("faunamarin.txt"));
        QVERIFY(!t.sea && !t.ro && !t.french);
        // Markers found with their accents folded or not.
        QVERIFY(ScanReport({"Resultats de Eau osmosée"}).ro);
    }

    void reports_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("laboratory");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("given");
        // Trace elements and nitrate in ppm, "u.d." not measured, "<0.1" no value.
        QTest::newRow("Aquaforest, seawater")
            << "aquaforest.txt" << 0 << int(SeaWater)
            << "1=7.4;2=19210;3=10650;4=1310;6=425;12= 175;14= 52;18=n.u.;40=0.05;41= 2.5";
        QTest::newRow("Aquaforest, osmosis water")
            << "aquaforest.txt" << 0 << int(RoWater) << "3=0.4;6=0.1;13= 4";
        // Plain layout; a value closing its line is taken; "S" tried before "Sr" and "Ba".
        QTest::newRow("ATI") << "ati.txt" << 1 << int(NoChoice)
                             << "1=8.1;2=19400;3=10790;4=1295;5=910;6=430;7=405;9=8.2;10=4.6;14=58;15=12;"
                                "30=n.u.;41=3";
        // Values on the line after their label; "Indétectable" is not measured.
        QTest::newRow("ATI Fr, seawater")
            << "atifr.txt" << 2 << int(SeaWater) << "1=7.9;6=418;14=0.12;16=n.u.";
        QTest::newRow("ATI Fr, osmosis water") << "atifr.txt" << 2 << int(RoWater) << "6=0.3";
        // Phosphorus to phosphate, two trace elements from ppm.
        QTest::newRow("Fauna Marin") << "faunamarin.txt" << 3 << int(NoChoice)
                                     << "1=7.8;4=1320;6=41.5;13= 500;18=0.002;40=0.09;41=1.2";
        QTest::newRow("FM Total, seawater")
            << "fmtotal.txt" << 4 << int(SeaWater) << "1=7.2;4=1350;6=440;40=0.18";
        QTest::newRow("FM Total, osmosis water") << "fmtotal.txt" << 4 << int(RoWater) << "6=0.8;40=0.03";
        // A value given twice: the later one stays.
        QTest::newRow("Triton") << "triton.txt" << 5 << int(NoChoice) << "1=6.9;4=1270;6=410;41=0.8";
    }
    void reports()
    {
        QFETCH(QString, fixture);
        QFETCH(int, laboratory);
        QFETCH(int, choice);
        QFETCH(QString, given);
        const QStringList lines = ReportLines(fixture);
        QVERIFY(!lines.isEmpty());
        const ReportRules rules = RulesFor(table_.laboratory(laboratory));
        QCOMPARE(Given(ReadReport(lines, rules, laboratory, table_, WaterChoice(choice))), given);
    }

    // The alkalinity's unit stands between its label and its value, with or without a ":" after it.
    void fmTotalAlkalinityLayouts_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("given");
        QTest::newRow("colon after the unit") << "ALCALINITÉ (°dKH): 7,2 stable"
                                              << "1=7.2";
        QTest::newRow("no colon") << "ALCALINITÉ (°dKH) 7,2 stable"
                                  << "1=7.2";
        QTest::newRow("colon, value closing the line") << "ALCALINITÉ (°dKH): 7,2"
                                                       << "1=7.2";
        QTest::newRow("no colon, value closing the line") << "ALCALINITÉ (°dKH) 7,2"
                                                          << "1=7.2";
        QTest::newRow("colon, tab before the value") << "ALCALINITÉ (°dKH):\t8,1\tstable"
                                                     << "1=8.1";
        QTest::newRow("colon and no value") << "ALCALINITÉ (°dKH): stable"
                                            << "";
        QTest::newRow("unit alone") << "ALCALINITÉ (°dKH):"
                                    << "";
    }
    void fmTotalAlkalinityLayouts()
    {
        QFETCH(QString, line);
        QFETCH(QString, given);
        const ReportRules rules = RulesFor(QStringLiteral("FM Total"));
        QCOMPARE(table_.laboratory(4), QStringLiteral("FM Total"));
        QCOMPARE(Given(ReadReport({line}, rules, 4, table_, SeaWater)), given);
    }

    void valueLineWithoutBlankOrOnTheLastLine()
    {
        const ReportRules rules = RulesFor(table_.laboratory(2));
        QCOMPARE(Given(ReadReport({"Calcium (Ca)", "420"}, rules, 2, table_, NoChoice)), "6=420");
        QCOMPARE(Given(ReadReport({"Calcium (Ca)"}, rules, 2, table_, NoChoice)), "");
    }

    // A figure or a conversion beyond the double range gives no value (never "?" nor a figure no box
    // can read); a large one that stays in it keeps a form that reads back.
    void conversionsBeyondTheRange_data()
    {
        QTest::addColumn<int>("laboratory");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("given");
        const QString huge = "1" + QString(306, u'0');
        QTest::newRow("as read beyond the range") << 1 << "Ca " + huge + "000 mg/l"
                                                  << "";
        QTest::newRow("ppm to ppb beyond the range") << 0 << "Lithium " + huge + " mg/l"
                                                     << "";
        QTest::newRow("ppm to ppb, exponent form") << 0 << "Lithium 2000000000000000 mg/l"
                                                   << "12= 2E+18";
        QTest::newRow("phosphorus to phosphate beyond the range") << 3 << "PO4-P " + huge + "0 mg/l"
                                                                  << "";
    }
    void conversionsBeyondTheRange()
    {
        QFETCH(int, laboratory);
        QFETCH(QString, line);
        QFETCH(QString, given);
        const ReportRules rules = RulesFor(table_.laboratory(laboratory));
        QCOMPARE(Given(ReadReport({line}, rules, laboratory, table_, NoChoice)), given);
    }
};

PELVARION_TEST_MAIN(TestLabReport)
#include "test_labreport.moc"
