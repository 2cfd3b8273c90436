// Test-kit reading without a window: references, the level stretch, the figures of a measured
// colour and the interpolation of the cuvette's value.

#include "lighting/photo/testkit.h"
#include "shell/core/Numeric.h"
#include "support/TestEnv.h"

using namespace TestKit;

// Follows a test-kit reading through its steps, using small pictures and plain numbers.
// ReferenceMeans averages a square around a point, IsBlackReference classes that average, and
// LevelsFrom and CorrectPicture use a white and a black reference to stretch the picture.
// FiguresOf then turns a colour into hue, saturation, lightness and an entry number. CuvetteValue
// places the cuvette between two patches of known value, measuring hue around the circle as
// HueDistance does.
class TestTestKit : public QObject {
    Q_OBJECT
private slots:
    void referenceSquare();
    void referenceClass_data();
    void referenceClass();
    void levels_data();
    void levels();
    void figures_data();
    void figures();
    void hueDistance_data();
    void hueDistance();
    void cuvetteValue_data();
    void cuvetteValue();
};

void TestTestKit::referenceSquare()
{
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(QColor(20, 30, 40));
    // The last argument asks for the square to be inverted in the picture. The mean is still 20,
    // so it describes the colours as they were before the inversion, where red becomes 255 - 20 =
    // 235.
    const auto m = ReferenceMeans(img, 20, 20, true);
    QCOMPARE(m[0], 20.0);
    // 11 × 11 points inverted, none around them.
    QCOMPARE(img.pixel(15, 15), qRgb(235, 225, 215));
    QCOMPARE(img.pixel(25, 25), qRgb(235, 225, 215));
    // This pixel and the next lie one step outside the square, which spans 15 to 25 in both
    // directions.
    QCOMPARE(img.pixel(14, 20), qRgb(20, 30, 40));
    QCOMPARE(img.pixel(20, 26), qRgb(20, 30, 40));
    // 3 pixels from the edge: the points outside count as white.
    QImage dark(40, 40, QImage::Format_RGB32);
    dark.fill(Qt::black);
    const auto edge = ReferenceMeans(dark, 2, 20, false);
    // Centred on x = 2, the square covers columns -3 to 7, so 3 of its 11 columns are outside. The
    // divisor stays 121 and the mean is 8415 / 121 = 69.5.
    QCOMPARE(edge[0], 255.0 * 3 * 11 / 121);
}

void TestTestKit::referenceClass_data()
{
    QTest::addColumn<double>("channel");
    QTest::addColumn<bool>("black");
    QTest::newRow("sum 383.97") << 127.99 << true;
    QTest::newRow("sum 384 is white") << 128.0 << false;
}

void TestTestKit::referenceClass()
{
    QFETCH(double, channel);
    QFETCH(bool, black);
    // The three channels are summed and the limit is 384, which itself counts as white: 3 × 127.99
    // = 383.97 is black, 3 × 128 is not.
    QCOMPARE(IsBlackReference({channel, channel, channel}), black);
}

void TestTestKit::levels_data()
{
    QTest::addColumn<QColor>("in");
    QTest::addColumn<QColor>("out");
    QTest::newRow("black ref") << QColor(10, 10, 10) << QColor(0, 0, 0);
    QTest::newRow("white ref") << QColor(250, 250, 250) << QColor(255, 255, 255);
    // (255 - 10) × 1.0625 = 260.3, which has to be cut to 255.
    QTest::newRow("white") << QColor(255, 255, 255) << QColor(255, 255, 255);
    // Red would become (5 - 10) × 1.0625 = -5.3. The whole pixel is then left alone, so green and
    // blue stay at 100 instead of moving to 95.6.
    QTest::newRow("red would go below 0: kept") << QColor(5, 100, 100) << QColor(5, 100, 100);
    QTest::newRow("mid") << QColor(130, 70, 200) << QColor(128, 64, 202); // 127.5 to even, 63.75, 201.875
}

void TestTestKit::levels()
{
    QFETCH(QColor, in);
    QFETCH(QColor, out);
    // One offset and one gain serve the three channels, even though the black means differ. The
    // offset is 10 and the gain is 255 / (250 - 10) = 1.0625.
    const Levels l = LevelsFrom({250, 250, 250}, {10, 12, 14});
    QCOMPARE(l.k, 10.0);
    QCOMPARE(l.gain, 1.0625);
    QImage img(1, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, in.rgb());
    CorrectPicture(img, l);
    QCOMPARE(QColor(img.pixel(0, 0)), out);
}

void TestTestKit::figures_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QList<int>>("hsl"); // hue, saturation, lightness, entry
    QTest::newRow("white: lightness 100") << QColor(255, 255, 255) << QList<int>{0, 0, 100, 0};
    QTest::newRow("red: entry 0") << QColor(255, 0, 0) << QList<int>{0, 100, 50, 0};
    QTest::newRow("red touch of blue: 359, entry 48") << QColor(255, 0, 7) << QList<int>{359, 100, 50, 48};
    // Black differs from white in lightness alone. Its lightness of 0 is also the figure that
    // makes CuvetteValue treat a cuvette as not measured.
    QTest::newRow("black: unmeasured lightness") << QColor(0, 0, 0) << QList<int>{0, 0, 0, 0};
}

void TestTestKit::figures()
{
    QFETCH(QColor, colour);
    QFETCH(QList<int>, hsl);
    const RowFigures f = FiguresOf(colour.red(), colour.green(), colour.blue());
    QCOMPARE(QList<int>({f.hue, f.saturation, f.lightness, f.entry}), hsl);
}

void TestTestKit::hueDistance_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("d");
    // The plain difference is 345, more than half the circle, so the distance is 360 - 345 = 15.
    QTest::newRow("across red") << 5 << 350 << 15;
    QTest::newRow("back across red") << 350 << 20 << 30;
    QTest::newRow("340 from 350") << 340 << 350 << 10;
    QTest::newRow("opposite") << 180 << 0 << 180;
    QTest::newRow("opposite other way") << 0 << 180 << 180;
}

void TestTestKit::hueDistance()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, d);
    QCOMPARE(HueDistance(a, b), d);
}

void TestTestKit::cuvetteValue_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QList<int>>("rows"); // cuvette, patch 1, patch 2 on the channel
    QTest::addColumn<int>("cuvetteLightness");
    QTest::addColumn<double>("t1");
    QTest::addColumn<double>("t2");
    QTest::addColumn<QString>("shown"); // Format3Sig, "" none
    const int sat = int(Channel::Saturation), hue = int(Channel::Hue), light = int(Channel::Lightness);
    QTest::newRow("lightness 50") << light << QList<int>{50, 40, 60} << 50 << 1.0 << 2.0 << " 1.5";
    // The value is not held between the patches: 1 + (70 - 40) / (60 - 40) × (2 - 1) = 2.5.
    QTest::newRow("lightness 70") << light << QList<int>{70, 40, 60} << 70 << 1.0 << 2.0 << " 2.5";
    QTest::newRow("lightness 30") << light << QList<int>{30, 40, 60} << 30 << 1.0 << 2.0 << "0.5";
    // The distances run across 0: from 350 to 5 is 15, from 350 to 20 is 30, so the value is 3 ×
    // 15 / 30 = 1.5.
    QTest::newRow("hue across red") << hue << QList<int>{5, 350, 20} << 50 << 0.0 << 3.0 << " 1.5";
    // Hue distance has no sign. 340 lies 10 from the first patch on the far side and still gives 3
    // × 10 / 30 = 1.
    QTest::newRow("hue on the other side") << hue << QList<int>{340, 350, 20} << 50 << 0.0 << 3.0 << " 1";
    // Equal patches leave a span of zero to divide by, so there is no value.
    QTest::newRow("equal patches") << sat << QList<int>{30, 40, 40} << 50 << 1.0 << 2.0 << "";
    QTest::newRow("cuvette not measured") << sat << QList<int>{30, 40, 60} << 0 << 1.0 << 2.0 << "";
    QTest::newRow("equal chart values") << sat << QList<int>{90, 40, 60} << 50 << 7.0 << 7.0 << " 7";
}

void TestTestKit::cuvetteValue()
{
    QFETCH(int, channel);
    QFETCH(QList<int>, rows);
    QFETCH(int, cuvetteLightness);
    QFETCH(double, t1);
    QFETCH(double, t2);
    QFETCH(QString, shown);
    const auto v = CuvetteValue(Channel(channel), {rows[0], rows[1], rows[2]}, cuvetteLightness, t1, t2);
    // An empty text in the data means no value is expected. A mismatch ends the test here, before
    // the optional is read.
    QCOMPARE(v.has_value(), !shown.isEmpty());
    if (v)
        QCOMPARE(Format3Sig(*v), shown);
}

PELVARION_TEST_MAIN(TestTestKit)
#include "test_testkit.moc"
