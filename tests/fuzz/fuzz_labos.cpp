// The laboratory catalogue: the element table always has its rows, with finite norms.

#include "CatalogueInput.h"
#include "FuzzSupport.h"

#include "records/lab/elementtable.h"

#include <cmath>

// Checks the laboratory table built from any bytes, then each row's norm, category and printed
// norm.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = CatalogueBytes(data, size);
    const Lab::ElementTable table = Lab::ElementTableFromBytes(bytes);
    Require(table.found, "bytes are a file found");
    Require(table.n() >= 0 && table.n() <= Lab::ElementCount, "the element count is bounded");
    // Runs to Lab::ElementCount whatever table.n() says, so rows the bytes never filled must hold
    // finite norms too.
    for (int r = 0; r <= Lab::ElementCount; ++r) {
        Require(std::isfinite(table.row(r).norm), "a norm is finite", table.row(r).symbol);
        Require(std::abs(table.row(r).category) <= 32767, "a category is a 16-bit number",
                table.row(r).symbol);
        // The text is checked apart from the figure, since formatting is a separate step.
        const QString norm = Lab::NormText(table.row(r).norm);
        Require(!norm.contains(QStringLiteral("nan"), Qt::CaseInsensitive), "a norm shows a number", norm);
    }
    return 0;
}
