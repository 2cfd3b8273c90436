// The "power/light" text handed from the catalogue and the dimmer window to the light distribution:
// any text reads to a power and a light (100 each without "/"), the section labels made with it show
// figures only, and a text the dimmer window writes reads back to its whole parts.

#include "FuzzSupport.h"

#include "lighting/distribution/rampPower.h"
#include "lighting/distribution/sectionlabels.h"
#include "shell/core/Numeric.h"
#include "shell/core/TextCodec.h"

#include <cmath>

using namespace Distribution;

namespace {

bool ShowsFigures(const QString& label)
{
    const QString lower = label.toLower();
    return !lower.contains(QStringLiteral("nan")) && !lower.contains(QStringLiteral("inf"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    LabelInputs labels;
    labels.kr1 = in.Double();
    labels.kr2 = in.Double();
    labels.litAreaShown = in.Double();
    labels.litArea = in.Double();
    labels.tankArea = in.Double();
    labels.lostFraction = in.Double();
    labels.waterCm = in.Double();
    labels.lumFlux = FromAnsi(in.Piece(20));
    labels.lumPpf = FromAnsi(in.Piece(20));
    const double power = in.Double();
    const double light = in.Double();
    labels.powerLight = FromAnsi(in.Rest());

    const PowerLight read = ParsePowerLight(labels.powerLight);
    Require(read.hasSlash == labels.powerLight.contains(u'/'), "the slash is seen", labels.powerLight);
    Require(read.hasSlash || (read.power == 100 && read.light == 100), "without a slash, 100 and 100",
            labels.powerLight);

    const SectionLabelTexts t = SectionLabels(labels);
    for (const QString& label : {t.surface, t.litArea, t.bottom, t.middle, t.lost})
        Require(ShowsFigures(label), "a label shows figures", label);
    Require(!t.known || !t.surface.isEmpty(), "known labels are shown", labels.powerLight);

    if (std::isfinite(power) && std::isfinite(light) && std::fabs(power) < 1e6 && std::fabs(light) < 1e6) {
        const QString written = PowerLightText(power, light);
        const PowerLight back = ParsePowerLight(written);
        Require(back.hasSlash && back.power == Int(power) && back.light == Int(light),
                "a written power/light reads back", written);
    }
    return 0;
}
