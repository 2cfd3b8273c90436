/*
 * Builds the table of named hues and finds the entry for a hue in degrees. Both rest on the same
 * step of 7.5 degrees: the table's index is the hue's rank round the circle, which is the number
 * HueEntry returns. The names, the computed colours and the rounding must therefore change
 * together.
 */
#include "huenames.h"

#include "shell/core/Numeric.h"

namespace Photo {

HueNameTable BuildHueNameTable()
{
    // The order carries the meaning: name k belongs to the hue 7.5·k degrees, so an inserted or
    // moved name shifts those after it.
    static const char* const kNames[49] = {
        "Rouge",
        "Rouge écarlate",
        "Rouge vermillon",
        "Tangelo",
        "Orange",
        "Jaune orangé",
        "Ambre",
        "Or",
        "Jaune",
        "Vert pomme",
        "Vert citron",
        "Vert bourgeon",
        "Vert chartreuse",
        "Vert pistache",
        "Vert arlequin",
        "Vert sève",
        "Vert",
        "Vert émeraude",
        "Vert de malachite",
        "Vert d'eau",
        "Vert printemps",
        "Aigue-marine",
        "Turquoise",
        "Opale",
        "Cyan",
        "Bleu arctique",
        "Bleu azuré",
        "Bleu bleuet",
        "Bleu azur",
        "Bleu de cobalt",
        "Bleu saphir",
        "Bleu Phthalo",
        "Bleu",
        "Bleu persan",
        "Indigo",
        "Bleu violet",
        "Violet",
        "Pourpre",
        "Mûre",
        "Héliotrope",
        "Magenta",
        "Orchidée pourpre",
        "Fuchsia",
        "Rouge cerise",
        "Rose",
        "Framboise",
        "Rouge cramoisi",
        "Rouge amarante",
        "Rouge",
    };
    // Six arcs of eight steps: one channel full, one off, the third stepping through nine levels.
    static const int kLevels[9] = {0, 31, 63, 95, 127, 159, 191, 223, 255};
    HueNameTable table;
    for (int k = 0; k <= 48; ++k) {
        // Entry 48 would fall in a seventh arc; it is taken as the last step of the sixth, where
        // blue has dropped to 0 and pure red is left.
        const int arc = k == 48 ? 5 : k / 8;
        const int step = k == 48 ? 8 : k % 8;
        const int rising = kLevels[step], falling = kLevels[8 - step];
        int r = 0, g = 0, b = 0;
        switch (arc) {
        case 0: r = 255, g = rising; break;
        case 1: g = 255, r = falling; break;
        case 2: g = 255, b = rising; break;
        case 3: b = 255, g = falling; break;
        case 4: b = 255, r = rising; break;
        default: r = 255, b = falling; break;
        }
        // Entry 4 is arc 0, step 4: red 255 and green 127 give 255 + 256·127 = 32767, named
        // "Orange".
        table[k] = {r + 256 * g + 65536 * b, QString::fromUtf8(kNames[k])};
    }
    return table;
}

int HueEntry(double degrees)
{
    // Adding half a step rounds to the nearest entry: 26.25 degrees gives 30 / 7.5 = 4, while 26
    // stays at 3. From 356.25 on, the result is 48, red again.
    const double k = Int((degrees + 3.75) / 7.5);
    // A hue outside 0..360 (never given by the colour conversions) still names a colour.
    return static_cast<int>(k < 0 ? 0 : k > 48 ? 48 : k);
}

} // namespace Photo
