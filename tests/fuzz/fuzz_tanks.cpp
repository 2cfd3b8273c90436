// The commercial-tank catalogue: never throws, and every tank kept holds finite figures.

#include "CatalogueInput.h"
#include "FuzzSupport.h"

#include "lighting/distribution/tankcatalogue.h"

#include <cmath>

// Turns the input into catalogue bytes, reads the tank table from them, then checks each record's
// dimensions and the list position worked out from it; an empty table passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = CatalogueBytes(data, size);
    const Distribution::TankTable table = Distribution::ReadTankTable(bytes);
    Require(int(table.records.size()) <= table.lineCount, "one tank per line at most");
    for (const Distribution::TankRecord& t : table.records) {
        Require(std::isfinite(t.length) && std::isfinite(t.width) && std::isfinite(t.glass),
                "a tank holds finite figures", t.name);
        const int position = Distribution::OverflowListPosition(t);
        // Positions 0 to 3 and the separate value -2 pass; -1, Qt's usual index for no selection,
        // does not.
        Require(position == -2 || (position >= 0 && position <= 3), "an overflow choice is a list position",
                t.name);
    }
    return 0;
}
