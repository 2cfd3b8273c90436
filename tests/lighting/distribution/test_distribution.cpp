// The light-distribution computation without its window: the source grid, the pictures' layout, the
// plan and its figures, the tank section, the walk of the sections and the layout searches.

#include "ShapeRecorder.h"
#include "lighting/distribution/graphlayout.h"
#include "lighting/distribution/layoutsearch.h"
#include "lighting/distribution/planview.h"
#include "lighting/distribution/sectionwalk.h"
#include "lighting/distribution/sourcegrid.h"
#include "lighting/distribution/tanksection.h"
#include "shell/core/Numeric.h"
#include "shell/drawing/Bounded.h"
#include "shell/drawing/Translucent.h"
#include "support/TestEnv.h"

#include <QtTest>

using namespace Distribution;

namespace {
// The vector is one-based: slot 0 is left out of the placing, so n1 x n2 sources need one record
// more than their count. Lengths are in millimetres, and 45 is the angle given to sources that
// have none yet.
std::vector<SourceRecord> Pattern(int n1, int n2, double cx, double cy, double dx, double dy)
{
    std::vector<SourceRecord> src(static_cast<std::size_t>(n1 * n2) + 1);
    PlaceSources(src, n1, n2, cx, cy, dx, dy, 45);
    return src;
}

// The inputs keep only a pointer to the sources, so the caller's vector must outlive every layout
// made from them. Units are mixed: the tank and its centre are in millimetres, while bar lengths
// such as kw1 are in centimetres and are multiplied by ten where used. The scale of 0.5 makes 100
// mm on the plan 50 pixels in the spots.
PlanInputs DesignPlan(const std::vector<SourceRecord>* src, int n1, int n2)
{
    PlanInputs in;
    in.L = 1500;
    in.W = 900;
    in.glass = 10;
    in.cx = 975;
    in.cy = 540;
    in.Y = 200;
    in.ka1 = 60;
    in.ka2 = 90;
    in.kw1 = 108;
    in.kw2 = 47;
    in.src = src;
    in.n1 = n1;
    in.n2 = n2;
    in.scaleX = in.scaleY = 0.5;
    return in;
}

// The extent of the lit sources (of the bars, for distributed ones) and the largest spot radius, source
// by source over every copy laid out, as the plan defines them.
PlanDrawing ExtentOverEveryCopy(const PlanInputs& in)
{
    // This is the slow, plain reckoning that LayOutPlan and ExtentOfLitSources are compared with.
    // It visits every copy and every source without a shortcut, so it has to follow the same rules
    // on capping, rounding, turning and unlit sources, or the comparisons lose their meaning.
    PlanDrawing out;
    const std::vector<SourceRecord>& src = *in.src;
    // The count is bounded by the records really present as well as by n1 x n2, since slot 0 holds
    // no source. A grid larger than the vector therefore doesn't read past its end.
    const int count = std::min<int>(in.n1 * in.n2, static_cast<int>(src.size()) - 1);
    // The cap at 1000 is applied while the value is still a double. A count such as 1e300 doesn't
    // fit an int, and converting it first would be undefined behaviour.
    const int kr1 = static_cast<int>(std::min(in.kr1, 1000.0)),
              kr2 = static_cast<int>(std::min(in.kr2, 1000.0));
    // The minima start from the far side of the tank so that the first lit source can pull them
    // down. With nothing lit, or no copy at all, they stay at these values, and the tested code
    // has to give the same ones.
    out.spotXmin = in.cx + in.L / 2;
    out.spotYmin = in.cy + in.W / 2;
    for (int i = 1; i <= kr1; ++i)
        for (int j = 1; j <= kr2; ++j) {
            // RampShift receives the typed count, not the capped one, so the copies laid out keep
            // the places they have in the whole row. Two ramps 60 cm apart are shifted by -300 and
            // +300 mm.
            const double u = RampShift(i, in.kr1, in.kdr1), v = RampShift(j, in.kr2, in.kdr2);
            if (in.split == 0) {
                for (int k = 1; k <= count; ++k) {
                    const SourceRecord& s = src[k];
                    if (s.Colour == 0)
                        continue;
                    // Turning a ramp exchanges the two offsets of a source from the tank's centre.
                    // The copy shift is added afterwards and isn't turned, so u still moves along
                    // the length and v across it.
                    const double px = in.pivot ? s.Y - in.cy + in.cx : s.X;
                    const double py = in.pivot ? s.X - in.cx + in.cy : s.Y;
                    out.spotXmin = std::min(out.spotXmin, px + u);
                    out.spotXmax = std::max(out.spotXmax, px + u);
                    out.spotYmin = std::min(out.spotYmin, py + v);
                    out.spotYmax = std::max(out.spotYmax, py + v);
                    out.rmax = std::max(out.rmax, SpotRadius(in.Y, s.Angle));
                }
                continue;
            }
            // Distributed sources are drawn as bars, one for each row when split is 1 and one for
            // each column otherwise. Only the first n2 or n1 records are read, and their Colour
            // isn't tested, so an unlit bar widens the extent just as a lit one does.
            const int last = in.split == 1 ? in.n2 : in.n1;
            for (int k = 1; k <= last && k <= count; ++k) {
                const SourceRecord& s = src[k];
                const bool along = in.split == 1;
                // Along the length, the bar is centred on the first source and spans kw1
                // centimetres: 108 gives 540 mm to either side. Across its own direction it is 16
                // mm thick, 8 to either side. The ends are rounded before they are compared, so
                // the extent is made of whole millimetres here, unlike the extent of single
                // sources.
                const double x1 = static_cast<double>(along ? Nearest(src[1].X + u - in.kw1 * 10 / 2)
                                                            : Nearest(s.X + u - 8));
                const double x2 = static_cast<double>(along ? Nearest(src[1].X + u + in.kw1 * 10 / 2)
                                                            : Nearest(s.X + u + 8));
                const double y1 = static_cast<double>(along ? Nearest(s.Y + v - 8)
                                                            : Nearest(src[1].Y + v - in.kw2 * 10 / 2));
                const double y2 = static_cast<double>(along ? Nearest(s.Y + v + 8)
                                                            : Nearest(src[1].Y + v + in.kw2 * 10 / 2));
                out.spotXmin = std::min(out.spotXmin, x1);
                out.spotXmax = std::max(out.spotXmax, x2);
                out.spotYmin = std::min(out.spotYmin, y1);
                out.spotYmax = std::max(out.spotYmax, y2);
                out.rmax = std::max(out.rmax, SpotRadius(in.Y, s.Angle));
            }
        }
    return out;
}

// A picture of 400 x 300 pixels over a plan of 2000 x 1500 mm, marks 64 x 32 pixels.
void OnPicture(PlanInputs& in)
{
    // The view sizes and the half marks are in millimetres, so pixel figures are divided by the
    // scale: 2000 x 0.2 gives the 400 pixels of the picture, and 32 / 0.2 makes half a mark 160 mm
    // wide. These must change together, because the tests below repeat the pixel sizes as plain
    // numbers.
    in.cx = 1000;
    in.cy = 750;
    in.scaleX = in.scaleY = 0.2;
    in.viewWidth = 2000;
    in.viewHeight = 1500;
    in.markHalfWidth = 32 / 0.2;
    in.markHalfHeight = 16 / 0.2;
}
} // namespace

// Qt Test runs these slots in the order declared and calls a slot ending in _data first to fill
// the table for its namesake, so both names must stay in step. No fixture is shared: a test builds
// its own sources and inputs, and none depends on another having run.
class TestDistribution : public QObject {
    Q_OBJECT
private slots:
    void sourcesCentredOnThePlan();
    void litCountAndMeanAngle_data();
    void litCountAndMeanAngle();
    void picturesShareOneScale();
    void overflowWidensTheDrawing_data();
    void overflowWidensTheDrawing();
    void coverage_data();
    void coverage();
    void opacities_data();
    void opacities();
    void ellipsesCutToThePicture_data();
    void ellipsesCutToThePicture();
    void spotsFarLargerThanThePicture_data();
    void spotsFarLargerThanThePicture();
    void tankFittings();
    void spotsOfEveryCopyAndPivot();
    void distributedExtentAndZeroAngles();
    void planOfManyCopies_data();
    void planOfManyCopies();
    void copiesLeftOutCannotShow();
    void oneCopyForEveryPlace_data();
    void oneCopyForEveryPlace();
    void hitsAndExtentOfEveryCopy_data();
    void hitsAndExtentOfEveryCopy();
    void drawingRefusals_data();
    void drawingRefusals();
    void walkOrders_data();
    void walkOrders();
    void tankSection();
    void overflowInSection_data();
    void overflowInSection();
    void clickHitsAndCycles();
    void automaticGrid();
    void heightAndAngleForTheTankArea();
    void rampSpacing_data();
    void rampSpacing();
};

void TestDistribution::sourcesCentredOnThePlan()
{
    const auto src = Pattern(10, 1, 975, 540, 135, 0);
    // Ten sources 135 mm apart start 4.5 steps before the centre, at 975 - 607.5 = 367.5. Halves
    // round to the even number, which gives 368 for the first source and 502 for the second, at
    // 502.5. The gaps thus alternate between 134 and 136.
    const QList<int> want = {368, 502, 638, 772, 908, 1042, 1178, 1312, 1448, 1582};
    for (int k = 1; k <= 10; ++k) {
        QCOMPARE(src[k].X, want[k - 1]);
        QCOMPARE(src[k].Y, 540);
        QCOMPARE(src[k].Angle, short(45));
    }
    // A source that has an angle keeps it when the default changes.
    auto kept = src;
    kept[3].Angle = 60;
    PlaceSources(kept, 10, 1, 975, 540, 135, 0, 90);
    QCOMPARE(kept[3].Angle, short(60));
}

void TestDistribution::litCountAndMeanAngle_data()
{
    QTest::addColumn<QList<int>>("angles"); // lit sources' angles; one more source stays off
    QTest::addColumn<double>("kr1");
    QTest::addColumn<double>("kr2");
    QTest::addColumn<int>("lit");
    QTest::addColumn<int>("mean");
    // The mean of 45 and 60 is 52.5 and goes down to 52, while 45 and 90 give 67.5 and go up to
    // 68: both round to the even neighbour. Ordinary rounding up would pass the second row and
    // fail the first.
    QTest::newRow("45 and 60 halves to even") << QList<int>{45, 60} << 1.0 << 1.0 << 2 << 52;
    QTest::newRow("45 and 90 halves to even") << QList<int>{45, 90} << 1.0 << 1.0 << 2 << 68;
    QTest::newRow("three lit on 2 x 1 ramps") << QList<int>{45, 45, 45} << 2.0 << 1.0 << 6 << 45;
    QTest::newRow("nothing lit") << QList<int>{} << 3.0 << 3.0 << 0 << 0;
}

void TestDistribution::litCountAndMeanAngle()
{
    QFETCH(QList<int>, angles);
    QFETCH(double, kr1);
    QFETCH(double, kr2);
    // Two records are added to the listed angles: the unused slot 0 and a last source that stays
    // off. Its angle of 120 would shift the mean visibly if unlit sources were counted. With an
    // empty list, the mean has to be 0 and not a division by zero.
    std::vector<SourceRecord> src(angles.size() + 2);
    for (int k = 0; k < angles.size(); ++k) {
        src[k + 1].Colour = 1;
        src[k + 1].Angle = static_cast<short>(angles[k]);
    }
    src.back().Angle = 120; // off: not counted
    const LitSummary s = CountLit(src, static_cast<int>(src.size()) - 1, kr1, kr2);
    QTEST(static_cast<int>(s.litCount), "lit");
    QTEST(static_cast<int>(s.meanAngle), "mean");
}

void TestDistribution::picturesShareOneScale()
{
    // Tank dimensions go in as millimetres for length and width and as centimetres for the rest.
    // The drawn height of 830 is the 200 mm above the water plus 600 of water, 10 and 20.
    GraphInputs in;
    in.lengthMm = 1500;
    in.widthMm = 900;
    in.kh = 65;
    in.ke = 60;
    in.ky = 20;
    in.kv = 1;
    in.ks = 2;
    in.frameWidth = 5700;
    in.frameHeight = 6600;
    in.windowWidth = 17100;
    in.windowHeight = 10500;
    // The layout may be absent, so the result has to be tested before it is read.
    const auto g = LayOutGraphs(in);
    QVERIFY(g);
    QCOMPARE(g->drawnHeight, 830.0);
    // One millimetre is the same size on the three pictures, both ways.
    for (const GraphPlace& p : g->graph) {
        // Sizes are in twips, and 15 of them make one pixel at 96 dots per inch, so these pictures
        // fill whole pixels. The comparisons below are exact in spirit, using QCOMPARE's tolerance
        // for doubles, and hold only because the scale sizes come from the rounded picture sizes.
        QVERIFY(p.width % 15 == 0 && p.height % 15 == 0);
        QCOMPARE(p.width / p.scaleWidth, g->twipsPerMm);
        QCOMPARE(p.height / p.scaleHeight, g->twipsPerMm);
    }
    // The dimension that sets the scale shows 1.2 times what it must hold, the others at least that.
    const double shown[4] = {g->graph[2].scaleWidth / 900, g->graph[2].scaleHeight / 830,
                             g->graph[1].scaleWidth / 1500, g->graph[0].scaleHeight / 900};
    QCOMPARE(*std::min_element(shown, shown + 4), 1.2);
    // The plan stands right of the section across the width, the sections side by side under it.
    QCOMPARE(g->graph[0].left, g->graph[2].width + 50);
    QCOMPARE(g->graph[1].top, g->graph[0].height + 50);
    QCOMPARE(g->graph[2].top, g->graph[1].top);
    QVERIFY(g->graph[0].height >= in.frameHeight && g->graph[2].width >= in.frameWidth);

    // A length of zero leaves no scale to work out, and the answer is no layout at all.
    in.lengthMm = 0;
    QVERIFY(!LayOutGraphs(in));
}

void TestDistribution::overflowWidensTheDrawing_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<double>("o1");
    QTest::addColumn<double>("o2");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("width");
    // A negative size stands for an overflow outside the tank, in centimetres. At either end, -10
    // adds 100 mm to the length and -20 adds 200 mm to the width. In the centre only the width
    // grows, and with position 0 the sizes are ignored.
    QTest::newRow("none") << 0 << -10.0 << -20.0 << 1500.0 << 900.0;
    QTest::newRow("inside") << 1 << 10.0 << 20.0 << 1500.0 << 900.0;
    QTest::newRow("left outside") << 1 << -10.0 << -20.0 << 1600.0 << 1100.0;
    QTest::newRow("centre outside") << 2 << -10.0 << -20.0 << 1500.0 << 1100.0;
    QTest::newRow("right outside") << 3 << -10.0 << -20.0 << 1600.0 << 1100.0;
}

void TestDistribution::overflowWidensTheDrawing()
{
    QFETCH(int, pos);
    QFETCH(double, o1);
    QFETCH(double, o2);
    GraphInputs in;
    in.lengthMm = 1500;
    in.widthMm = 900;
    in.kh = 65;
    in.survPos = pos;
    in.ksurv1 = o1;
    in.ksurv2 = o2;
    in.windowWidth = 17100;
    in.windowHeight = 10500;
    const auto g = LayOutGraphs(in);
    QVERIFY(g);
    QTEST(g->drawnLength, "length");
    QTEST(g->drawnWidth, "width");
}

void TestDistribution::coverage_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("rmax");
    QTest::addColumn<double>("L");
    QTest::addColumn<double>("W");
    QTest::addColumn<double>("lit");
    QTest::addColumn<double>("lost");
    QTest::addColumn<bool>("inBand");
    // The beam angle is a full angle, so the radius uses half of it: 45 x Pi5 / 360 is 22.5° in
    // radians, and 200 mm of height gives a radius of about 82.8 mm.
    const double r45 = 200 * std::tan(45 * Pi5 / 360);
    QTest::newRow("one source inside")
        << 0.0 << 0.0 << 100.0 << 3000.0 << 3000.0 << 3.14159 * 0.01 << 0.0 << false;
    QTest::newRow("one wide spot over a 1 m tank")
        << 0.0 << 0.0 << 1000.0 << 1000.0 << 1000.0 << 3.14159 << 0.4358 << false;
    // Ten sources 135 mm apart span 9 x 135 = 1215 mm. The lit area is that span times the spot's
    // diameter plus one whole circle: 1.215 x 0.1657 + 0.0216 = 0.2229 square metres.
    QTest::newRow("ten sources in a row")
        << 1215.0 << 0.0 << r45 << 1500.0 << 900.0 << 0.2229 << 0.0 << false;
    QTest::newRow("nothing lit up") << 0.0 << 0.0 << 0.0 << 1500.0 << 900.0 << 0.0 << 0.0 << false;
}

void TestDistribution::coverage()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(double, rmax);
    QFETCH(double, L);
    QFETCH(double, W);
    QFETCH(double, lit);
    QFETCH(double, lost);
    const Coverage c = ComputeCoverage(dx, dy, rmax, L, W);
    // The expected figures are written to four decimals, so half a unit of the last one is
    // allowed. A result that is not a number fails here too, because comparing it gives false.
    QVERIFY(std::abs(c.litArea - lit) < 5e-5);
    QVERIFY(std::abs(c.lostFraction - lost) < 5e-5);
    QTEST(c.inBand, "inBand");
    QVERIFY(std::isfinite(c.lostFraction));
}

void TestDistribution::opacities_data()
{
    QTest::addColumn<double>("count");
    QTest::addColumn<int>("spot");
    QTest::addColumn<int>("beam");
    QTest::addColumn<int>("reflected");
    QTest::addColumn<int>("surface");
    QTest::newRow("1") << 1.0 << 255 << 255 << 128 << 64;
    // The three beam columns fall by the same factor from different starting opacities. For two
    // items it is about 0.56, which takes 255 to 143, 128 to 72 and 64 to 36. Spots fade more
    // slowly, to 200.
    QTest::newRow("2") << 2.0 << 200 << 143 << 72 << 36;
    QTest::newRow("3") << 3.0 << 174 << 102 << 51 << 26;
    QTest::newRow("10") << 10.0 << 114 << 37 << 19 << 9;
    QTest::newRow("100") << 100.0 << 51 << 6 << 3 << 1;
    // Below one, or no number at all, counts as one: never above full opacity.
    QTest::newRow("0") << 0.0 << 255 << 255 << 128 << 64;
    QTest::newRow("0.2") << 0.2 << 255 << 255 << 128 << 64;
    QTest::newRow("nan") << std::nan("") << 255 << 255 << 128 << 64;
}

void TestDistribution::opacities()
{
    QFETCH(double, count);
    QTEST(Translucent::SpotAlpha(count), "spot");
    QTEST(Translucent::BeamAlpha(count, 255), "beam");
    QTEST(Translucent::BeamAlpha(count, 128), "reflected");
    QTEST(Translucent::BeamAlpha(count, 64), "surface");
}

void TestDistribution::ellipsesCutToThePicture_data()
{
    QTest::addColumn<QRectF>("box"); // the ellipse's box, on a picture of 400 x 300
    // The boxes are built from the edge that has to cross the picture, not from the centre. In the
    // first row the right end is at 200.3 whatever r is, with the centre more than a million
    // pixels to the left, so the curve looks almost straight inside the picture.
    const double r = 1396527;        // a lit zone of a long height: its edge crosses the picture
    QTest::newRow("a million pixels, its edge across the picture")
        << QRectF(200.3 - 2 * r, 150 - r, 2 * r, 2 * r);
    QTest::newRow("a million pixels, its edge across a corner")
        << QRectF(-2 * r + 350, -2 * r + 250, 2 * r, 2 * r);
    QTest::newRow("a million pixels over the picture") << QRectF(200 - r, 150 - r, 2 * r, 2 * r);
    QTest::newRow("a million pixels beside the picture") << QRectF(-2 * r - 10, 150 - r, 2 * r, 2 * r);
    QTest::newRow("ten thousand pixels, its edge across") << QRectF(120.5, -9850, 20000, 20000);
    QTest::newRow("flat, far longer than the picture") << QRectF(-1e6, 100.25, 2e6 + 400, 80);
    QTest::newRow("beyond anything drawn, its edge across") << QRectF(230 - 2e15, 150 - 1e15, 2e15, 2e15);
    QTest::newRow("over the picture's edge") << QRectF(350, 250, 100, 60);
    QTest::newRow("within the picture") << QRectF(20.5, 30, 90, 60);
}

void TestDistribution::ellipsesCutToThePicture()
{
    // Filled, the ellipse shows as it is: a pixel whose centre is a pixel clear of the curve inside
    // has the fill, outside the background; and the painter is asked for nothing much larger than
    // the picture, however large the ellipse.
    QFETCH(QRectF, box);
    const QSize size(400, 300);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        Bounded::FillEllipse(p, box, QRectF(QPointF(0, 0), size));
    }
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    int wrong = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // The distance to the curve, to first order, in pixels.
            const double u = (x + 0.5 - c.x()) / rx, v = (y + 0.5 - c.y()) / ry;
            const double level = std::sqrt(u * u + v * v) - 1;
            // The slope is the rate at which the level changes per pixel, and dividing by it turns
            // the level into a signed distance, negative inside. The floor of 1e-300 prevents 0/0
            // at the exact centre, where the slope becomes 0 and the distance minus infinity,
            // which still counts as inside.
            const double slope = std::hypot(u / rx, v / ry) / std::max(1e-300, std::sqrt(u * u + v * v));
            const double distance = level / slope;
            // Smoothing leaves intermediate shades along the curve, so pixels nearer than one
            // pixel are not judged.
            if (std::abs(distance) < 1)
                continue;
            if (qRed(picture.pixel(x, y)) != (distance < 0 ? 255 : 0))
                ++wrong;
        }
    QCOMPARE(wrong, 0);
    // The same call is made on a recorder in place of an image, to see the sizes of the shapes
    // requested. Correct pixels alone would not show this, since an enormous ellipse clipped by
    // the painter gives the same picture. The 8 pixels allow for a small surround.
    ShapeRecorder asked(size);
    {
        QPainter p(&asked);
        p.setBrush(Qt::white);
        Bounded::FillEllipse(p, box, QRectF(QPointF(0, 0), size));
    }
    for (const QRectF& r : asked.All())
        QVERIFY2(r.width() <= size.width() + 8 && r.height() <= size.height() + 8,
                 qPrintable(QStringLiteral("%1 x %2").arg(r.width()).arg(r.height())));
}

void TestDistribution::spotsFarLargerThanThePicture_data()
{
    QTest::addColumn<QRect>("box"); // the spot's box, on a picture of 400 x 300
    QTest::addColumn<int>("shape");
    QTest::addColumn<QPoint>("inside");  // a pixel the spot covers
    QTest::addColumn<QPoint>("outside"); // one it does not reach (none: (-1, -1))
    const int r = 1396527;
    // The box ends at x = 200, so at mid-height (100, 150) is covered and (390, 150) is not. The
    // checked pixels are kept well away from the edges, which leaves smoothing and the rounding of
    // corners out of the result.
    QTest::newRow("a round spot, its edge across")
        << QRect(200 - 2 * r, 150 - r, 2 * r, 2 * r) << int(Translucent::Shape::Circle) << QPoint(100, 150)
        << QPoint(390, 150);
    QTest::newRow("a round spot over the picture")
        << QRect(200 - r, 150 - r, 2 * r, 2 * r) << int(Translucent::Shape::Circle) << QPoint(200, 150)
        << QPoint(-1, -1);
    QTest::newRow("a long spot across") << QRect(-r, 100, 2 * r, 100) << int(Translucent::Shape::RoundRect)
                                        << QPoint(200, 150) << QPoint(200, 250);
    QTest::newRow("a long spot, its end across")
        << QRect(300 - 2 * r, 100, 2 * r, 100) << int(Translucent::Shape::RoundRect) << QPoint(295, 150)
        << QPoint(390, 150);
    QTest::newRow("a square spot") << QRect(-r, -r, r + 200, r + 150) << int(Translucent::Shape::Rect)
                                   << QPoint(100, 100) << QPoint(390, 250);
}

void TestDistribution::spotsFarLargerThanThePicture()
{
    // A light spot a long height made far larger than the picture asks the painter for nothing much
    // larger than the picture (it took a fifth of a second a spot), and shows as before: its picture
    // where it covers, nothing where it does not reach.
    QFETCH(QRect, box);
    QFETCH(int, shape);
    QFETCH(QPoint, inside);
    QFETCH(QPoint, outside);
    const QSize size(400, 300);
    const QImage& spot = Translucent::SpotPicture(1);
    ShapeRecorder asked(size);
    {
        QPainter p(&asked);
        Translucent::BlendPictureInShape(p, size, box, spot, Translucent::Shape(shape), 255);
    }
    // Without this, the loop below would also pass when nothing was drawn at all.
    QVERIFY(!asked.images.isEmpty());
    for (const QRectF& r : asked.All())
        QVERIFY2(r.width() <= size.width() + 8 && r.height() <= size.height() + 8,
                 qPrintable(QStringLiteral("%1 x %2").arg(r.width()).arg(r.height())));
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::black);
    Translucent::BlendPictureInShape(picture, box, spot, Translucent::Shape(shape), 255);
    // Where it covers, the spot's picture stretched this far: one colour over a few pixels.
    const auto from = [&](double at, int start, int extent, int pixels) {
        return std::clamp(int((at + 0.5 - start) * pixels / extent), 0, pixels - 1);
    };
    const QColor want = spot.pixelColor(from(inside.x(), box.left(), box.width(), spot.width()),
                                        from(inside.y(), box.top(), box.height(), spot.height()));
    const QColor got = picture.pixelColor(inside);
    // Two levels per channel are allowed because stretching blends neighbouring colours a little.
    // The opacity is 255 over black, so no background shade enters the comparison.
    QVERIFY2(std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2 &&
                 std::abs(got.blue() - want.blue()) <= 2,
             qPrintable(got.name() + QStringLiteral(" for ") + want.name()));
    if (outside.x() >= 0)
        QCOMPARE(picture.pixelColor(outside), QColor(Qt::black));
}

void TestDistribution::tankFittings()
{
    // No sources are given, since the boxes depend on the tank and its fittings alone. Sizes such
    // as strutW and surv1 are in centimetres, and the sign of surv1 tells outside from inside.
    PlanInputs in = DesignPlan(nullptr, 0, 0);
    in.strutN = 2;
    in.strutW = 5;
    in.strutD = 40;
    in.survPos = 1;
    in.surv1 = -5;
    in.surv2 = 20;
    const auto boxes = TankPlan(in);
    // glass, water, two struts (filled then outlined), overflow glass and water
    QCOMPARE(boxes.size(), std::size_t(8));
    QCOMPARE((boxes[2].x1 + boxes[2].x2) / 2, 975 - 225.0);
    QCOMPARE((boxes[4].x1 + boxes[4].x2) / 2, 975 + 225.0);
    QVERIFY(!boxes[3].filled);
    // Outside on the left: 50 mm ending at the inner face of the left glass.
    QCOMPARE(boxes[6].x1, 975 - 750 - 50 + 10.0);
    QCOMPARE(boxes[6].x2, 975 - 750 + 10.0);
    QCOMPARE(boxes[6].y1, 540 - 450.0);
    QCOMPARE(boxes[6].y2, 540 - 450 + 200.0);
    // No position or a zero size: no box.
    in.survPos = 0;
    QCOMPARE(TankPlan(in).size(), std::size_t(6));
    in.survPos = 3;
    in.surv2 = 0;
    QCOMPARE(TankPlan(in).size(), std::size_t(6));
    // Belts: one strip at each end of the length, one along each side.
    in.strutN = 0;
    in.belt1 = 5;
    in.belt2 = 3;
    const auto belts = TankPlan(in);
    QCOMPARE(belts.size(), std::size_t(6));
    QCOMPARE(belts[2].x2 - belts[2].x1, 50.0);
    QCOMPARE(belts[4].y2 - belts[4].y1, 30.0);
}

void TestDistribution::spotsOfEveryCopyAndPivot()
{
    auto src = Pattern(2, 1, 975, 540, 200, 0);
    // The second source is the white one, so the drawing order differs from the numbering. The
    // sources are at 875 and 1075 mm, and the first spot must be the one at 1075 in the copy
    // shifted by -300.
    src[1].Colour = 2;
    src[2].Colour = 1;
    PlanInputs in = DesignPlan(&src, 2, 1);
    in.kr1 = 2;
    in.kdr1 = 60;
    const PlanDrawing d = LayOutPlan(in);
    QCOMPARE(d.spots.size(), std::size_t(4));
    // White spots first within a copy, copy (1, 1) shifted by -300 mm first.
    QCOMPARE(d.spots[0].colour, 1);
    QCOMPARE(d.spots[0].copy, 0);
    const double r = SpotRadius(200, 45);
    // Spots are in pixels: the position, radius and shift are summed in millimetres, scaled by 0.5
    // and rounded once at the end. Rounding the parts separately could differ by a pixel.
    QCOMPARE(d.spots[0].x1, Nearest((src[2].X - r - 300) * 0.5));
    QCOMPARE(d.spots[3].x2, Nearest((src[1].X + r + 300) * 0.5));
    // The extent is taken from the centres of the sources, 875 - 300 = 575 to 1075 + 300 = 1375,
    // without the radius. The coverage computation adds the radius itself, so including it here
    // would count it twice.
    QCOMPARE(d.spotXmin, src[1].X - 300.0);
    QCOMPARE(d.spotXmax, src[2].X + 300.0);
    QCOMPARE(d.rmax, r);

    // Turned ramps: a source at (cx + 100, cy - 20) shows at (cx - 20, cy + 100).
    std::vector<SourceRecord> one(2);
    one[1] = {975 + 100, 540 - 20, 1, 60, 0, 0};
    PlanInputs p = DesignPlan(&one, 1, 1);
    p.pivot = true;
    const PlanDrawing t = LayOutPlan(p);
    // Markers keep plan millimetres, unlike the spots, which are already in pixels. The turned
    // source is therefore at 955 here without any scaling.
    QCOMPARE(t.markers[0].x, 975 - 20.0);
    QCOMPARE(t.markers[0].y, 540 + 100.0);
    const double r60 = SpotRadius(200, 60);
    QCOMPARE(t.spots[0].y1, Nearest((540 + 100 - r60) * 0.5));
}

void TestDistribution::distributedExtentAndZeroAngles()
{
    std::vector<SourceRecord> src(3);
    src[1] = {975, 500, 1, 60, 0, 0};
    src[2] = {975, 580, 0, 60, 0, 0};
    PlanInputs in = DesignPlan(&src, 1, 2);
    in.split = 1;
    in.kr1 = 2;
    in.kdr1 = 60;
    const PlanDrawing d = LayOutPlan(in);
    // Bars of both copies, lit or off, make the extent: left end of the left bar to the right end of
    // the right one.
    QCOMPARE(d.bars.size(), std::size_t(4));
    // The centre is moved by half the 60 cm between the ramps, then by half of a 108 cm bar: 975 -
    // 300 - 540 = 135. The second source is off, yet its bar still sets the far edge at 588. Only
    // the lit row gives spots, one for each of the two copies.
    QCOMPARE(d.spotXmin, 975 - 300 - 540.0);
    QCOMPARE(d.spotXmax, 975 + 300 + 540.0);
    QCOMPARE(d.spotYmin, 500 - 8.0);
    QCOMPARE(d.spotYmax, 580 + 8.0);
    QCOMPARE(d.spots.size(), std::size_t(2));
    QVERIFY(!d.spots[0].circle);

    // A source without a beam gives no spot and widens nothing.
    std::vector<SourceRecord> dark(2);
    dark[1] = {975, 540, 1, -10, 0, 0};
    const PlanDrawing z = LayOutPlan(DesignPlan(&dark, 1, 1));
    QVERIFY(z.spots.empty());
    QCOMPARE(z.rmax, 0.0);
    const Coverage c = ComputeCoverage(z.spotXmax - z.spotXmin, z.spotYmax - z.spotYmin, z.rmax, 1500, 900);
    QCOMPARE(c.litArea, 0.0);
    QCOMPARE(c.lostFraction, 0.0);
}

void TestDistribution::planOfManyCopies_data()
{
    QTest::addColumn<int>("n1");
    QTest::addColumn<int>("n2");
    QTest::addColumn<double>("kr1");
    QTest::addColumn<double>("kr2");
    QTest::addColumn<double>("kdr1"); // cm
    QTest::addColumn<double>("kdr2");
    QTest::addColumn<int>("split");
    QTest::addColumn<bool>("pivot");
    // The helper fixes the types of the columns: QTest reads a row by exact type, and a bare 1
    // streamed into a double column would be refused.
    const auto row = [](const char* name, int n1, int n2, double kr1, double kr2, double kdr1, double kdr2,
                        int split, bool pivot) {
        QTest::newRow(name) << n1 << n2 << kr1 << kr2 << kdr1 << kdr2 << split << pivot;
    };
    row("100 x 100 sources, 123456 ramps on one another", 100, 100, 123456, 1, 0, 0, 0, false);
    row("100 x 100 sources, 1000 ramps 5 cm apart", 100, 100, 1000, 1, 5, 0, 0, false);
    row("100 x 100 sources, 2 x 1000 ramps 1 mm apart across", 100, 100, 2, 1000, 30, 0.1, 0, false);
    row("100 x 100 sources, 1000 x 1000 ramps on one another", 100, 100, 1000, 1000, 0, 0, 0, false);
    row("100 x 100 sources, 1000 x 1000 ramps 2 mm apart", 100, 100, 1000, 1000, 0.2, 0.2, 0, false);
    row("10 x 10 sources, 1000 x 100 ramps on one another", 10, 10, 1000, 100, 0, 0, 0, false);
    row("10 x 10 sources, 100 x 1000 ramps, 1 mm apart across", 10, 10, 100, 1000, 0, 0.1, 0, false);
    row("10 x 10 sources, turned, 1000 x 100 ramps 1 mm apart", 10, 10, 1000, 100, 0.1, 0.1, 0, true);
    row("10 x 10 sources, ramps far beyond reason", 10, 10, 1e300, 3, 5, -7, 0, false);
    row("10 x 10 sources, turned, 7 x 5 ramps", 10, 10, 7, 5, 40, -25, 0, true);
    row("distributed along, 1000 x 100 ramps", 1, 100, 1000, 100, 2, 3, 1, false);
    row("distributed across, 100 x 1000 ramps", 100, 1, 100, 1000, 0, 0.5, 2, false);
}

void TestDistribution::planOfManyCopies()
{
    // However many ramps are typed, the plan lays out what its picture can hold, and its figures are
    // those of every copy of the ramp.
    QFETCH(int, n1);
    QFETCH(int, n2);
    QFETCH(double, kr1);
    QFETCH(double, kr2);
    QFETCH(double, kdr1);
    QFETCH(double, kdr2);
    QFETCH(int, split);
    QFETCH(bool, pivot);
    auto src = Pattern(n1, n2, 1000, 750, 10, 10);
    for (std::size_t k = 1; k < src.size(); ++k) {
        // One source in four gets colour 0 and is off, and the angles run from 20 to 109. The
        // widest lit source is thus neither the first nor the last record, so a shortcut that
        // looks only at the ends would give a wrong radius.
        src[k].Colour = static_cast<short>(k % 4);
        src[k].Angle = static_cast<short>(20 + k % 90);
    }
    PlanInputs in = DesignPlan(&src, n1, n2);
    OnPicture(in);
    in.kr1 = kr1;
    in.kr2 = kr2;
    in.kdr1 = kdr1;
    in.kdr2 = kdr2;
    in.split = split;
    in.pivot = pivot;
    // This is the limit on spots, markers and bars together, not on ramps. The full grid of 10 000
    // sources would pass it after a few copies, so larger plans have to merge or drop copies.
    in.most = 60000;
    const PlanDrawing d = LayOutPlan(in);
    const long long items = static_cast<long long>(d.spots.size() + d.markers.size() + d.bars.size());
    QVERIFY2(items <= 60000, qPrintable(QString::number(items)));
    // When every copy fits, each is laid out once, or stands for those on it.
    const auto copies = [](double kr) { return static_cast<long long>(std::min(kr, 1000.0)); };
    QSet<int> laidOut;
    for (const PlanMarker& m : d.markers)
        laidOut.insert(m.copy);
    for (const PlanBar& b : d.bars)
        laidOut.insert(b.copy);
    // The check is confined to rows of copies that spread over less than 100 cm each way, and to
    // plans below the limit. Elsewhere copies may be missing because they are off the picture or
    // because the limit was reached, and the product would not equal the typed count.
    if (items < 60000 && std::abs(kdr1) * copies(kr1) < 100 && std::abs(kdr2) * copies(kr2) < 100)
        QCOMPARE(d.copyRepeats * d.listRepeats * laidOut.size(), copies(kr1) * copies(kr2));
    // The product includes the unused slot 0. A thousand copies of 100 x 100 sources make 10 001
    // 000 steps and are checked, while 2 x 1000 copies make 20 002 000 and are not.
    if (copies(kr1) * copies(kr2) * static_cast<long long>(src.size()) > 20'000'000)
        return; // the figures of every copy, one by one, would take too long here
    const PlanDrawing every = ExtentOverEveryCopy(in);
    QCOMPARE(d.spotXmin, every.spotXmin);
    QCOMPARE(d.spotXmax, every.spotXmax);
    QCOMPARE(d.spotYmin, every.spotYmin);
    QCOMPARE(d.spotYmax, every.spotYmax);
    QCOMPARE(d.rmax, every.rmax);
}

void TestDistribution::copiesLeftOutCannotShow()
{
    // A copy of the ramp is left out only when nothing of it reaches the picture; those laid out are as
    // they were, in their order.
    auto src = Pattern(5, 4, 1000, 750, 60, 80);
    for (std::size_t k = 1; k < src.size(); ++k)
        src[k].Colour = static_cast<short>(1 + k % 3);
    PlanInputs in = DesignPlan(&src, 5, 4);
    OnPicture(in);
    in.kr1 = 40;
    in.kr2 = 31;
    in.kdr1 = 20;
    in.kdr2 = 45;
    const PlanDrawing shown = LayOutPlan(in);
    PlanInputs everywhere = in;
    // An infinite view puts nothing outside the picture, so this second plan holds all 1240 copies
    // of the 20 sources, 24 800 markers in all. It is the reference for what may be left out.
    everywhere.viewWidth = everywhere.viewHeight = std::numeric_limits<double>::infinity();
    const PlanDrawing all = LayOutPlan(everywhere);
    QCOMPARE(all.markers.size(), std::size_t(40 * 31 * 20));
    QVERIFY(shown.markers.size() < all.markers.size() / 4);
    // The extent must not shrink with the copies left out: it describes the ramps as typed, not
    // the part that shows.
    QCOMPARE(shown.spotXmin, all.spotXmin);
    QCOMPARE(shown.spotYmax, all.spotYmax);
    const QRect picture(0, 0, 400, 300);
    QSet<int> kept;
    // Kept copies are recognised by their markers. A copy is kept or dropped whole, so one that is
    // kept also brings its spots that lie off the picture.
    for (const PlanMarker& m : shown.markers)
        kept.insert(m.copy);
    std::size_t next = 0;
    // Both lists are walked together, and next moves only on spots of kept copies. This checks the
    // values and the order at once, and the comparison after the loop finds any spot that is in
    // the short list alone.
    for (const PlanSpot& s : all.spots) {
        if (kept.contains(s.copy)) {
            QVERIFY(next < shown.spots.size());
            const PlanSpot& t = shown.spots[next++];
            QCOMPARE(std::tuple(t.x1, t.y1, t.x2, t.y2, t.copy, t.source),
                     std::tuple(s.x1, s.y1, s.x2, s.y2, s.copy, s.source));
        } else {
            QVERIFY(!QRect(QPoint(s.x1, s.y1), QPoint(s.x2, s.y2)).intersects(picture));
        }
    }
    QCOMPARE(next, shown.spots.size());
    for (const PlanMarker& m : all.markers)
        if (!kept.contains(m.copy)) {
            // The mark is rebuilt in pixels from the scale of 0.2 and the half sizes of 32 and 16
            // set by OnPicture.
            const QRect mark(qRound(m.x * 0.2) - 32, qRound(m.y * 0.2) - 16, 64, 32);
            QVERIFY(!mark.intersects(picture));
        }
}

void TestDistribution::oneCopyForEveryPlace_data()
{
    QTest::addColumn<int>("split");
    QTest::addColumn<double>("kr1");
    QTest::addColumn<double>("kdr1"); // cm
    QTest::addColumn<int>("angle");
    QTest::addColumn<long long>("shareFrom");
    QTest::addColumn<bool>("shared");
    QTest::newRow("9 ramps 1 mm apart") << 0 << 9.0 << 0.1 << 45 << 100LL << true;
    QTest::newRow("25 ramps 30 cm apart, some off the picture") << 0 << 25.0 << 30.0 << 45 << 100LL << true;
    QTest::newRow("6 ramps on one another") << 0 << 6.0 << 0.0 << 45 << 100LL << true;
    QTest::newRow("one ramp") << 0 << 1.0 << 0.0 << 45 << 100LL << true;
    // The threshold is compared with the items of a single ramp. A hundred lit sources give 100
    // spots and 100 markers, so 201 is not reached, although nine copies together would pass it. A
    // threshold of 0 turns sharing off.
    QTest::newRow("fewer items than asked") << 0 << 9.0 << 0.1 << 45 << 201LL << false;
    QTest::newRow("never asked") << 0 << 9.0 << 0.1 << 45 << 0LL << false;
    QTest::newRow("distributed sources") << 1 << 9.0 << 0.1 << 45 << 1LL << false;
    // At 179° the radius is 200 x tan(89.5°), about 22.9 m. Copies 5 m and 15 m from the centre
    // therefore still light the picture, although their sources lie outside it.
    QTest::newRow("spots far beyond the picture, copies 10 m apart")
        << 0 << 1000.0 << 1000.0 << 179 << 100LL << false;
}

void TestDistribution::oneCopyForEveryPlace()
{
    // A ramp with many items is laid out once, with the place of every copy: the items
    // are those of the ramp alone, and the places the shifts of the copies laid out one by one.
    QFETCH(int, split);
    QFETCH(double, kr1);
    QFETCH(double, kdr1);
    QFETCH(int, angle);
    QFETCH(long long, shareFrom);
    QFETCH(bool, shared);
    const int n1 = split == 1 ? 1 : 10, n2 = 10;
    auto src = Pattern(n1, n2, 1000, 750, 50, 40);
    for (std::size_t k = 1; k < src.size(); ++k) {
        src[k].Colour = static_cast<short>(1 + k % 3);
        src[k].Angle = static_cast<short>(angle);
    }
    PlanInputs in = DesignPlan(&src, n1, n2);
    OnPicture(in);
    in.split = split;
    in.kr1 = kr1;
    in.kdr1 = kdr1;
    in.Y = 200;
    // The copy is taken before shareFrom is set, so it keeps the default and lays the copies out
    // one by one. Setting the threshold earlier would compare the shared plan with itself.
    PlanInputs each = in;
    in.shareFrom = shareFrom;
    const PlanDrawing once = LayOutPlan(in), every = LayOutPlan(each);
    QCOMPARE(once.shared, shared);
    QVERIFY(!every.shared);
    QCOMPARE(once.places.size(), every.places.size());
    QCOMPARE(once.copyRepeats * once.listRepeats, every.copyRepeats * every.listRepeats);
    for (std::size_t c = 0; c < once.places.size(); ++c) {
        QCOMPARE(once.places[c].copy, every.places[c].copy);
        // Copies are numbered from 0 in the plan and from 1 in RampShift. There is a single ramp
        // across, so the copy's number is also its place along the length.
        QCOMPARE(once.places[c].u, RampShift(once.places[c].copy + 1, kr1, kdr1));
        QCOMPARE(once.places[c].v, every.places[c].v);
    }
    QCOMPARE(std::tuple(once.spotXmin, once.spotXmax, once.spotYmin, once.spotYmax, once.rmax),
             std::tuple(every.spotXmin, every.spotXmax, every.spotYmin, every.spotYmax, every.rmax));
    if (!shared) {
        QCOMPARE(once.spots.size(), every.spots.size());
        QCOMPARE(once.markers.size(), every.markers.size());
        return;
    }
    // The ramp's own items, at its own place, as one ramp alone lays them out.
    PlanInputs alone = each;
    alone.kr1 = 1;
    const PlanDrawing own = LayOutPlan(alone);
    QCOMPARE(once.spots.size(), own.spots.size());
    for (std::size_t k = 0; k < own.spots.size(); ++k)
        QCOMPARE(std::tuple(once.spots[k].x1, once.spots[k].y1, once.spots[k].x2, once.spots[k].y2,
                            once.spots[k].colour, once.spots[k].source),
                 std::tuple(own.spots[k].x1, own.spots[k].y1, own.spots[k].x2, own.spots[k].y2,
                            own.spots[k].colour, own.spots[k].source));
    QCOMPARE(once.markers.size(), own.markers.size());
    for (std::size_t k = 0; k < own.markers.size(); ++k)
        QCOMPARE(
            std::tuple(once.markers[k].x, once.markers[k].y, once.markers[k].colour, once.markers[k].angle),
            std::tuple(own.markers[k].x, own.markers[k].y, own.markers[k].colour, own.markers[k].angle));
}

void TestDistribution::hitsAndExtentOfEveryCopy_data()
{
    QTest::addColumn<double>("kr1");
    QTest::addColumn<double>("kr2");
    QTest::addColumn<double>("kdr1"); // cm
    QTest::addColumn<double>("kdr2");
    QTest::addColumn<bool>("pivot");
    QTest::newRow("one ramp") << 1.0 << 1.0 << 0.0 << 0.0 << false;
    // A negative spacing lays the copies in the opposite direction. The extent has to be the same
    // as with the positive one, so the code can't assume that the first copy has the lowest shift.
    QTest::newRow("7 x 5 ramps, one way back") << 7.0 << 5.0 << 40.0 << -25.0 << false;
    QTest::newRow("turned, 30 x 20 ramps") << 30.0 << 20.0 << 3.0 << 7.5 << true;
    QTest::newRow("ramps on one another") << 400.0 << 300.0 << 0.0 << 0.0 << false;
    QTest::newRow("a count beyond reason") << 1e300 << 2.0 << 5.0 << 50.0 << false;
    QTest::newRow("no ramp") << 0.0 << 3.0 << 5.0 << 5.0 << false;
}

void TestDistribution::hitsAndExtentOfEveryCopy()
{
    // The sources a click reaches in any copy of the ramp, and the extent of the lit sources over every
    // copy, are those found copy by copy.
    QFETCH(double, kr1);
    QFETCH(double, kr2);
    QFETCH(double, kdr1);
    QFETCH(double, kdr2);
    QFETCH(bool, pivot);
    auto src = Pattern(8, 6, 1000, 750, 40, 55);
    for (std::size_t k = 1; k < src.size(); ++k) {
        src[k].Colour = static_cast<short>(k % 4);
        // The product is taken before the remainder, so the angles go from 10 to at most 129 and
        // wrap round: source 18 gives 126, hence 6, and an angle of 16.
        src[k].Angle = static_cast<short>(10 + 7 * k % 120);
    }
    PlanInputs in = DesignPlan(&src, 8, 6);
    OnPicture(in);
    in.L = 1500;
    in.W = 900;
    in.kr1 = kr1;
    in.kr2 = kr2;
    in.kdr1 = kdr1;
    in.kdr2 = kdr2;
    in.pivot = pivot;
    const PlanDrawing every = ExtentOverEveryCopy(in);
    // The tank's length and width go in as centimetres here, 150 and 90, against 1500 and 900 in
    // the plan. The picture is given by its whole size, twice the centre.
    const LitExtent e =
        ExtentOfLitSources(src, 8, 6, kr1, kr2, kdr1, kdr2, pivot, 2 * in.cx, 2 * in.cy, 150, 90, in.Y);
    QCOMPARE(e.xmin, every.spotXmin);
    QCOMPARE(e.xmax, every.spotXmax);
    QCOMPARE(e.ymin, every.spotYmin);
    QCOMPARE(e.ymax, every.spotYmax);
    QCOMPARE(e.rmax, every.rmax);

    ClickTest t;
    // The half sizes are half the spacing, 40 and 55 mm, so neighbouring cells meet without
    // overlapping. The test is strict: with one ramp, x = 1000 is exactly 20 mm from the sources
    // at 980 and 1020, and neither is hit.
    t.halfX = 20;
    t.halfY = 27.5;
    const int copies1 = static_cast<int>(std::min(kr1, 1000.0)),
              copies2 = static_cast<int>(std::min(kr2, 1000.0));
    for (const QPointF& at : {QPointF(1000, 750), QPointF(870, 612), QPointF(1401, 990), QPointF(20, 20)}) {
        // Unlit sources count as well, since a click has to be able to light them. Turning plays
        // no part in the hit test, and the turned row is judged by unturned positions.
        QSet<int> want;
        for (int r1 = 1; r1 <= copies1; ++r1)
            for (int r2 = 1; r2 <= copies2; ++r2)
                for (int k = 1; k < static_cast<int>(src.size()); ++k)
                    if (std::abs(at.x() - (src[k].X + RampShift(r1, kr1, kdr1))) < t.halfX &&
                        std::abs(at.y() - (src[k].Y + RampShift(r2, kr2, kdr2))) < t.halfY)
                        want.insert(k);
        const std::vector<int> hits = SourcesHit(src, 8, 6, kr1, kr2, kdr1, kdr2, at.x(), at.y(), t);
        QCOMPARE(QSet<int>(hits.begin(), hits.end()), want);
        // A set hides repeats, so the length is compared too: a source reached through several
        // copies must be listed once, or one click would step it several times.
        QCOMPARE(hits.size(), std::size_t(want.size()));
    }
}

void TestDistribution::drawingRefusals_data()
{
    QTest::addColumn<QList<double>>("v"); // KL1, KL2, KH, KV, KS, KE, KI
    QTest::addColumn<QString>("message");
    const QString small = "La longueur ou la largeur ne peut pas être inférieure à 10";
    const QString big = "La longueur ou la largeur ne peut pas être supérieure à 1000";
    const QString index = "L'indice de réfraction du verre est compris entre 1.38 et 1.89";
    // Lengths are in centimetres and both bounds are allowed. When one side is too small and the
    // other too large, the lower bound is reported, as the row "small first" shows. The water may
    // reach the height less the glass and the base, 65 - 1 - 2 = 62.
    QTest::newRow("10 and 1000 pass") << QList<double>{10, 1000, 65, 1, 2, 60, 1.5} << QString();
    QTest::newRow("9.9") << QList<double>{9.9, 90, 65, 1, 2, 60, 1.5} << small;
    QTest::newRow("1001") << QList<double>{150, 1001, 65, 1, 2, 60, 1.5} << big;
    QTest::newRow("empty width") << QList<double>{150, 0, 65, 1, 2, 60, 1.5} << small;
    QTest::newRow("small first") << QList<double>{5, 1001, 65, 1, 2, 60, 1.5} << small;
    QTest::newRow("water 62 passes") << QList<double>{150, 90, 65, 1, 2, 62, 1.5} << QString();
    QTest::newRow("water 63") << QList<double>{150, 90, 65, 1, 2, 63, 1.5}
                              << "Le niveau d'eau ne peut pas être supérieur à la hauteur interne de "
                                 "l'dudidure : hauteur d'eau max = 62cm.";
    QTest::newRow("index 1.38") << QList<double>{150, 90, 65, 1, 2, 60, 1.38} << QString();
    QTest::newRow("index 1.89") << QList<double>{150, 90, 65, 1, 2, 60, 1.89} << QString();
    QTest::newRow("index 1.37") << QList<double>{150, 90, 65, 1, 2, 60, 1.37} << index;
    QTest::newRow("index 1.9") << QList<double>{150, 90, 65, 1, 2, 60, 1.9} << index;
}

void TestDistribution::drawingRefusals()
{
    QFETCH(QList<double>, v);
    QTEST(DrawingRefusal(v[0], v[1], v[2], v[3], v[4], v[5], v[6]), "message");
}

void TestDistribution::walkOrders_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("n1");
    QTest::addColumn<int>("n2");
    QTest::addColumn<QList<int>>("order");
    // Along the length, a row is taken from its ends towards the middle before the next row
    // begins. Across, the same is done for each column, with sources numbered row by row: in the
    // grid of 3 x 4 the first column is 1, 4, 7, 10 and is walked as 1, 10, 4, 7.
    QTest::newRow("five in a row") << 1 << 5 << 1 << QList<int>{1, 5, 2, 4, 3};
    QTest::newRow("four in a row") << 1 << 4 << 1 << QList<int>{1, 4, 2, 3};
    QTest::newRow("two rows of three") << 1 << 3 << 2 << QList<int>{1, 3, 2, 4, 6, 5};
    QTest::newRow("across, four rows") << 2 << 3 << 4 << QList<int>{1, 10, 4, 7, 2, 11, 5, 8, 3, 12, 6, 9};
    QTest::newRow("across, one row") << 2 << 5 << 1 << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("single") << 1 << 1 << 1 << QList<int>{1};
    QTest::newRow("empty") << 1 << 0 << 1 << QList<int>{};
}

void TestDistribution::walkOrders()
{
    QFETCH(int, section);
    QFETCH(int, n1);
    QFETCH(int, n2);
    const std::vector<int> got = WalkOrder(section, n1, n2);
    QTEST(QList<int>(got.begin(), got.end()), "order");
}

void TestDistribution::tankSection()
{
    SectionInputs in;
    in.scaleWidth = 2000;
    in.scaleHeight = 1200;
    in.H = 650;
    in.Y = 200;
    in.L = 1500;
    in.E = 600;
    in.V = 10;
    in.S = 20;
    SectionFrame f = FrameOfSection(in);
    // The drawing is centred in the picture's height: (1200 - 830) / 2 leaves 185 above and below.
    // The bottom is then at 1015, the rim at 365 and the water surface at 385.
    QCOMPARE(f.M, 830.0);
    QCOMPARE(f.bot, 1200 - (1200 - 830) / 2.0);
    QCOMPARE(f.y0 - in.Y, (1200 - 830) / 2.0); // the sources are the top of the drawing
    QCOMPARE(f.top, f.bot - 650);
    const auto axes = RampAxes(3, 30);
    // Ramp spacing is in centimetres and the axes are offsets from the centre in millimetres.
    QCOMPARE(QList<double>(axes.begin(), axes.end()), (QList<double>{-300, 0, 300}));
    QVERIFY(RampAxes(1, 30).size() == 1 && RampAxes(0, 30).empty());
    // Struts only along the length, spread about the centre in the belts' band.
    const auto with = TankSectionBoxes(in, f, 1, 0, 2, 5, 40);
    const auto without = TankSectionBoxes(in, f, 2, 0, 2, 5, 40);
    QCOMPARE(with.size(), without.size() + 2);
    QCOMPARE((with[6].x1 + with[6].x2) / 2, 1000 - 225.0);
    QCOMPARE(with[6].y1, f.top + 10);
}

void TestDistribution::overflowInSection_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("pos");
    QTest::addColumn<double>("s1");
    QTest::addColumn<double>("s2");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("x2");
    QTest::addColumn<bool>("fromSurface");
    // Tank centred at 1000, 1500 mm long, glass 10 mm.
    QTest::newRow("right inside") << 1 << 3 << 20.0 << 10.0 << true << 1550.0 << 1750.0 << true;
    QTest::newRow("left outside") << 1 << 1 << -15.0 << 10.0 << true << 110.0 << 260.0 << false;
    QTest::newRow("centre") << 1 << 2 << 20.0 << 10.0 << true << 900.0 << 1100.0 << true;
    QTest::newRow("width section") << 2 << 3 << 20.0 << 10.0 << true << 650.0 << 750.0 << true;
    QTest::newRow("no position") << 1 << 0 << 20.0 << 10.0 << false << 0.0 << 0.0 << false;
    QTest::newRow("zero size") << 1 << 1 << 20.0 << 0.0 << false << 0.0 << 0.0 << false;
}

void TestDistribution::overflowInSection()
{
    QFETCH(int, index);
    QFETCH(int, pos);
    QFETCH(double, s1);
    QFETCH(double, s2);
    QFETCH(bool, fromSurface);
    const double L = index == 1 ? 1500 : 900;
    const OverflowSection o =
        OverflowOfSection(index, pos, 1000, 300, index == 1 ? L : 700, 650, s1, s2, 600, 10, 20);
    QTEST(o.drawn, "drawn");
    if (!o.drawn)
        return;
    QTEST(o.x1, "x1");
    QTEST(o.x2, "x2");
    QCOMPARE(o.y2, 300 + 630.0);
    // An inside overflow starts at the water surface, at 300. An outside one has the tank's full
    // height of 650 above the same foot at 930, so it starts at 280, above the surface.
    QCOMPARE(o.y1, fromSurface ? 300.0 : 300 + 630.0 - 650);
}

void TestDistribution::clickHitsAndCycles()
{
    const auto src = Pattern(10, 1, 975, 540, 135, 0);
    ClickTest t;
    // Half the spacing of 135 makes the limit fall between neighbours. A click 67 mm left of the
    // third source, at 571, is still 69 mm from the second one and reaches only the third. At 68
    // mm before the first source nothing is hit.
    t.halfX = 67.5;
    t.anyY = true; // one row: spacing 0 across
    const auto near = SourcesHit(src, 10, 1, 1, 1, 0, 0, src[3].X - 67, 540, t);
    QCOMPARE(QList<int>(near.begin(), near.end()), QList<int>{3});
    const auto far = SourcesHit(src, 10, 1, 1, 1, 0, 0, src[1].X - 68, 540, t);
    QVERIFY(far.empty());
    // Two ramps across share the pattern: the click steps the source once, not once per copy.
    const auto shared = SourcesHit(src, 10, 1, 1, 2, 0, 30, src[5].X, 100, t);
    QCOMPARE(QList<int>(shared.begin(), shared.end()), QList<int>{5});
    // A distributed direction: any x hits.
    ClickTest spread = t;
    spread.anyX = true;
    QCOMPARE(SourcesHit(src, 10, 1, 1, 1, 0, 0, 5, 5, spread).size(), std::size_t(10));

    // A click moves to the next of the three angles and returns from the last to the first. An
    // angle that is none of them, such as 30, starts again at the first.
    QCOMPARE(NextAngle(45, 45, 60, 90), short(60));
    QCOMPARE(NextAngle(60, 45, 60, 90), short(90));
    QCOMPARE(NextAngle(90, 45, 60, 90), short(45));
    QCOMPARE(NextAngle(30, 45, 60, 90), short(45));
    QCOMPARE(NextAngle(60, 60, 60, 90), short(60));
}

void TestDistribution::automaticGrid()
{
    // Design tank, 12 sources at 20 cm and 45°.
    GridFit g = FitGrid(12, 150, 90, 1, 20, 45);
    // The margin is the spot's radius plus the glass: 20 x tan(22.5°) = 8.284, and 1 more. It is
    // taken off at both ends, leaving 131.43 cm along, and five sources then have four gaps of
    // 32.9 cm.
    QVERIFY(std::abs(g.margin - 9.284) < 1e-3);
    QCOMPARE(g.kn1, 5.0);
    QCOMPARE(g.kn2, 3.0);
    QCOMPARE(GridSpacing(g.usableLength, 5), 32.9);
    QCOMPARE(GridSpacing(g.usableWidth, 3), 35.7);
    QCOMPARE(FittedHeight(150, 90, 5, 3, 45), 36.0);
    g = FitGrid(12, 150, 90, 1, 36, 45);
    // The grid need not hold the number asked for: 12 sources give 5 x 3 at 20 cm and 5 x 2 at 36
    // cm. Raising them widens the margin to about 15.9, which leaves 118.2 cm along and 58.2
    // across.
    QCOMPARE(g.kn1, 5.0);
    QCOMPARE(g.kn2, 2.0);
    QCOMPARE(GridSpacing(g.usableLength, 5), 29.5);
    QCOMPARE(GridSpacing(g.usableWidth, 2), 58.2);
    // 4 sources: 3 x 1 first.
    g = FitGrid(4, 150, 90, 1, 20, 45);
    QCOMPARE(g.kn1, 3.0);
    QCOMPARE(g.kn2, 1.0);
    QCOMPARE(GridSpacing(150 - 2 * g.margin, 4), 43.8);
    // A small tank: 9 x 2, spacings under the spot radius.
    g = FitGrid(16, 60, 40, 0.5, 30, 60);
    QCOMPARE(g.kn1, 9.0);
    QCOMPARE(g.kn2, 2.0);
    QCOMPARE(GridSpacing(g.usableLength, 9), 3.0);
    QCOMPARE(GridSpacing(g.usableWidth, 2), 4.4);
    const QList<int> row1 = {AutoColour(1, 1), AutoColour(2, 1), AutoColour(3, 1), AutoColour(4, 1),
                             AutoColour(5, 1)};
    QCOMPARE(row1, (QList<int>{1, 2, 1, 3, 1}));
    QCOMPARE(AutoColour(1, 2), 2);
}

void TestDistribution::heightAndAngleForTheTankArea()
{
    // The radius solves 2 x 1000 x r + pi x r² = 1 350 000, the area of a 1500 x 900 mm tank lit
    // by sources spanning 1000 mm: about 410.4. The spot radius grows in proportion to height, so
    // 20 cm becomes 20 x 410.41 / 82.84 = 99.1.
    const auto r = RadiusForArea(1000, 0, 1350000);
    QVERIFY(r);
    QVERIFY(std::abs(*r - 410.41) < 0.01);
    const double rmax = SpotRadius(200, 45);
    QCOMPARE(FormatLike(20 * *r / rmax, 99), QStringLiteral(" 99.1"));
    // The same radius is reached from a fixed height by opening the beam: twice the arctangent of
    // 410.41 / 200 is 128.0°.
    const auto a = OptimalAngle(1000, 0, 1350000, 200);
    QVERIFY(a);
    QCOMPARE(FormatLike(*a, 99), QStringLiteral(" 128.0"));
    // Lit sources already wider than the tank, or belts wider than half of it: no answer.
    QVERIFY(!RadiusForArea(2000, 1000, 1350000));
    QVERIFY(!OptimalAngle(2000, 1000, 1350000, 200));
    QVERIFY(!OptimalAngle(0, 0, -5e6, 200));

    std::vector<SourceRecord> src(3);
    // The unlit source is placed farther out and has a wider beam, so counting it would move both
    // the right end and the radius. The lit one at 400 gives 100 and 700 through the two shifts of
    // 300.
    src[1] = {400, 540, 1, 45, 0, 0};
    src[2] = {1400, 540, 0, 90, 0, 0};
    const LitExtent e = ExtentOfLitSources(src, 2, 1, 2, 1, 60, 0, false, 1950, 1080, 150, 90, 200);
    QCOMPARE(e.xmin, 100.0);
    QCOMPARE(e.xmax, 700.0);
    QCOMPARE(e.rmax, SpotRadius(200, 45));
}

void TestDistribution::rampSpacing_data()
{
    QTest::addColumn<QList<double>>("v"); // usable along, across, count along, across, spacing across, F, G
    QTest::addColumn<double>("spacing");
    QTest::addColumn<bool>("write");
    // The write flag says whether the spacing may be used: 0 for a single ramp and -1 for ramps
    // that don't fit both go with false. In the plain division, 150 cm shared by two ramps gives
    // 75.
    QTest::newRow("equal free lengths") << QList<double>{100, 90, 2, 1, 0, 10, 40} << 40.0 << true;
    QTest::newRow("plain division") << QList<double>{150, 90, 2, 1, 0, 10, 60} << 75.0 << true;
    QTest::newRow("one ramp") << QList<double>{150, 90, 1, 1, 0, 10, 60} << 0.0 << false;
    QTest::newRow("too long") << QList<double>{100, 90, 3, 1, 0, 60, 40} << -1.0 << false;
    QTest::newRow("too wide") << QList<double>{100, 30, 2, 1, 0, 10, 40} << -1.0 << false;
}

void TestDistribution::rampSpacing()
{
    QFETCH(QList<double>, v);
    const RampFit f = FitRamps(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    QTEST(f.spacing, "spacing");
    QTEST(f.write, "write");
}

PELVARION_TEST_MAIN(TestDistribution)
#include "test_distribution.moc"
