// The luminaire catalogue and the luminaire models: damaged lines are skipped (never thrown out of
// the reader), and every record kept holds finite figures.

#include "CatalogueInput.h"
#include "FuzzSupport.h"

#include "lighting/catalogue/LuminaireRecords.h"
#include "lighting/distribution/tanksize.h"
#include "shell/core/Numeric.h"
#include "shell/core/TextCodec.h"

#include <cmath>

// Runs each input through two passes that share nothing but the input. The first turns it into
// catalogue bytes, reads luminaire records from them and builds a model path from each record's
// template and lens angles. The second hands the raw input to two model readers, one taking
// decoded text and the other the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = CatalogueBytes(data, size);
    const RampsFile file = ReadRampsBytes(bytes, QStringLiteral("Ramps.key"));
    Require(file.found, "bytes are a file found");
    Require(int(file.records.size()) + int(file.skipped.size()) <= file.lineCount,
            "one record or one skipped line per line at most");
    for (const LuminaireRecord& r : file.records) {
        Require(std::isfinite(r.UnitPower) && std::isfinite(r.Cct) && std::isfinite(r.NativeFlux) &&
                    std::isfinite(r.NativePpf),
                "a kept luminaire holds finite figures", r.Name);
        // The length is kept as text, so it is parsed here; ValOrNaN gives NaN for an overflow,
        // which isfinite then rejects.
        Require(std::isfinite(ValOrNaN(r.LengthCm)), "a kept luminaire's length reads", r.LengthCm);
        Require(!r.Name.contains(QChar(0xD8)), "the obsolete mark is taken out of the name", r.Name);
        const QString model = ModelFilePath(QStringLiteral("/data/Templates"), r.Template, r.LensAngles);
        // An empty path is accepted. The prefix test alone would let /data/Templates/../x through,
        // hence the separate search for /../ inside the path.
        Require(model.isEmpty() || (model.startsWith(QStringLiteral("/data/Templates/")) &&
                                    !model.contains(QStringLiteral("/../")) && !model.contains(QChar(0))),
                "a model path stays in the templates folder", model);
    }
    // The same bytes as a model file (the downloaded light-distribution models), as the catalogue
    // and the tank-dimension tool read it.
    const QByteArray model(reinterpret_cast<const char*>(data), qsizetype(size));
    const TankSize::RampModel ramp = TankSize::ParseRampModel(FromAnsi(model));
    Require(ramp.DrawnCount() <= int(ramp.Sources.size()), "a model draws the sources it has");
    Require(std::isfinite(ramp.SourceSpanX()) && std::isfinite(ramp.SourceSpanY()),
            "a model's span is finite");
    const ModelExtent extent = ModelExtentFromBytes(model);
    // Figures are examined only when read is set; otherwise the reason must be filled in.
    if (extent.read)
        Require(std::isfinite(extent.extentX) && std::isfinite(extent.extentY) &&
                    std::isfinite(extent.beamAngle),
                "a model read gives finite figures");
    else
        Require(!extent.problem.isEmpty(), "an unread model says why");
    return 0;
}
