/*
 * Lists the source indexes of a section in drawing order by mirroring each index about the middle
 * of its row, then stepping inward.
 */
#include "sectionwalk.h"

namespace Distribution {

std::vector<int> WalkOrder(int section, int n1, int n2)
{
    std::vector<int> out;
    if (n1 < 1 || n2 < 1)
        return out;
    const int rows = section == 1 ? n2 : n1;
    const int total = n1 * n2;
    // Mean of the row's first and last index. Section 1 with n1 4 has mid 2.5 and goes 1, 4, 2, 3;
    // section 2 with a 3 × 3 grid has mid 4 and goes 1, 7, 4.
    double mid = section == 1 ? n1 / 2.0 + 0.5 : 1 + (n2 - 1) * n1 / 2.0;
    int idx = 1, row = 0;
    // Every source is visited once; the bound only guards against a grid the rules do not expect.
    for (int guard = 0; row < rows && idx <= total && guard < 4 * total + 4; ++guard) {
        out.push_back(idx);
        const bool rowDone = idx >= mid && (section == 1 ? idx - mid < 1 : idx - mid < n1);
        if (rowDone) {
            ++row;
            if (section == 1) {
                mid = n1 * row + n1 / 2.0 + 0.5;
                idx = 1 + n1 * row;
            } else {
                mid = row + 1 + (n2 - 1) * n1 / 2.0;
                idx = row + 1;
            }
        } else if (idx < mid) {
            idx = static_cast<int>(2 * mid - idx);
        } else {
            idx = static_cast<int>(section == 1 ? 2 * mid - idx + 1 : 2 * mid - idx + n1);
        }
    }
    return out;
}

} // namespace Distribution
