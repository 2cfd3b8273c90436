// Moving a white + royal-blue luminaire to another colour temperature, without the window: the
// channel mix, the goal search and its stops, the light at depth and the texts the sample shows.

#include "lighting/catalogue/cctadjust.h"
#include "shell/formulas/LightFormulas.h"
#include "support/TestEnv.h"

#include <cmath>

using namespace CctAdjust;

class TestCctAdjust : public QObject {
    Q_OBJECT
private slots:
    void mixOfTheChannels();
    void search_data();
    void search();
    void pushedSearchGoesBeyondFullBlue();
    void searchStopsWhenWhiteIsUsedUp_data();
    void searchStopsWhenWhiteIsUsedUp();
    void surfaceLight();
    void diagramPoint();
    void lightColour();
    void texts();
};

void TestCctAdjust::mixOfTheChannels()
{
    const float bn = BlueFractionForCct(15000);
    // Both channels at the same power give the native mix, whatever that power.
    for (int p : {100, 80, 35}) {
        const Mix m = ChannelMix(bn, p, p);
        QVERIFY(m.lit);
        QCOMPARE(m.blueShare, bn);
        QVERIFY(std::fabs(m.cct - 15000) < 150);
    }
    // Blue off: the white reference LED alone.
    QCOMPARE(ChannelMix(bn, 0, 100).cct, MixCct(0));
    // More blue, bluer light.
    QVERIFY(ChannelMix(bn, 100, 60).cct > ChannelMix(bn, 80, 80).cct);
    // Both off: no light, nothing to compute.
    QVERIFY(!ChannelMix(bn, 0, 0).lit);
    QCOMPARE(ChannelMix(bn, 0, 0).cct, 0.0f);
}

void TestCctAdjust::search_data()
{
    QTest::addColumn<float>("percent");
    QTest::addColumn<double>("goal");
    QTest::addColumn<int>("firstBlue"); // the first setting within 100 % of white
    QTest::addColumn<bool>("reached");
    QTest::newRow("0.8, just above the white LED") << 0.8f << 6700.0 << 60 << true;
    QTest::newRow("0.8, 12 000 K") << 0.8f << 12000.0 << 60 << true;
    QTest::newRow("0.8, beyond blue 100 %") << 0.8f << 300000.0 << 60 << false;
    QTest::newRow("1, below native") << 1.0f << 12000.0 << 100 << true;
    QTest::newRow("1, above native") << 1.0f << 16000.0 << 100 << false;
    QTest::newRow("0.5") << 0.5f << 13000.0 << 0 << true;
}

void TestCctAdjust::search()
{
    QFETCH(float, percent);
    QFETCH(double, goal);
    QFETCH(int, firstBlue);
    QFETCH(bool, reached);
    const float bn = BlueFractionForCct(15000);
    const SearchResult s = SearchChannels(goal, percent, bn, MixCct(0), 100, false);
    QVERIFY(s.set);
    QCOMPARE(s.reached, reached);
    QCOMPARE(s.blueMax, 100);
    // The mean power never moves.
    QCOMPARE(s.blue + s.white, int(std::lround(200 * percent)));
    QVERIFY(s.blue >= firstBlue && s.blue <= 100 && s.white <= 100);
    QCOMPARE(s.cct, ChannelMix(bn, s.blue, s.white).cct);
    if (reached) {
        QVERIFY(s.cct >= goal);
        // The smallest whole blue percentage that reaches the goal.
        if (s.blue > firstBlue)
            QVERIFY(ChannelMix(bn, s.blue - 1, s.white + 1).cct < goal);
    } else {
        QCOMPARE(s.blue, 100);
        QVERIFY(s.cct < goal);
    }
    // With full power only 100 % / 100 % keeps both channels within range.
    if (percent == 1.0f)
        QVERIFY(s.blue == 100 && s.white == 100);
}

void TestCctAdjust::pushedSearchGoesBeyondFullBlue()
{
    const float bn = BlueFractionForCct(15000);
    const SearchResult first = SearchChannels(16000, 1, bn, MixCct(0), 100, false);
    QVERIFY(!first.reached);
    const SearchResult s = SearchChannels(16000, 1, bn, first.cct, 100, true);
    QVERIFY(s.reached && !s.whiteEmpty);
    QVERIFY(s.blue > 100);
    QCOMPARE(s.blueMax, s.blue); // the blue cursor's range grew with the channel
    QCOMPARE(s.blue + s.white, 200);
    QVERIFY(ChannelMix(bn, s.blue - 1, s.white + 1).cct < 16000);
}

void TestCctAdjust::searchStopsWhenWhiteIsUsedUp_data()
{
    QTest::addColumn<float>("percent");
    QTest::addColumn<bool>("beyond");
    QTest::addColumn<int>("lastBlue");
    // Half power or less: white is gone before blue reaches 100 %.
    QTest::newRow("0.3, first pass") << 0.3f << false << 60;
    QTest::newRow("0.5, first pass") << 0.5f << false << 100;
    QTest::newRow("0.3, pushed") << 0.3f << true << 60;
    QTest::newRow("0.8, pushed") << 0.8f << true << 160;
    QTest::newRow("1, pushed") << 1.0f << true << 200;
}

void TestCctAdjust::searchStopsWhenWhiteIsUsedUp()
{
    QFETCH(float, percent);
    QFETCH(bool, beyond);
    QFETCH(int, lastBlue);
    // A goal no mix reaches: once the blue share leaves the band the mix has no colour temperature
    // at all, and the search must still end, at white 0 %.
    const float bn = BlueFractionForCct(15000);
    // (the highest it gives, just before the band's edge, is about 1.7e22 K)
    for (double goal : {1e25, 1e300}) {
        const SearchResult s = SearchChannels(goal, percent, bn, MixCct(0), 100, beyond);
        QVERIFY(!s.reached);
        QVERIFY(s.whiteEmpty);
        QCOMPARE(s.white, 0);
        QCOMPARE(s.blue, lastBlue);
        QCOMPARE(s.blueMax, beyond ? std::max(100, lastBlue) : 100);
    }
}

void TestCctAdjust::surfaceLight()
{
    // At the starting setting with the goal equal to the input colour temperature, the caller's own
    // figures come back.
    const float cct = MixCct(BlueFractionForCct(15000));
    const Surface same = SurfaceLight(12000, 300, 0.8f, cct, cct, 80, 80);
    QVERIFY(std::fabs(same.lux / 12000 - 1) < 1e-6 && std::fabs(same.par / 300 - 1) < 1e-6);
    // Turning power into blue light at the same mean power: less lux, more PAR.
    const Surface bluer = SurfaceLight(12000, 300, 0.8f, cct, 20000, 100, 60);
    QVERIFY(bluer.lux < 12000 && bluer.par > 300);
    // A lower mean power gives less of both, by the dimmer curve.
    const Surface dimmer = SurfaceLight(12000, 300, 1, cct, cct, 50, 50);
    QVERIFY(std::fabs(dimmer.lux - 12000 * DimmerCurveInverse(0.5)) < 1e-6);
    // No starting power: nothing to scale from, and that must show as unknown, not as a number.
    const Surface none = SurfaceLight(12000, 300, 0, cct, cct, 50, 50);
    QVERIFY(!std::isfinite(none.lux));
    QCOMPARE(ColumnLines(none, 60)[0], QStringLiteral("? Lux / ? µE/m².s"));
}

void TestCctAdjust::diagramPoint()
{
    // Without blue light the point is the white reference LED: about 104 pixels from the left and 45
    // from the top of the 150-pixel picture.
    const Point white = DiagramPixel(MixChromaticity(0));
    QCOMPARE(int(std::lround(white.x)), 104);
    QCOMPARE(int(std::lround(white.y)), 45);
    const Point blue = DiagramPixel(MixChromaticity(1));
    QCOMPARE(int(std::lround(blue.x)), 52);
    QCOMPARE(int(std::lround(blue.y)), 144);
}

void TestCctAdjust::lightColour()
{
    // The brightest channel is always 255, none below 0.
    for (float s : {0.0f, 0.15f, 0.4f, 1.0f}) {
        const auto c = LightColour(MixChromaticity(s));
        QCOMPARE(std::max({c[0], c[1], c[2]}), 255.0);
        QVERIFY(std::min({c[0], c[1], c[2]}) >= 0);
    }
    // Royal blue is blue.
    const auto blue = LightColour(MixChromaticity(1));
    QCOMPARE(blue[2], 255.0);
    QVERIFY(blue[0] < 128 && blue[1] < 128);
    // Faded by the water, as a colour value with red in the low byte, halves to even.
    QCOMPARE(FadedColour({255, 255, 255}, 1), 0xFFFFFF);
    QCOMPARE(FadedColour({255, 5, 1}, 0.5), 2 * 256 + 128);
    QCOMPARE(FadedColour({255, 255, 255}, std::nan("")), 0);
}

void TestCctAdjust::texts()
{
    QCOMPARE(ChannelText(60), QStringLiteral("60%"));
    QCOMPARE(AverageText(60, 100), QStringLiteral("80"));
    QCOMPARE(AverageText(60, 91), QStringLiteral("75.5"));
    QCOMPARE(CctText(0), QStringLiteral("???"));
    QCOMPARE(CctText(1000001), QStringLiteral("???"));
    QCOMPARE(CctText(12345), QStringLiteral(" 12 300"));
    QCOMPARE(ValuesLine(12345, 245, true), QStringLiteral(" 12 300 Lux /  245µE/m².s"));
    QCOMPARE(ValuesLine(12345, 0, false), QStringLiteral(" 12 300 Lux / ? µE/m².s"));
    // Mid-depth and bottom through the water; no PAR at the surface means none below.
    const std::array<QString, 3> lines = ColumnLines({20000, 400}, 60);
    QCOMPARE(lines[0], QStringLiteral(" 20 000 Lux /  400µE/m².s"));
    QCOMPARE(lines[1], QStringLiteral(" 14 100 Lux /  283µE/m².s"));
    QCOMPARE(lines[2], QStringLiteral(" 10 000 Lux /  200µE/m².s"));
    QCOMPARE(ColumnLines({20000, 0}, 60)[2], QStringLiteral(" 10 000 Lux / ? µE/m².s"));
}

PELVARION_TEST_MAIN(TestCctAdjust)
#include "test_cctadjust.moc"
