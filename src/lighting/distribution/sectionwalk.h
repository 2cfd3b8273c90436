#pragma once

// The order in which a section draws the sources of one ramp: each row from its two ends inward,
// alternating sides, the middle source last (on top). Section 1 walks the rows along the length;
// section 2 walks, for each position along the length, the sources across the width.

#include <vector>

namespace Distribution {

// Source indexes (k = i + n1·(j − 1)) in drawing order, every row of the section after the other.
std::vector<int> WalkOrder(int section, int n1, int n2);

} // namespace Distribution
