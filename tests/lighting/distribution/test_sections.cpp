// The beams of a tank section without the window: refraction at the water surface and at the side
// glass, the polygons handed to the translucent painting, the overlap count and the light labels.

#include "lighting/distribution/sectionbeams.h"
#include "lighting/distribution/sectionlabels.h"
#include "lighting/distribution/sourcegrid.h"
#include "support/TestEnv.h"

#include <QtTest>
#include <algorithm>
#include <cmath>

using namespace Distribution;

namespace {
// The design tank cut along its length: 1500 mm, water 600, glass 10, sand 20, sources 200 mm up,
// drawn at 1 pixel per mm with the centre at 1000 and the surface at 300.
SectionGeometry Design()
{
    SectionGeometry g;
    g.cx = 1000;
    g.y0 = 300;
    g.scaleWidth = 2000;
    g.scaleHeight = 1200;
    g.L = 1500;
    g.E = 600;
    g.V = 10;
    g.S = 20;
    g.tankH = 650;
    g.H = 200;
    g.nG = 1.5;
    return g;
}
} // namespace

class TestSections : public QObject {
    Q_OBJECT
private slots:
    void refractionAtTheSurface();
    void totalReflectionInTheGlass_data();
    void totalReflectionInTheGlass();
    void beamMeetingTheWall();
    void limitRays();
    void polygonsOfOneSource();
    void edgeSources_data();
    void edgeSources();
    void overlapCount();
    void labels_data();
    void labels();
    void gapFiguresStayApart();
};

void TestSections::refractionAtTheSurface()
{
    // Worked by hand from Snell's law, n_air sin(22.5°) = 1.3388 sin(θw): θw = 16.609°; the edge meets
    // the surface 200·tan(22.5°) = 82.84 mm out and the bottom 82.84 + 600·tan(16.609°) = 261.81 mm
    // out.
    const EdgeRay e = EdgeRayOf(Design(), 0, 22.5);
    QCOMPARE(e.vertices.size(), std::size_t(3));
    QCOMPARE(e.vertices[0], QPoint(1000, 100));
    QCOMPARE(e.vertices[1], QPoint(1083, 300));
    QCOMPARE(e.vertices[2], QPoint(1262, 900));
    QVERIFY(std::abs(e.xS - 82.8426) < 1e-3);
    QVERIFY(e.entersWater && !e.hasTriangle);
    // The other edge is the mirror image.
    const EdgeRay left = EdgeRayOf(Design(), 0, -22.5);
    QCOMPARE(left.vertices[2], QPoint(738, 900));
    QCOMPARE(left.s, -1);
}

void TestSections::totalReflectionInTheGlass_data()
{
    QTest::addColumn<double>("edge");
    QTest::addColumn<double>("index");
    QTest::addColumn<bool>("through");
    // Water angle below about 41.7° from the vertical: totally reflected, whatever the glass.
    QTest::newRow("45, glass 1.5") << 45.0 << 1.5 << false;
    QTest::newRow("60, glass 1.38") << 60.0 << 1.38 << false;
    QTest::newRow("60, glass 1.89") << 60.0 << 1.89 << false;
    QTest::newRow("63 (water 41.8)") << 63.5 << 1.5 << true;
    QTest::newRow("89, glass 1.5") << 89.0 << 1.5 << true;
    QTest::newRow("89, glass 1.89") << 89.0 << 1.89 << true;
}

void TestSections::totalReflectionInTheGlass()
{
    QFETCH(double, edge);
    QFETCH(double, index);
    SectionGeometry g = Design();
    g.nG = index;
    const EdgeRay e = EdgeRayOf(g, 0, edge);
    QTEST(e.glassExit > 0, "through");
    const double waterAngle = std::asin(std::sin(Pi5 * edge / 180) / WaterIndex) * 180 / Pi5;
    QCOMPARE(e.glassExit > 0, waterAngle > 41.68);
}

void TestSections::beamMeetingTheWall()
{
    // A source near the right wall with a wide beam: the right edge meets the side glass, the light
    // coming back from it forms a triangle, and the polygon closes at the tank's bottom corners.
    const EdgeRay e = EdgeRayOf(Design(), 600, 20);
    QVERIFY(e.entersWater);
    QVERIFY(e.hasTriangle);
    QCOMPARE(e.vertices.back(), QPoint(1000 + 740, 900));           // inner bottom corner
    QCOMPARE(e.vertices[e.vertices.size() - 2], QPoint(1750, 930)); // outer bottom corner
    QCOMPARE(e.p0.x(), 1740);
    QCOMPARE(e.p1, QPoint(1740, 900));
    QVERIFY(e.p2.x() < 1740); // reflected back into the tank
    // Past the tank's outer wall before reaching the water.
    const EdgeRay past = EdgeRayOf(Design(), 700, 80);
    QVERIFY(!past.entersWater && past.hasTriangle);
    QCOMPARE(past.p0.y(), static_cast<int>(Nearest(300 - past.limit.h3)));
}

void TestSections::limitRays()
{
    // Away from the walls the limit ray lands on the water inside and goes into the glass.
    const LimitRay in = LimitRayOf(Design(), 0, 1);
    QCOMPARE(in.xE, 0.0);
    QCOMPARE(in.x1, 750 - 10 - 20.0);
    QVERIFY(in.h1 < 0 && in.h2 < in.h1);
    // Near the wall it leaves through the picture's side.
    const LimitRay out = LimitRayOf(Design(), 600, 1);
    QCOMPARE(out.xE, 1000.0);
    QVERIFY(out.hE < 200);
}

void TestSections::polygonsOfOneSource()
{
    const SourceBeam b = BeamOfSource(Design(), 0, 0, 45, false);
    // Source, surface and bottom on each side; the right edge's return to the source is left out.
    QCOMPARE(b.outline.size(), std::size_t(6));
    QCOMPARE(b.outline.front(), b.outline.back());
    QCOMPARE(b.beam.size(), 5);
    QCOMPARE(b.sourceYPixels, 100);
    QVERIFY(b.triangles.empty());
    // The light the surface sends up reaches the picture's top.
    QVERIFY(b.surface);
    QCOMPARE(b.surface->at(1).y(), 0);
    QCOMPARE(b.surface->at(2).y(), 0);
    QVERIFY(b.surface->at(1).x() < b.surface->at(2).x());
    // A luminaire spread along the section keeps its right end in the polygon.
    const SourceBeam spread = BeamOfSource(Design(), -540, 540, 60, true);
    QCOMPARE(spread.beam.size(), static_cast<int>(spread.outline.size()));
}

void TestSections::edgeSources_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("pivot");
    QTest::addColumn<int>("n1");
    QTest::addColumn<int>("n2");
    QTest::addColumn<bool>("spread");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    // Plan centre (975, 540), source at (1100, 600), ramp axis 300 mm off, luminaire 1080 mm.
    QTest::newRow("spread along, ends") << 1 << false << 1 << 3 << true << 300 - 540.0 << 300 + 540.0;
    QTest::newRow("single along, axis") << 1 << false << 1 << 3 << false << 300.0 << 300.0;
    QTest::newRow("length, from x") << 1 << false << 10 << 1 << false << 300 + 123.0 << 300 + 123.0;
    QTest::newRow("width, single across") << 2 << false << 10 << 1 << false << 300.0 << 300.0;
    QTest::newRow("length, turned, from y") << 1 << true << 10 << 3 << false << 300 + 58.0 << 300 + 58.0;
}

void TestSections::edgeSources()
{
    QFETCH(int, section);
    QFETCH(bool, pivot);
    QFETCH(int, n1);
    QFETCH(int, n2);
    QFETCH(bool, spread);
    const EdgeSources e = EdgeSourcesOf(section, pivot, n1, n2, spread, 300, 1080, 1100, 600, 975, 540);
    QTEST(e.left, "left");
    QTEST(e.right, "right");
}

void TestSections::overlapCount()
{
    OverlapInputs in;
    in.section = 1;
    in.n1 = 3;
    in.n2 = 2;
    in.rampsAcross = 2;
    in.litCount = 12;
    in.meanAngle = 45;
    in.H = 200;
    in.E = 600;
    in.extent = 27;
    // Spots far apart along the section: the count is the column with most lit sources, times the ramps
    // across.
    in.spacing = 2000;
    std::vector<int> colours = {0, 1, 1, 1, 1, 0, 1};
    QCOMPARE(SectionOverlap(in, colours), 4.0);
    // Close spots overlap more: the count grows, but never past the lit sources per column.
    in.spacing = 135;
    const double dense = SectionOverlap(in, colours);
    QVERIFY(dense >= 1 && dense <= 4 * 12 / 4.0 * 4);
    colours.assign(7, 0);
    QCOMPARE(SectionOverlap(in, colours), 0.0);
}

void TestSections::labels_data()
{
    QTest::addColumn<QString>("powerLight");
    QTest::addColumn<double>("lost");
    QTest::addColumn<QString>("surface");
    QTest::addColumn<QString>("lostText");
    QTest::addColumn<QString>("bottom"); // 60 cm of water let half the light through
    // 5 000 lm and 80 µmol/s over 1 m², nothing lost: 5 000 lux at 100 %.
    QTest::newRow("no split") << "" << 0.0 << " 5 000 Lux /  80µE/m².s à 100%"
                              << ""
                              << " 2 500 Lux /  40µE/m².s à 100%";
    // Power 50 %, light 63 %: the figures use 63 %, the label shows 50.
    QTest::newRow("50/63") << "50/63" << 0.0 << " 3 150 Lux /  50.4µE/m².s à 50%"
                           << ""
                           << " 1 570 Lux /  25.2µE/m².s à 50%";
    // An eighth lost: the flux is spread over 7/8 of the lit area; " 13" from 12.5.
    QTest::newRow("lost") << "" << 0.125 << " 5 710 Lux /  91.4µE/m².s à 100%"
                          << "Flux perdu :  13%"
                          << " 2 860 Lux /  45.7µE/m².s à 100%";
}

void TestSections::labels()
{
    QFETCH(QString, powerLight);
    QFETCH(double, lost);
    LabelInputs in;
    in.lumFlux = " 5000";
    in.lumPpf = " 80";
    in.powerLight = powerLight;
    in.kr1 = in.kr2 = 1;
    in.litAreaShown = 1;
    in.litArea = 1;
    in.tankArea = 1;
    in.lostFraction = lost;
    in.waterCm = 60;
    const SectionLabelTexts t = SectionLabels(in);
    QVERIFY(t.known);
    QTEST(t.surface, "surface");
    QTEST(t.lost, "lostText");
    QVERIFY(t.litArea.isEmpty()); // the lit area is the tank
    QTEST(t.bottom, "bottom");

    // Without a luminaire's flux the figures are unknown; the lost flux still shows.
    in.lumFlux.clear();
    const SectionLabelTexts u = SectionLabels(in);
    QVERIFY(!u.known);
    QTEST(u.lost, "lostText");
}

void TestSections::gapFiguresStayApart()
{
    // Wide gaps: every distance is written.
    QCOMPARE(ShownGapFigures(3, 80, 40, 4), (std::vector<bool>{true, true, true}));
    // Several ramps close together: a 40-pixel figure in 30-pixel gaps. Every figure shown stands
    // clear of the one before it, and no more are left out than that needs.
    const double gap = 30, text = 40, space = 4;
    const std::vector<bool> shown = ShownGapFigures(7, gap, text, space);
    QCOMPARE(shown.size(), std::size_t(7));
    QVERIFY(shown[0]);
    double lastRight = -1e9;
    for (int k = 0; k < 7; ++k) {
        const double left = k * gap + (gap - text) / 2;
        if (shown[size_t(k)]) {
            QVERIFY2(left >= lastRight + space, qPrintable(QString::number(k)));
            lastRight = left + text;
        } else {
            QVERIFY2(left < lastRight + space, qPrintable(QString::number(k)));
        }
    }
    QCOMPARE(std::count(shown.begin(), shown.end(), true), 4);
    QVERIFY(ShownGapFigures(0, gap, text, space).empty());
}

PELVARION_TEST_MAIN(TestSections)
#include "test_sections.moc"
