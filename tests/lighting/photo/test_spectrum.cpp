// The colour of a digitised spectrum: the colour-matching table, the weighted sums, the swatch and
// the colour temperature, and the column scan of a working picture.

#include "lighting/photo/colourmatching.h"
#include "lighting/photo/spectrum.h"
#include "shell/core/Numeric.h"
#include "support/TestEnv.h"

#include <QPainter>

using namespace Spectrum;

// Checks the path from a table entry to a finished colour, then the column scan that supplies the
// heights. A Sums object collects weighted columns through AddColumn, and Finish turns it into
// chromaticity, swatch, diagram point and colour temperature. On the image side, ColumnStop finds
// a row in the working picture and HeightFraction turns that row into a height between 0 and 1. Qt
// Test runs a test once for each row of its _data twin. The tests share no state, so their order
// does not matter.
class TestSpectrum : public QObject {
    Q_OBJECT
private slots:
    void tableValues_data();
    void tableValues();
    void zBarIsZeroFrom630();
    void flatSpectrum_data();
    void flatSpectrum();
    void zeroSumsGiveNothing();
    void roundedTemperature_data();
    void roundedTemperature();
    void dragRectangle_data();
    void dragRectangle();
    void columnStops_data();
    void columnStops();
    void lastColumnReadsWhite();
};

void TestSpectrum::tableValues_data()
{
    QTest::addColumn<int>("nm");
    QTest::addColumn<QList<double>>("xyz");
    QTest::newRow("400") << 400 << QList<double>{0.0143, 0.0004, 0.0679};
    QTest::newRow("450") << 450 << QList<double>{0.3362, 0.0380, 1.7721};
    QTest::newRow("480 tie") << 480 << QList<double>{0.0956, 0.1390, 0.8130};
    QTest::newRow("500") << 500 << QList<double>{0.0049, 0.3230, 0.2720};
    QTest::newRow("520 tie") << 520 << QList<double>{0.0633, 0.7100, 0.0782};
    QTest::newRow("535 tie") << 535 << QList<double>{0.2257, 0.9149, 0.0298};
    QTest::newRow("550 ties") << 550 << QList<double>{0.4334, 0.9950, 0.0087};
    QTest::newRow("555") << 555 << QList<double>{0.5121, 1.0000, 0.0057};
    QTest::newRow("580 tie") << 580 << QList<double>{0.9163, 0.8700, 0.0017};
    QTest::newRow("600") << 600 << QList<double>{1.0622, 0.6310, 0.0008};
    QTest::newRow("620 tie") << 620 << QList<double>{0.8544, 0.3810, 0.0002};
    QTest::newRow("630 tie") << 630 << QList<double>{0.6424, 0.2650, 0.0};
    QTest::newRow("650") << 650 << QList<double>{0.2835, 0.1070, 0.0};
    QTest::newRow("700") << 700 << QList<double>{0.0114, 0.0041, 0.0};
}

void TestSpectrum::tableValues()
{
    QFETCH(int, nm);
    QFETCH(QList<double>, xyz);
    // The table has one entry per nanometre starting at 400, so 480 nm is index 80. A wavelength
    // below 400 would give a negative index.
    const auto& v = kColourMatching[nm - 400];
    QCOMPARE(QList<double>({v[0], v[1], v[2]}), xyz);
}

void TestSpectrum::zBarIsZeroFrom630()
{
    for (int nm = 630; nm <= 700; ++nm)
        QCOMPARE(kColourMatching[nm - 400][2], 0.0);
    // Columns from 630 nm on add nothing to Z.
    Sums s;
    // Two columns make one nanometre, so column 460 is 400 + 460 / 2 = 630 nm and column 600 is
    // 700 nm.
    for (int i = 460; i <= 600; ++i)
        s.AddColumn(i, 0.5);
    // QCOMPARE's tolerance for doubles is relative, so against 0.0 it passes on an exact zero and
    // on no tiny remainder.
    QCOMPARE(s.Z, 0.0);
    // Proves that the columns were really added, since Z would also be zero in an untouched sum.
    QVERIFY(s.X > 0 && s.Y > 0);
}

void TestSpectrum::flatSpectrum_data()
{
    QTest::addColumn<double>("h");
    QTest::newRow("bottom pixel") << 1.0 / 400;
    QTest::newRow("half") << 0.5;
    QTest::newRow("full") << 1.0;
}

// The height multiplies X, Y and Z alike and cancels out of the ratios, so 1/400, 0.5 and 1 must
// all give the same chromaticity and swatch.
void TestSpectrum::flatSpectrum()
{
    QFETCH(double, h);
    Sums s;
    for (int i = 0; i < kColumns; ++i)
        s.AddColumn(i, h);
    const Result r = Finish(s);
    QVERIFY(r.valid);
    QCOMPARE(FormatNumber(r.x, "0.0000"), QString("0.3467"));
    QCOMPARE(FormatNumber(r.y, "0.0000"), QString("0.3417"));
    // The swatch packs red in the low byte, then green, then blue, which makes this colour 255,
    // 183, 161.
    QCOMPARE(r.swatch, 255 + 256 * 183 + 65536 * 161);
    QVERIFY(r.cctFound);
    QCOMPARE(r.roundedCct, RoundToHundred(r.cct));
    // The diagram's y axis points up while pixel rows count down, hence the minus sign. With x =
    // 0.3467 and y = 0.3417 the point lies near (171.0, 238.6).
    QCOMPARE(r.point, QPointF(32 + 401 * r.x, 376 - 402 * r.y));
}

void TestSpectrum::zeroSumsGiveNothing()
{
    // With X + Y + Z = 0 the chromaticity ratios have no value, so the result must be marked
    // invalid.
    QVERIFY(!Finish(Sums{}).valid);
    // A spectrum of one deep-red line: a swatch whose largest channel is 255, negative channels 0,
    // and no colour temperature.
    Sums s;
    // Column 600 is 700 nm, where the table holds 0.0114, 0.0041 and 0. That gives x = 0.0114 /
    // 0.0155 = 0.735 and y = 0.265.
    s.AddColumn(600, 1);
    const Result r = Finish(s);
    QVERIFY(r.valid);
    QCOMPARE(r.swatch & 255, 255);
    QCOMPARE((r.swatch >> 8) & 255, 0);
    // The two flags are separate: a valid result may still lack a colour temperature, so callers
    // have to test cctFound as well.
    QVERIFY(!r.cctFound);
}

void TestSpectrum::roundedTemperature_data()
{
    QTest::addColumn<double>("kelvin");
    QTest::addColumn<int>("shown");
    QTest::newRow("6449.9") << 6449.9 << 6400;
    // The tie goes up. Rounding 64.5 to the even number would give 6400 here.
    QTest::newRow("6450") << 6450.0 << 6500;
    QTest::newRow("2736.7") << 2736.7 << 2700;
}

void TestSpectrum::roundedTemperature()
{
    QFETCH(double, kelvin);
    QFETCH(int, shown);
    QCOMPARE(RoundToHundred(kelvin), shown);
}

// The drag is accepted when it runs rightwards and upwards. The rectangle then starts at (from.x,
// to.y), and its size is 310 - 10 = 300 by 200 - 50 = 150. A drag without width or height is
// refused too.
void TestSpectrum::dragRectangle_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("source"); // null: refused
    QTest::newRow("bottom left to top right")
        << QPoint(10, 200) << QPoint(310, 50) << QRect(10, 50, 300, 150);
    QTest::newRow("top right to bottom left") << QPoint(310, 50) << QPoint(10, 200) << QRect();
    QTest::newRow("top left to bottom right") << QPoint(10, 50) << QPoint(310, 200) << QRect();
    QTest::newRow("level") << QPoint(10, 50) << QPoint(310, 50) << QRect();
    QTest::newRow("plumb") << QPoint(10, 200) << QPoint(10, 50) << QRect();
}

void TestSpectrum::dragRectangle()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, source);
    QRect r;
    // A null rectangle in the data stands for a refusal, and in that case the contents of r are
    // left unchecked.
    QCOMPARE(DragRectangle(from.x(), from.y(), to.x(), to.y(), r), !source.isNull());
    if (!source.isNull())
        QCOMPARE(r, source);
}

void TestSpectrum::columnStops_data()
{
    QTest::addColumn<int>("fillTop"); // first coloured row from the top, 400 for none
    QTest::addColumn<int>("stop");
    QTest::newRow("blank column: h = 1/400") << 400 << 399;
    QTest::newRow("coloured to the top: h = 1") << 0 << 0;
    // The scan climbs from the bottom and stops on the first background row, one above the colour.
    // Row 99 means a height of (400 - 99) / 400 = 0.7525.
    QTest::newRow("coloured from row 100") << 100 << 99;
}

void TestSpectrum::columnStops()
{
    QFETCH(int, fillTop);
    QFETCH(int, stop);
    QImage working(kWorkingSize, QImage::Format_RGB32);
    working.fill(QColor(250, 250, 240));
    // The painter is a temporary that ends with this statement, so the drawing is complete before
    // the picture is scanned.
    if (fillTop < 400)
        QPainter(&working).fillRect(QRect(0, fillTop, 600, 400 - fillTop), QColor(40, 90, 200));
    const int back[3] = {250, 250, 240};
    QCOMPARE(ColumnStop(working, 10, back), stop);
    const double h = HeightFraction(stop, 400);
    QVERIFY(h > 0 && h <= 1);
}

void TestSpectrum::lastColumnReadsWhite()
{
    QImage working(kWorkingSize, QImage::Format_RGB32);
    working.fill(QColor(40, 90, 200));
    const int back[3] = {255, 255, 255};
    QCOMPARE(ColumnStop(working, 599, back), 0);
    // The picture's columns end at 599. Column 600 lies outside and counts as white, which equals
    // this background, so the scan stops at once on row 399.
    QCOMPARE(ColumnStop(working, 600, back), 399);
    // A background darker than the fill stops every column at its bottom pixel.
    const int dark[3] = {20, 20, 20};
    QCOMPARE(ColumnStop(working, 100, dark), 399);
}

PELVARION_TEST_MAIN(TestSpectrum)
#include "test_spectrum.moc"
