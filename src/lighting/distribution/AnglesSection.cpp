// The two tank sections of the light-distribution window: the cut tank with its dimensions, and the
// layers that "Dessiner" lays over it.

#include "Angles.h"

#include "sectionbeams.h"
#include "sectionlabels.h"
#include "sectionwalk.h"
#include "tanksection.h"

#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/drawing/Annotations.h"
#include "shell/drawing/Translucent.h"
#include "shell/formulas/Colour.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

using namespace Distribution;

namespace {
// Lengths stand in the boxes in centimetres, while the pictures are drawn in millimetres. That is
// why callers multiply lengths by 10 (45 in KE becomes 450), but leave counts such as KR as they
// are.
double V(const QLineEdit* box)
{
    return BoxNumber(box);
}
const QColor LightBlue = QColor::fromRgb(DimensionColour);

// `font`, or the largest smaller one down to 6 points, in which `text` is narrower than `room`
// pixels; below 6 points a figure is no longer read, and the smallest is kept.
QFont FittingFont(const QFont& font, double room, const QString& text)
{
    // The test is strict, so a text exactly as wide as `room` is already set smaller.
    if (QFontMetricsF(font).horizontalAdvance(text) < room)
        return font;
    QFont smaller = font;
    // From 8.25 points the sizes tried are 7.75, 7.25, 6.75 and 6.25; the next, 5.75, ends the
    // loop and 6.25 is returned even if the text is still too wide. A font sized in pixels reports
    // -1 here, so the loop is skipped and it comes back unchanged.
    for (double size = font.pointSizeF() - 0.5; size >= 6; size -= 0.5) {
        smaller.setPointSizeF(size);
        if (QFontMetricsF(smaller).horizontalAdvance(text) < room)
            break;
    }
    return smaller;
}
} // namespace

void Angles::DrawLabel(int index, const QString& text, double x, double y)
{
    QFont font = Graph[index]->font();
    font.setPointSizeF(8.25);
    Annotations::DrawUpwardLabel(*Graph[index], text, x, y, LightBlue, font);
}

void Angles::DrawDimensionLine(int index, double y1, double y2)
{
    Annotations::DrawDimensionLine(*Graph[index], y1, y2, LightBlue);
}

// Draws the tank outline, levels and dimensions of one section from the current box values.
// Dessiner calls it at the end of the beam layer, so the walls and dimensions lie over the beams.
void Angles::DrawTankSection(int index)
{
    AnglesPicture& g = *Graph[index];
    SectionInputs in;
    in.scaleWidth = g.ScaleWidth;
    in.scaleHeight = g.ScaleHeight;
    in.H = V(KH) * 10;
    in.Y = V(KY) * 10;
    in.L = V(KL[index]) * 10;
    in.E = V(KE) * 10;
    in.V = V(KV) * 10;
    in.S = V(KS) * 10;
    // Dessiner, DrawOverflow and DrawSectionLabels take these thicknesses from the members and not
    // from `in`, so they must be set before a layer is drawn.
    WaterMm = static_cast<float>(in.E);
    GlassMm = static_cast<float>(in.V);
    SandMm = static_cast<float>(in.S);
    PixelScaleX = g.PixelsPerUnitX();
    PixelScaleY = g.PixelsPerUnitY();
    const SectionFrame f = FrameOfSection(in);
    const double cx = f.cx, y0 = f.y0, L = in.L, E = in.E, Y = in.Y, SW = in.scaleWidth, a = f.a;
    const double rampCount = V(KR[index]), D = V(KDr[index]) * 10;
    // Half the span between the first and last ramp: 3 ramps 20 cm apart give (3 - 1) * 200 / 2 =
    // 200 mm either side of the centre. The dotted levels stop there.
    const double outer = (rampCount - 1) * D / 2;

    g.Line(cx - L / 2, y0, cx + L / 2, y0, QColor::fromRgb(SurfaceColour));
    // Section 1 carries its dotted levels to the left edge, section 2 to the right edge. Only
    // section 2 has the arrows and figures, which hold for both. y grows downwards, so y0 + E is
    // the foot of the water and y0 - Y lies above its surface.
    if (index == 1) {
        g.Line(0, y0, cx - L / 2, y0, LightBlue, Qt::DotLine);
        g.Line(0, y0 + E, cx - outer, y0 + E, LightBlue, Qt::DotLine);
        g.Line(0, y0 - Y, cx - outer, y0 - Y, LightBlue, Qt::DotLine);
    } else {
        g.Line(SW, y0, cx + L / 2, y0, LightBlue, Qt::DotLine);
        g.Line(SW, y0 + E, cx + L / 2, y0 + E, LightBlue, Qt::DotLine);
        g.Line(SW, y0 - Y, cx + outer, y0 - Y, LightBlue, Qt::DotLine);
        DrawDimensionLine(2, y0, y0 + E);
        DrawDimensionLine(2, y0, y0 - Y);
        DrawLabel(2, Format3Sig(E / 10) + QStringLiteral(" cm"), SW - 2 * a, y0 + E / 2);
        DrawLabel(2, Format3Sig(Y / 10) + QStringLiteral(" cm"), SW - 2 * a, y0 - Y / 2);
    }
    const std::vector<double> axes = RampAxes(rampCount, V(KDr[index]));
    const QString text = Format3Sig(V(KDr[index])) + QStringLiteral(" cm");
    // Measured before the font is reduced, so the dimension lines keep their height however small
    // the figure becomes.
    const double th = g.TextHeight(text);
    // Each distance stands within its gap between two ramp axes: in a narrow gap it is set smaller,
    // and where even that cannot fit only the distances clear of the last one shown are written.
    const QFont regular = g.font();
    // D is in picture units and FittingFont compares pixels, hence the factor. The reduced font
    // stays set on the picture until the figures are printed, and is put back afterwards.
    if (axes.size() > 1)
        g.setFont(FittingFont(regular, g.PixelsPerUnitX() * D, text));
    const double perUnit = g.PixelsPerUnitX();
    // One flag per gap, so one fewer than the axes. With no axis or a single one there is no gap,
    // and the guard also keeps the unsigned size from wrapping below zero. The loops write k + 1 <
    // size for the same reason.
    const std::vector<bool> shown =
        axes.size() > 1 ? ShownGapFigures(static_cast<int>(axes.size()) - 1, perUnit * D, perUnit * g.TextWidth(text),
                                          perUnit * g.TextWidth(QStringLiteral(" ")))
                        : std::vector<bool>();
    // The grounds first: a gap's ground must not cover the end of its neighbour's figure.
    for (std::size_t k = 0; k + 1 < axes.size(); ++k)
        g.FillBox(cx + axes[k], 0, cx + axes[k] + D, a / 2 + th, Qt::black);
    for (std::size_t k = 0; k + 1 < axes.size(); ++k) {
        const double xa = cx + axes[k], xb = xa + D;
        if (shown[k])
            g.Print(xa + D / 2 - g.TextWidth(text) / 2, 0, text, LightBlue);
        // The dotted line spans the gap, and the four short strokes form an arrowhead at each end,
        // `a` long and opening to a / 2 above and below the line.
        g.Line(xa, th, xb, th, LightBlue, Qt::DotLine);
        g.Line(xa, th, xa + a, th - a / 2, LightBlue);
        g.Line(xa, th, xa + a, th + a / 2, LightBlue);
        g.Line(xb, th, xb - a, th - a / 2, LightBlue);
        g.Line(xb, th, xb - a, th + a / 2, LightBlue);
    }
    g.setFont(regular);
    // Painted last, so these boxes cover whatever dotted lines and figures they overlap.
    for (const SectionBox& b :
         TankSectionBoxes(in, f, index, V(KBelt[index]), V(StrutN), V(StrutW), V(StrutD)))
        g.FillBox(b.x1, b.y1, b.x2, b.y2, QColor::fromRgb(b.colour));
    g.Refresh();
}

// Draws the overflow box of one section, if OverflowOfSection finds one there. It relies on the
// thicknesses kept by DrawTankSection.
void Angles::DrawOverflow(int index, double centreX, double waterY)
{
    AnglesPicture& g = *Graph[index];
    // A combo box with nothing selected gives index -1, which is taken as the first position.
    const OverflowSection o =
        OverflowOfSection(index, std::max(0, SurvPos->currentIndex()), centreX, waterY, V(KL[index]) * 10,
                          V(KH) * 10, V(KSurv[1]), V(KSurv[2]), WaterMm, GlassMm, SandMm);
    if (!o.drawn)
        return;
    g.FillBox(o.x1, o.y1, o.x2, o.y2, QColor(0, 255, 0));
    // The inner box is inset by the glass at the left, right and bottom but not at the top, so the
    // green left standing forms three walls. With 10 mm glass, a box from 0 to 100 is filled
    // inside from 10 to 90.
    g.FillBox(o.x1 + GlassMm, o.y1, o.x2 - GlassMm, o.y2 - GlassMm, QColor::fromRgb(OverflowInside));
}

// Blends one flat polygon of a source's colour into the picture. `r` is the overlap found by
// Dessiner, and y1 only chooses the strength: 64 when it is zero, as for the lit surface,
// otherwise 128.
void Angles::Polygone(int index, const QPolygon& polygon, int y1, double r, int colour)
{
    RunReported(this, QStringLiteral("Polygone dans Angles"), [&] {
        // Checked before the table is indexed. Colour 0 is accepted here but refused by GradientV;
        // Dessiner skips such sources before either is called.
        if (colour < 0 || colour > 3)
            RaiseError(9, QStringLiteral("Subscript out of range"));
        const QColor fill(SourceColours[colour][1], SourceColours[colour][2], SourceColours[colour][3]);
        Translucent::BlendFlat(Graph[index]->Image, polygon, fill,
                               Translucent::BeamAlpha(r, y1 == 0 ? 64 : 128));
        Graph[index]->Refresh();
    });
}

void Angles::GradientV(int index, const QPolygon& polygon, double r, int colour)
{
    RunReported(this, QStringLiteral("GradientV dans Angles"), [&] {
        if (colour < 1 || colour > 3)
            RaiseError(9, QStringLiteral("Subscript out of range"));
        // Only the 256 rows from row 256 down of the spot picture are used, over a width of 512,
        // and the polygon clips what is blended.
        Translucent::BlendPictureInPolygon(Graph[index]->Image, polygon, Translucent::SpotPicture(colour),
                                           QRect(0, 256, 512, 256), Translucent::BeamAlpha(r, 255));
        Graph[index]->Refresh();
    });
}

namespace {

// Text colour readable on what the picture shows at (x, y).
QColor ContrastAt(const PictureBox& g, double x, double y)
{
    // A point outside the picture gives an invalid colour, and the background then stands in for
    // it.
    QColor under = g.PixelAt(QPoint(g.PixelX(x), g.PixelY(y)));
    if (!under.isValid())
        under = g.BackColor;
    // Red goes in the lowest byte, the reverse of the order QColor::fromRgb reads: pure red is 255
    // and pure blue 16711680. ColourToRgb therefore has to convert the result back.
    const int value = under.red() + 256 * under.green() + 65536 * under.blue();
    return QColor::fromRgb(ColourToRgb(ContrastTextColour(value)));
}

} // namespace

// Draws one named layer in both sections, walking every ramp and source. Only "Faisceaux" clears
// the pictures first; the others are laid over what is already there. With no lit source it
// returns before the signal is sent, leaving the pictures untouched.
void Angles::Dessiner(const QString& layer)
{
    if (LitCount < 1)
        return;
    emit LayerStarted(layer);
    const bool beams = layer == QLatin1String("Faisceaux");
    // QLatin1String would read the accented letter's UTF-8 bytes as two characters and the
    // comparison would fail, so this name needs QStringLiteral.
    const bool limits = layer == QStringLiteral("Réfraction");
    const bool contours = layer == QLatin1String("Contours");
    const bool markers = layer == QLatin1String("Sources");
    int idx = 0;
    try {
        if (beams)
            SetBusy(true);
        // One stop request ends the whole layer: it is cleared here, once, not per ramp.
        StopRequested = false;
        // H here is the height of the lights above the water, from KY. In DrawTankSection the
        // field H holds KH, the height of the tank, which here goes to sg.tankH.
        const double H = V(KY) * 10;
        long long counter = 0;
        std::vector<int> colours(Src.size(), 0);
        for (std::size_t k = 0; k < Src.size(); ++k)
            colours[k] = Src[k].Colour;
        for (int i = 1; i <= 2 && !StopRequested; ++i) {
            // The other section: 1 gives 2 and 2 gives 1. Its ramp count tells how many ramps
            // stand one behind the other in this view.
            const int j = 3 - i;
            AnglesPicture& g = *Graph[i];
            PixelScaleX = g.PixelsPerUnitX();
            PixelScaleY = g.PixelsPerUnitY();
            SectionGeometry sg;
            sg.cx = g.ScaleWidth / 2;
            // The taller of the tank and of everything from the lights to the base, centred in the
            // picture. With KH 600, H 200, water 500, glass 10, sand 40 and a picture 1000 high, M
            // is 750 and y0 is 1000 - 125 - 550 = 325. The lights then stand at 125, the same
            // margin as below the base.
            const double M = Max(V(KH) * 10, H + WaterMm + GlassMm + SandMm);
            sg.y0 = g.ScaleHeight - (g.ScaleHeight - M) / 2 - WaterMm - GlassMm - SandMm;
            sg.scaleWidth = g.ScaleWidth;
            sg.scaleHeight = g.ScaleHeight;
            sg.L = V(KL[i]) * 10;
            sg.E = WaterMm;
            sg.V = GlassMm;
            sg.S = SandMm;
            sg.tankH = V(KH) * 10;
            sg.H = H;
            sg.nG = V(KI);
            sg.psx = PixelScaleX;
            sg.psy = PixelScaleY;
            const double cx = sg.cx, y0 = sg.y0, L = sg.L;

            OverlapInputs ov;
            ov.section = i;
            ov.n1 = std::max(0, n[1]);
            ov.n2 = std::max(0, n[2]);
            ov.rampsAcross = V(KR[j]);
            ov.litCount = static_cast<double>(LitCount);
            ov.meanAngle = static_cast<double>(MeanAngle);
            ov.H = H;
            ov.E = WaterMm;
            ov.spacing = V(KDs[i]) * 10;
            ov.extent = V(KW[i]);
            // Worked out once per section, before any beam is drawn, since every blend in the
            // section takes its strength from it.
            Overlap = static_cast<float>(SectionOverlap(ov, colours));

            if (beams) {
                // Set before Cls, which clears to this colour. ContrastAt also falls back on it.
                g.BackColor = QColor(32, 32, 32);
                g.Cls();
                g.FillBox(cx - L / 2 + GlassMm + 4, y0, cx + L / 2 - GlassMm + 4, y0 + WaterMm,
                          QColor(68, 32, 60));
                DrawOverflow(i, cx, y0);
            }
            const std::vector<int> order = WalkOrder(i, std::max(0, n[1]), std::max(0, n[2]));
            // The cap must come before the cast, since converting a double beyond the range of int
            // is undefined. A count below 1 leaves the loop without a pass.
            const int across = static_cast<int>(std::min(V(KR[j]), 1000.0));
            const int along = static_cast<int>(std::min(V(KR[i]), 1000.0));
            const bool spreadHere = Split == i;
            const double luminaire = V(KW[i]) * 10;
            bool outside = false;
            // m2 does not enter the positions: each pass draws the same beams again at the same
            // place, so that ramps behind one another add up through the blending.
            for (int m2 = 1; m2 <= across && !StopRequested; ++m2)
                for (int m = 1; m <= along && !StopRequested; ++m) {
                    const double off = RampShift(m, V(KR[i]), V(KDr[i]));
                    for (int k : order) {
                        // Lets a stop request arrive while the layer is being drawn; the flag is
                        // tested straight afterwards so that no further source is started.
                        LetEventsRun();
                        if (StopRequested)
                            break;
                        // Remembered for the error report, which names the source being handled.
                        idx = k;
                        const SourceRecord& s = Src[k];
                        if (s.Colour == 0)
                            continue;
                        if (s.Colour < 0 || s.Colour > 3)
                            RaiseError(9, QStringLiteral("Subscript out of range"));
                        if (beams && ProgressBar[1]->width() < ProgressBar[0]->width())
                            ProgressStep(++counter, LitCount, true);
                        // A source without a beam has no edges to follow.
                        const double a = Split != 0 ? V(KA[i]) : s.Angle;
                        // Written as a negation so that an angle that is not a number is skipped
                        // as well as zero and negative ones.
                        if (!(a > 0))
                            continue;
                        const EdgeSources es =
                            EdgeSourcesOf(i, Pivot->isChecked(), n[1], n[2], spreadHere, off, luminaire, s.X,
                                          s.Y, Graph[0]->ScaleWidth / 2, Graph[0]->ScaleHeight / 2);
                        const double xsLeft = es.left, xsRight = es.right;
                        // A source exactly at the wall counts as outside: in a tank 600 wide, 299
                        // passes and 300 does not. The break leaves only the source loop; the
                        // message follows after it.
                        if (std::abs(xsLeft) >= L / 2 || std::abs(xsRight) >= L / 2) {
                            outside = true;
                            break;
                        }
                        const SourceBeam b = BeamOfSource(sg, xsLeft, xsRight, a, spreadHere);
                        const QColor colour(SourceColours[s.Colour][1], SourceColours[s.Colour][2],
                                            SourceColours[s.Colour][3]);
                        if (beams) {
                            for (const QPolygon& t : b.triangles)
                                Polygone(i, t, b.sourceYPixels, Overlap, s.Colour);
                            GradientV(i, b.beam, Overlap, s.Colour);
                            if (b.surface)
                                Polygone(i, *b.surface, 0, Overlap, s.Colour);
                        } else if (limits) {
                            const QColor red(255, 0, 0);
                            for (const EdgeRay& e : b.edges) {
                                const LimitRay& r = e.limit;
                                auto P = [&](double x, double h) { return QPointF(cx + x, y0 - h); };
                                // An xE of zero means the ray has no early end, and the whole path
                                // of seven points is drawn as six segments. Otherwise a single
                                // segment runs from the source to (xE, hE).
                                if (r.xE == 0) {
                                    const QPointF pts[7] = {P(e.xs, H),    P(r.xL, 0),    P(r.x1, r.h1),
                                                            P(r.x2, r.h2), P(r.x3, r.h3), P(r.x4, r.h4),
                                                            P(r.x5, r.h5)};
                                    for (int q = 0; q + 1 < 7; ++q)
                                        g.Line(pts[q].x(), pts[q].y(), pts[q + 1].x(), pts[q + 1].y(), red);
                                } else {
                                    g.Line(cx + e.xs, y0 - H, cx + r.xE, y0 - r.hE, red);
                                }
                            }
                        } else if (contours) {
                            const QColor yellow(255, 255, 0);
                            for (const EdgeRay& e : b.edges) {
                                // The line rises from the point on the surface to the top of the
                                // picture, a height of y0, and so shifts sideways by y0 *
                                // tan(thetaA): at 45 degrees and y0 = 325, by 325.
                                if (e.entersWater)
                                    g.MergeLine(cx + e.xS, y0, cx + e.xS + y0 * std::tan(e.thetaA), 0,
                                                QColor(5, 5, 5));
                                if (e.hasTriangle)
                                    g.Line(e.p0.x(), e.p0.y(), e.p2.x(), e.p2.y(), yellow, Qt::DotLine);
                            }
                            for (std::size_t q = 0; q + 1 < b.outline.size(); ++q)
                                g.Line(b.outline[q].x(), b.outline[q].y(), b.outline[q + 1].x(),
                                       b.outline[q + 1].y(), yellow);
                            if (b.surface) {
                                const QPolygon& t = *b.surface;
                                for (int q = 0; q < 4; ++q)
                                    g.Line(t[q].x() / PixelScaleX, t[q].y() / PixelScaleX,
                                           t[(q + 1) % 4].x() / PixelScaleX, t[(q + 1) % 4].y() / PixelScaleX,
                                           Qt::white, Qt::DotLine);
                            }
                        } else if (markers) {
                            const int R = colour.red(), G = colour.green(), B = colour.blue();
                            // Gives the complementary colour for the marker's rim: (200, 100, 50)
                            // has top 250 and yields (50, 150, 200). `top` is never below the
                            // largest channel, so no difference is negative.
                            const int top = std::min(255, Max({R, G, B}) + Min({R, G, B}));
                            const QColor fore(top - R, top - G, top - B);
                            if (spreadHere) {
                                const double half = 2.5 * g.HeightTwips() / g.ScaleHeight;
                                g.FillBox(cx + off - luminaire / 2, y0 - H - half, cx + off + luminaire / 2,
                                          y0 - H + half, Qt::white);
                            } else {
                                // Dividing by the pixels per unit keeps the radius at 5 pixels
                                // whatever the scale of the section.
                                g.Circle(cx + xsLeft, y0 - H, 5 / PixelScaleX, fore, colour);
                            }
                        }
                    }
                    if (outside) {
                        MsgBoxLogged(QStringLiteral("Au moins une source se trouve hors du bac !"),
                                     vbExclamation, Caption());
                        // Ends all the loops, so the message appears once however many sources lie
                        // outside, and leads to both pictures being cleared below.
                        StopRequested = true;
                    }
                }
            if (StopRequested)
                break;
            if (beams)
                DrawTankSection(i);
            // The labels choose their colours from the pixels beneath them, so they come after the
            // section's markers.
            if (markers)
                DrawSectionLabels(i, cx, y0);
            g.Refresh();
        }
        // A stopped layer is not left half drawn: both sections are cleared, including the layers
        // drawn before this one.
        if (StopRequested) {
            Graph[1]->Cls();
            Graph[2]->Cls();
        }
        if (beams)
            SetBusy(false);
    } catch (const RunError& e) {
        // The window is closed by the reporter; it must not stay busy meanwhile.
        if (busy_)
            SetBusy(false);
        ReportError(this,
                    QStringLiteral("Dessiner dans Angles - n(1) =") + Str(n[1]) + QStringLiteral("; n(2) =") +
                        Str(n[2]) + QStringLiteral("; srcnr =") + Str(idx),
                    e.number, e.description, e.line);
    }
}

// Writes the light figures over the water of one section. Each text's colour is taken from the
// picture as it stands, so the beams must already be drawn.
void Angles::DrawSectionLabels(int index, double cx, double y0)
{
    AnglesPicture& g = *Graph[index];
    LabelInputs in;
    in.lumFlux = G_LumFlux;
    in.lumPpf = G_LumPPF;
    in.powerLight = G_PowerLight;
    in.kr1 = V(KR[1]);
    in.kr2 = V(KR[2]);
    in.litAreaShown = BoxNumber(Secl);
    in.litArea = LitArea;
    in.tankArea = TankArea;
    in.lostFraction = LostFraction;
    in.waterCm = V(KE);
    const SectionLabelTexts t = SectionLabels(in);
    const double E = WaterMm;
    // A figure wider than the tank's cut is set smaller, so that it stays over the water it
    // describes as far as it can, and always within the picture.
    const double tankPx = std::min(g.width() - 2.0, g.PixelsPerUnitX() * V(KL[index]) * 10);
    auto centred = [&](const QString& text, double topY, const QColor& colour) {
        const QFont regular = g.font();
        // The fitted font must be set before the width is measured, or the text would be centred
        // by its regular size. It is put back so that the next text is fitted afresh.
        g.setFont(FittingFont(regular, tankPx, text));
        g.Print(cx - g.TextWidth(text) / 2, topY, text, colour);
        g.setFont(regular);
    };
    if (!t.known) {
        const QString text = QStringLiteral("Eclairement et PAR inconnus");
        const double th = g.TextHeight(text);
        centred(text, y0 + E / 2 - th, ContrastAt(g, cx, y0 + E / 2));
    } else {
        const double th = g.TextHeight(t.surface);
        // Sampled before anything is printed, so the colour answers to the water and not to a
        // figure. The lit area, written just above the surface, shares it.
        const QColor surface = ContrastAt(g, cx, y0 + th / 2);
        centred(t.surface, y0, surface);
        if (!t.litArea.isEmpty())
            centred(t.litArea, y0 - th, surface);
        centred(t.bottom, y0 + E - th, ContrastAt(g, cx, y0 + E - th / 2));
        centred(t.middle, y0 + E / 2 - th, ContrastAt(g, cx, y0 + E / 2));
    }
    if (!t.lost.isEmpty()) {
        // Bold is set on the picture first, so that `centred` fits and measures the bold text. It
        // restores only the bold font, hence the second restore here.
        QFont regular = g.font(), bold = regular;
        bold.setBold(true);
        g.setFont(bold);
        centred(t.lost, g.ScaleHeight - g.TextHeight(t.lost), Qt::white);
        g.setFont(regular);
    }
}
