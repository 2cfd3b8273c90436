#pragma once

// One line of a fixed-pitch printout, as the lists that print themselves lay them out.

#include <QString>
#include <utility>
#include <vector>

struct PrintedLine {
    QString text;
    int column = 10; // print position, counted from 1 in character widths
    bool bold = false;
    bool underline = false; // the whole text
    int pointSize = 9;
    // Character ranges [first, last) of the text underlined on their own: a heading stands out, the
    // blanks that only reach its column do not.
    std::vector<std::pair<int, int>> underlined = {};
};
