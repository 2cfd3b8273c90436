/*
 * Computes picture sizes first, then positions, then one scale that fits the drawn tank into all
 * three pictures. Each size is rounded to pixels before the next is derived from it, so the
 * statement order affects the result.
 */
#include "graphlayout.h"

#include "shell/core/Numeric.h"

#include <algorithm>
#include <cmath>

namespace Distribution {

namespace {
constexpr int Gap = 50;

// A size given to a picture comes back in whole pixels.
int ReadBack(double twips)
{
    // Written as a negation so that NaN also gives 0.
    if (!(twips > 0))
        return 0;
    // For example, 100 twips is 6.67 pixels, rounded to 7, giving 105. The cap keeps the
    // conversion within int.
    return static_cast<int>(std::nearbyint(std::min(twips, 1.0e8) / 15)) * 15;
}
} // namespace

std::optional<GraphLayout> LayOutGraphs(const GraphInputs& in)
{
    if (in.lengthMm < 1 || in.widthMm < 1)
        return std::nullopt;
    GraphLayout out;
    const double H = 10 * Max(in.kh, in.ke + in.ky + in.kv + in.ks);
    double L = in.lengthMm, W = in.widthMm;
    const double o1 = 10 * in.ksurv1, o2 = 10 * in.ksurv2;
    // Negative offsets enlarge the drawing: -5 cm across adds 50 mm to W. L grows only when the
    // width does too.
    if (in.survPos != 0 && o2 < 0) {
        W = in.widthMm - o2;
        if (in.survPos != 2 && o1 < 0)
            L = in.lengthMm - o1;
    }
    out.drawnLength = L;
    out.drawnWidth = W;
    out.drawnHeight = H;
    const double SW = in.windowWidth, SH = in.windowHeight;
    GraphPlace* g = out.graph;
    g[0].height = ReadBack(Max(in.frameHeight, W * (SH - Gap) / (H + W)));
    g[1].height = ReadBack(Max(0.0, SH - g[0].height - Gap));
    g[2].height = ReadBack(Max(0.0, SH - g[0].height - Gap));
    g[2].width = ReadBack(Max(in.frameWidth, W * (SW - Gap) / (L + W)));
    g[1].width = ReadBack(Max(0.0, SW - g[2].width - Gap));
    g[0].width = ReadBack(Max(0.0, SW - g[2].width - Gap));
    g[0].top = 0;
    g[0].left = g[2].width + Gap;
    g[1].top = g[0].top + g[0].height + Gap;
    g[1].left = g[0].left;
    g[2].left = 0;
    g[2].top = g[1].top;
    // The tightest picture decides; a zero H is kept out by the huge value. Dividing by 1.2 leaves
    // a margin around the drawing.
    const double k = Min({g[2].width / W, H > 0 ? g[2].height / H : 1e300, g[1].width / L, g[0].height / W});
    const double s = Max(0.01, k / 1.2);
    out.twipsPerMm = s;
    for (GraphPlace& p : out.graph) {
        p.scaleWidth = p.width / s;
        p.scaleHeight = p.height / s;
    }
    return out;
}

} // namespace Distribution
