/*
 * Computes the shapes of a tank section before any drawing. FrameOfSection fixes the water line,
 * rim and foot of the tank, and TankSectionBoxes builds the sand, glass and braces on that frame.
 * Lengths named in cm are multiplied by 10 to join the rest in mm.
 */
#include "tanksection.h"

#include "shell/core/Numeric.h"

#include <cmath>

namespace Distribution {

SectionFrame FrameOfSection(const SectionInputs& in)
{
    SectionFrame f;
    f.cx = in.scaleWidth / 2;
    f.M = Max(in.H, in.Y + in.E + in.V + in.S);
    // Centres the taller of the tank and the stack up to the sources. With scaleHeight 1000, M 600
    // and E + V + S 450, the foot is at 800 and the water at 350.
    f.y0 = in.scaleHeight - (in.scaleHeight - f.M) / 2 - in.E - in.V - in.S;
    f.bot = f.y0 + in.E + in.S + in.V;
    f.top = f.bot - in.H;
    f.a = 0.02 * in.scaleHeight;
    return f;
}

std::vector<double> RampAxes(double count, double spacingCm)
{
    std::vector<double> out;
    const double D = spacingCm * 10;
    // Past 1000 the list stops, yet the axes stay centred on the full count. Three ramps 20 cm
    // apart give −200, 0 and 200.
    for (int k = 1; k <= count && k <= 1000; ++k)
        out.push_back((k - 1 - (count - 1) / 2) * D);
    return out;
}

std::vector<SectionBox> TankSectionBoxes(const SectionInputs& in, const SectionFrame& f, int index,
                                         double beltCm, double strutN, double strutWCm, double strutDCm)
{
    const double cx = f.cx, L = in.L, V = in.V, y0 = f.y0, E = in.E, S = in.S;
    std::vector<SectionBox> out;
    out.push_back({cx - L / 2, y0 + E, cx + L / 2, y0 + E + S, SandColour});
    const QRgb glass = qRgb(0, 255, 0), belt = qRgb(0, 200, 0);
    out.push_back({cx - L / 2, f.top, cx - L / 2 + V, f.bot, glass});
    // Right-hand boxes run from the outer edge inward, so their first x is the larger one.
    out.push_back({cx + L / 2, f.top, cx + L / 2 - V, f.bot, glass});
    out.push_back({cx - L / 2, y0 + E + S, cx + L / 2, f.bot, glass});
    const double b = beltCm * 10;
    out.push_back({cx - L / 2 + V, f.top + V, cx - L / 2 + V + b, f.top + 2 * V, belt});
    out.push_back({cx + L / 2 - V, f.top + V, cx + L / 2 - V - b, f.top + 2 * V, belt});
    if (index == 1 && strutN > 0) {
        const double m = strutN, w = strutWCm * 10, d = strutDCm * 10;
        for (int j = 1; j <= m && j <= 10000; ++j) {
            // Struts are centred as a group: two of width 50 with 300 between them stand at cx −
            // 175 and cx + 175.
            const double xj = cx + (j - 1) * (d + w) - (m - 1) * (d + w) / 2;
            out.push_back({xj - w / 2, f.top + V, xj + w / 2, f.top + 2 * V, belt});
        }
    }
    return out;
}

OverflowSection OverflowOfSection(int index, int survPos, double centreX, double waterY, double L, double H,
                                  double surv1Cm, double surv2Cm, double E, double V, double S)
{
    OverflowSection o;
    const double S1 = surv1Cm * 10, S2 = surv2Cm * 10, X = centreX;
    if (survPos == 0 || S1 == 0 || S2 == 0)
        return o;
    double width = 0;
    if (index == 2) {
        width = std::abs(S2);
        // A negative size puts the box outside, ending at the wall's inner face. With X 500, L
        // 1000, V 10 and S2 −100, it spans −90 to 10.
        o.x1 = S2 < 0 ? X - L / 2 + V + S2 : X - L / 2;
    } else if (survPos == 1) {
        width = std::abs(S1);
        o.x1 = S1 < 0 ? X - L / 2 + V + S1 : X - L / 2;
    } else if (survPos == 3) {
        width = std::abs(S1);
        o.x1 = S1 < 0 ? X + L / 2 - V : X + L / 2 - S1;
    } else {
        width = std::abs(S1);
        o.x1 = X - std::abs(S1) / 2;
    }
    o.x2 = o.x1 + width;
    // An inside box rises to the water line; if either size is negative, it rises to the tank's
    // rim.
    o.y1 = S1 > 0 && S2 > 0 ? waterY : waterY + E + V + S - H;
    o.y2 = waterY + E + V + S;
    o.drawn = true;
    return o;
}

} // namespace Distribution
