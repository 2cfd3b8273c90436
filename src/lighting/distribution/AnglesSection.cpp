// The two tank sections of the light-distribution window: the cut tank with its dimensions, and the
// layers that "Dessiner" lays over it.

#include "Angles.h"

#include "sectionwalk.h"
#include "tanksection.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/drawing/Annotations.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

using namespace Distribution;

namespace {
double V(const QLineEdit* box)
{
    return Val(box->text());
}
const QColor LightBlue = QColor::fromRgb(DimensionColour);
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
    WaterMm = static_cast<float>(in.E);
    GlassMm = static_cast<float>(in.V);
    SandMm = static_cast<float>(in.S);
    PixelScaleX = g.PixelsPerUnitX();
    PixelScaleY = g.PixelsPerUnitY();
    const SectionFrame f = FrameOfSection(in);
    const double cx = f.cx, y0 = f.y0, L = in.L, E = in.E, Y = in.Y, SW = in.scaleWidth, a = f.a;
    const double rampCount = V(KR[index]), D = V(KDr[index]) * 10;
    const double outer = (rampCount - 1) * D / 2;

    g.Line(cx - L / 2, y0, cx + L / 2, y0, QColor::fromRgb(SurfaceColour));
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
    for (std::size_t k = 0; k + 1 < axes.size(); ++k) {
        const double xa = cx + axes[k], xb = xa + D;
        const QString text = Format3Sig(V(KDr[index])) + QStringLiteral(" cm");
        const double th = g.TextHeight(text);
        g.FillBox(xa, 0, xb, a / 2 + th, Qt::black);
        g.Print(xa + D / 2 - g.TextWidth(text) / 2, 0, text, LightBlue);
        g.Line(xa, th, xb, th, LightBlue, Qt::DotLine);
        g.Line(xa, th, xa + a, th - a / 2, LightBlue);
        g.Line(xa, th, xa + a, th + a / 2, LightBlue);
        g.Line(xb, th, xb - a, th - a / 2, LightBlue);
        g.Line(xb, th, xb - a, th + a / 2, LightBlue);
    }
    for (const SectionBox& b :
         TankSectionBoxes(in, f, index, V(KBelt[index]), V(StrutN), V(StrutW), V(StrutD)))
        g.FillBox(b.x1, b.y1, b.x2, b.y2, QColor::fromRgb(b.colour));
    g.Refresh();
}

void Angles::DrawOverflow(int index, double centreX, double waterY)
{
    AnglesPicture& g = *Graph[index];
    const OverflowSection o =
        OverflowOfSection(index, std::max(0, SurvPos->currentIndex()), centreX, waterY, V(KL[index]) * 10,
                          V(KH) * 10, V(KSurv[1]), V(KSurv[2]), WaterMm, GlassMm, SandMm);
    if (!o.drawn)
        return;
    g.FillBox(o.x1, o.y1, o.x2, o.y2, QColor(0, 255, 0));
    g.FillBox(o.x1 + GlassMm, o.y1, o.x2 - GlassMm, o.y2 - GlassMm, QColor::fromRgb(OverflowInside));
}

void Angles::Dessiner(const QString& layer)
{
    if (LitCount < 1)
        return;
    emit LayerStarted(layer);
    const bool beams = layer == QLatin1String("Faisceaux");
    int idx = 0;
    try {
        if (beams)
            SetBusy(true);
        // One stop request ends the whole layer: it is cleared here, once, not per ramp.
        StopRequested = false;
        const double H = V(KY) * 10;
        long long counter = 0;
        bool outside = false;
        for (int i = 1; i <= 2 && !StopRequested; ++i) {
            const int j = 3 - i;
            AnglesPicture& g = *Graph[i];
            PixelScaleX = g.PixelsPerUnitX();
            PixelScaleY = g.PixelsPerUnitY();
            const double cx = g.ScaleWidth / 2;
            const double M = Max(V(KH) * 10, H + WaterMm + GlassMm + SandMm);
            const double y0 = g.ScaleHeight - (g.ScaleHeight - M) / 2 - WaterMm - GlassMm - SandMm;
            const double L = V(KL[i]) * 10;
            if (beams) {
                g.BackColor = QColor(32, 32, 32);
                g.Cls();
                g.FillBox(cx - L / 2 + GlassMm + 4, y0, cx + L / 2 - GlassMm + 4, y0 + WaterMm,
                          QColor(68, 32, 60));
                DrawOverflow(i, cx, y0);
            }
            const std::vector<int> order = WalkOrder(i, std::max(0, n[1]), std::max(0, n[2]));
            const int across = static_cast<int>(std::min(V(KR[j]), 1000.0));
            const int along = static_cast<int>(std::min(V(KR[i]), 1000.0));
            for (int m2 = 1; m2 <= across && !StopRequested; ++m2)
                for (int m = 1; m <= along && !StopRequested; ++m) {
                    const double off = RampShift(m, V(KR[i]), V(KDr[i]));
                    for (int k : order) {
                        LetEventsRun();
                        if (StopRequested)
                            break;
                        idx = k;
                        const SourceRecord& s = Src[k];
                        if (s.Colour == 0)
                            continue;
                        if (beams && ProgressBar[1]->width() < ProgressBar[0]->width())
                            ProgressStep(++counter, LitCount, true);
                        const bool aligned =
                            (n[j] == 1 && Pivot->isChecked()) || (n[i] == 1 && !Pivot->isChecked());
                        double xs = off;
                        if (!aligned) {
                            const bool byY = (i == 1) == Pivot->isChecked();
                            xs = byY ? off + (s.Y - Graph[0]->ScaleHeight / 2 - 2)
                                     : off + (s.X - Graph[0]->ScaleWidth / 2 - 2);
                        }
                        if (std::abs(xs) >= L / 2) {
                            outside = true;
                            break;
                        }
                    }
                    if (outside) {
                        MsgBoxLogged(QStringLiteral("Au moins une source se trouve hors du bac !"),
                                     vbExclamation, Caption());
                        StopRequested = true;
                    }
                }
            if (beams && !StopRequested)
                DrawTankSection(i);
        }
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
                    e.number, e.description);
    }
}
