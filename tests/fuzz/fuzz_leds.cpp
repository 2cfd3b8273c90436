// The LED catalogue: one entry per line plus the empty one, whatever the lines hold.

#include "CatalogueInput.h"
#include "FuzzSupport.h"

#include "lighting/led/ledcatalogue.h"

#include <cmath>

// Reads a catalogue from any bytes, then checks its count, its entries and what at() gives outside
// them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = CatalogueBytes(data, size);
    const Led::LedCatalogue catalogue = Led::ReadLedCatalogueBytes(bytes);
    Require(catalogue.LedCount >= 0 && catalogue.LedCount <= Led::kMaxLedLines, "the count is bounded");
    // With the count at least 0, this also guarantees the entry 0 looked at next.
    Require(int(catalogue.entries.size()) == catalogue.LedCount + 1, "entries number the lines plus one");
    Require(catalogue.entries[0].Name.isEmpty(), "entry 0 is the empty record");
    for (const Led::LedRecord& r : catalogue.entries) {
        for (double v : {r.Efficacy, r.RadiantEfficiency, r.VoltageFactor, r.MaxCurrent, r.Spare, r.Red,
                         r.Green, r.Blue})
            Require(std::isfinite(v), "an LED holds finite figures", r.Name);
        // The wavelength is worked out from the name alone, so any name must give a finite result.
        Require(std::isfinite(Led::PeakWavelength(r.Name)), "a peak wavelength is finite", r.Name);
    }
    // Tries the first index past each end: with 3 LEDs the entries are 0 to 3, and -1 and 4 are
    // asked for.
    Require(catalogue.at(-1).Name.isEmpty() && catalogue.at(catalogue.LedCount + 1).Name.isEmpty(),
            "outside the entries is the empty record");
    return 0;
}
