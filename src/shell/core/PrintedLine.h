#pragma once

// One line of a fixed-pitch printout, as the lists that print themselves lay them out.

#include <QString>

struct PrintedLine {
    QString text;
    int column = 10; // print position, counted from 1 in character widths
    bool bold = false;
    bool underline = false;
    int pointSize = 9;
};
