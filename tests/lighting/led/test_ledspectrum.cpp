// The combined spectrum of the LED rows: its scaling, the fill colours, the PUR, each row's curve,
// the reference sunlight curve and where the chart marks fall.

#include "lighting/led/ledspectrum.h"
#include "support/TestEnv.h"

using namespace Led;

namespace {

LedRecord Diode(const QString& name, int type = 0)
{
    LedRecord r;
    r.Name = name;
    r.SpectrumType = type;
    r.Red = r.Green = r.Blue = 1;
    return r;
}

LedCatalogue Catalogue(const std::vector<LedRecord>& records)
{
    LedCatalogue cat;
    cat.found = true;
    cat.LedCount = int(records.size());
    cat.entries.push_back({});
    cat.entries.insert(cat.entries.end(), records.begin(), records.end());
    return cat;
}

struct Rows {
    std::array<int, kRows + 1> idx{};
    std::array<double, kRows + 1> irrad{};
};

} // namespace

class TestLedSpectrum : public QObject {
    Q_OBJECT
private slots:
    void purOfOneRow_data();
    void purOfOneRow();
    void fillColours_data();
    void fillColours();
    void farRedTail();
    void shapeWithoutAreaKeepsTheScale();
    void noIrradianceAndUnknownTypes();
    void rowCurves();
    void sunlight_data();
    void sunlight();
    void chartPoint();
};

void TestLedSpectrum::purOfOneRow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("ratio");
    QTest::newRow("440 nm") << "440 Bleu" << 0 << 0.976;
    QTest::newRow("450 nm") << "450 Bleu royal" << 0 << 0.957;
    QTest::newRow("505 nm") << "505 Cyan" << 0 << 0.680;
    QTest::newRow("530 nm") << "530 Vert" << 0 << 0.382;
    QTest::newRow("630 nm") << "630 Rouge" << 0 << 0.564;
    QTest::newRow("white 1") << "Blanc" << 1 << 0.631;
    QTest::newRow("white 2") << "Blanc" << 2 << 0.599;
    QTest::newRow("white 3") << "Blanc" << 3 << 0.563;
    QTest::newRow("white 4") << "Blanc" << 4 << 0.708;
    QTest::newRow("white 5") << "Blanc" << 5 << 0.739;
    QTest::newRow("white 6") << "Blanc" << 6 << 0.751;
}

void TestLedSpectrum::purOfOneRow()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(double, ratio);
    const LedCatalogue cat = Catalogue({Diode(name, type)});
    Rows r;
    r.idx[4] = 1;
    r.irrad[4] = 7.5;
    const Spectrum s = CombineSpectrum(cat, r.idx, r.irrad, 7.5);
    const auto pur = Pur(s, 100);
    QVERIFY(pur);
    QVERIFY2(qAbs(*pur / 100 - ratio) < 0.0006, qPrintable(QString::number(*pur / 100, 'g', 6)));
}

void TestLedSpectrum::fillColours_data()
{
    QTest::addColumn<int>("nm");
    QTest::addColumn<int>("colour");
    QTest::newRow("400") << 400 << (1 + 65536 * 9);
    QTest::newRow("450") << 450 << (14 + 65536 * 253);
    QTest::newRow("500") << 500 << (256 * 103 + 65536 * 29);
    QTest::newRow("555") << 555 << (12 + 256 * 233);
    QTest::newRow("605") << 605 << (255 + 256 * 8);
    QTest::newRow("650") << 650 << 76;
}

void TestLedSpectrum::fillColours()
{
    QFETCH(int, nm);
    QTEST(FillColour((nm - 400) / 5, 0), "colour");
}

void TestLedSpectrum::farRedTail()
{
    // Only the tail of a 730 nm LED lies inside the graph: scaled to unit area it fills to full
    // scale at 700 nm; its own curve starts from the base line.
    const LedCatalogue cat = Catalogue({Diode(QStringLiteral("730 Rouge lointain"))});
    Rows r;
    r.idx[1] = 1;
    r.irrad[1] = 2;
    const Spectrum s = CombineSpectrum(cat, r.idx, r.irrad, 2);
    QVERIFY(qAbs(s.Combined[60] / s.SpectrumMax - 1) < 1e-12);
    QVERIFY(qAbs(s.Combined[59] / s.SpectrumMax - 0.20) < 0.005);
    QVERIFY(qAbs(s.Combined[58] / s.SpectrumMax - 0.03) < 0.005);
    QCOMPARE(RowCurveOf(cat.at(1), 1).y[0], 0.0);
}

void TestLedSpectrum::shapeWithoutAreaKeepsTheScale()
{
    // A coloured LED whose name gives no wavelength has no area to scale by: it adds nothing and
    // must not reset the scale the other rows found.
    const LedCatalogue cat =
        Catalogue({Diode(QStringLiteral("450 Bleu")), Diode(QStringLiteral("Sans pic"))});
    Rows r;
    r.idx[1] = 1;
    r.idx[2] = 2;
    r.irrad[1] = 5;
    r.irrad[2] = 5;
    const Spectrum s = CombineSpectrum(cat, r.idx, r.irrad, 10);
    QCOMPARE(s.ShapeSum[2], 0.0);
    QVERIFY(qAbs(s.SpectrumMax - 0.5) < 1e-9);
    QVERIFY(qAbs(*Pur(s, 100) - 95.7) < 0.06);
    QCOMPARE(RowCurveFactor(s, 2, r.irrad, 10), 0.0);
    QVERIFY(qAbs(RowCurveFactor(s, 1, r.irrad, 10) - 1) < 1e-9);
}

void TestLedSpectrum::noIrradianceAndUnknownTypes()
{
    const LedCatalogue cat =
        Catalogue({Diode(QStringLiteral("Blanc"), 2), Diode(QStringLiteral("Blanc X"), 9),
                   Diode(QStringLiteral("Blanc Y"), -3)});
    Rows r;
    r.idx[1] = 1;
    // LEDs but all counts 0: a frame of full scale 1, no fill, no PUR.
    Spectrum s = CombineSpectrum(cat, r.idx, r.irrad, 0);
    QCOMPARE(s.SpectrumMax, 1.0);
    QVERIFY(!Pur(s, 0));
    // A spectrum type outside the seven kinds leaves the row out instead of failing.
    r.idx[1] = 2;
    r.idx[2] = 3;
    r.irrad[1] = r.irrad[2] = 4;
    s = CombineSpectrum(cat, r.idx, r.irrad, 8);
    QCOMPARE(s.SpectrumMax, 0.0);
    QVERIFY(!s.drawn[1] && !s.drawn[2]);
    QVERIFY(!HasShape(cat.at(2)) && !HasShape(cat.at(3)));
    // No row at all.
    s = CombineSpectrum(cat, Rows().idx, Rows().irrad, 0);
    QCOMPARE(s.SpectrumMax, 0.0);
}

void TestLedSpectrum::rowCurves()
{
    const LedCatalogue cat =
        Catalogue({Diode(QStringLiteral("Blanc"), 1), Diode(QStringLiteral("450 Bleu"))});
    // A white LED's curve starts from 0 at 400 nm although its table does not.
    RowCurve white = RowCurveOf(cat.at(1), 1);
    QCOMPARE(white.y[0], 0.0);
    QCOMPARE(white.peakWavelength, 450);
    QCOMPARE(white.peak, 1.0);
    const RowCurve blue = RowCurveOf(cat.at(2), 0.5);
    QVERIFY(blue.y[0] > 0);
    QCOMPARE(blue.peakWavelength, 450);
    QCOMPARE(blue.peak, 0.5);
    // A row with no light: a flat curve, no peak (its number falls outside the picture).
    const RowCurve flat = RowCurveOf(cat.at(2), 0);
    QCOMPARE(flat.peakWavelength, 0);
}

void TestLedSpectrum::sunlight_data()
{
    QTest::addColumn<double>("depth");
    QTest::addColumn<int>("nm");
    QTest::addColumn<double>("value");
    QTest::newRow("0 m, 400") << 0.0 << 400 << 0.970;
    QTest::newRow("0 m, 445") << 0.0 << 445 << 1.0;
    QTest::newRow("0 m, 550") << 0.0 << 550 << 0.907;
    QTest::newRow("0 m, 700") << 0.0 << 700 << 0.660;
    QTest::newRow("-5 m, 400") << -5.0 << 400 << 0.988;
    QTest::newRow("-5 m, 425") << -5.0 << 425 << 1.0;
    QTest::newRow("-5 m, 550") << -5.0 << 550 << 0.715;
    QTest::newRow("-5 m, 600") << -5.0 << 600 << 0.454;
    QTest::newRow("-5 m, 650") << -5.0 << 650 << 0.177;
    QTest::newRow("-5 m, 700") << -5.0 << 700 << 0.023;
}

void TestLedSpectrum::sunlight()
{
    QFETCH(double, depth);
    QFETCH(int, nm);
    QFETCH(double, value);
    const auto curve = SunlightCurve(depth);
    QVERIFY(curve);
    QVERIFY2(qAbs((*curve)[size_t((nm - 400) / 5)] - value) < 0.0006,
             qPrintable(QString::number((*curve)[size_t((nm - 400) / 5)], 'g', 6)));
    // A depth that leaves no light draws nothing instead of failing.
    QVERIFY(!SunlightCurve(-1e6));
}

void TestLedSpectrum::chartPoint()
{
    const QPointF p = ChartPoint(0.3127, 0.3290);
    QVERIFY(qAbs(p.x() - 157.4) < 0.05);
    QVERIFY(qAbs(p.y() - 251.7) < 0.05);
    QCOMPARE(ChartPoint(0, 0), QPointF(32, 384));
}

PELVARION_TEST_MAIN(TestLedSpectrum)
#include "test_ledspectrum.moc"
