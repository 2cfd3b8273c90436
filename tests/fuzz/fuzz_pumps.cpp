// The return-pump catalogue: damaged lines are skipped, kept pumps hold figures the selection can
// work with.

#include "CatalogueInput.h"
#include "FuzzSupport.h"

#include "construction/pumpcatalogue.h"

#include <cmath>

// Turns the fuzz input into catalogue bytes, has the pump reader parse them, then checks the table
// against the line count and each pump on its own and against the first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = CatalogueBytes(data, size);
    const Pumps::PumpCatalogue catalogue = Pumps::ReadPumpCatalogueBytes(bytes, QStringLiteral("Pumps.key"));
    Require(catalogue.found, "bytes are a file found");
    const Pumps::PumpTable& table = catalogue.table;
    // Fewer is accepted: 5 lines giving 3 pumps and 1 skipped line pass.
    Require(table.PumpCount() + int(catalogue.skipped.size()) <= int(CatalogueLines(bytes).size()),
            "one pump or one skipped line per line at most");
    // Pumps are numbered from 1, so an empty table runs no check and table[1] below exists
    // whenever the body runs.
    for (int d = 1; d <= table.PumpCount(); ++d) {
        const Pumps::PumpEntry& p = table[d];
        Require(std::isfinite(p.ShutOffHead) && std::isfinite(p.CoefA) && std::isfinite(p.CoefB),
                "a kept pump holds finite figures", p.Brand + p.Model);
        Require(p.Power > 0, "a kept pump draws power", p.Brand + p.Model);
        Require(p.Brand.size() == table[1].Brand.size() && p.Model.size() == table[1].Model.size(),
                "brands and models are widened alike", p.Brand + p.Model);
    }
    return 0;
}
