#pragma once

// Where the three pictures of the light-distribution window go and their one common scale: the plan
// at the top right, the section along the length below it, the section across the width at the left
// under the input frame. Sizes in twips (15 per pixel), heights and lengths in mm.

#include <optional>

namespace Distribution {

struct GraphInputs {
    int lengthMm = 0, widthMm = 0;                 // tank inside length and width
    double kh = 0, ke = 0, ky = 0, kv = 0, ks = 0; // cm: tank, water, sources above water, glass, sand
    int survPos = 0;                               // 0 none, 1 left, 2 centre, 3 right
    double ksurv1 = 0, ksurv2 = 0;                 // cm, negative outside the tank
    int frameWidth = 0, frameHeight = 0;           // twips
    int windowWidth = 0, windowHeight = 0;         // inside size of the window, twips
};

struct GraphPlace {
    int left = 0, top = 0, width = 0, height = 0; // twips
    double scaleWidth = 0, scaleHeight = 0;       // mm
};

struct GraphLayout {
    GraphPlace graph[3]; // 0 plan, 1 along the length, 2 across the width
    double twipsPerMm = 0;
    double drawnLength = 0, drawnWidth = 0, drawnHeight = 0; // L', W', H in mm
};

// Nothing when the length or the width is below 1 mm. Each size is read back at whole pixels before a
// later step uses it, as a picture box does.
std::optional<GraphLayout> LayOutGraphs(const GraphInputs& in);

} // namespace Distribution
