#pragma once

// The LED combination file: 29 lines read back by position, no keys. Tank length and width, then for
// each of the nine rows its list position (a printed integer: " 3 ", "-1 "), its LED count and its
// current per LED. "LED Power.par" in the data folder and the user's files in "MyFiles" share it.
//
// Values are read item by item: an item ends at a comma or a line end, and an empty line is an
// item of its own (it reads as 0), so a row left empty keeps every later value in its place.

#include <QByteArray>
#include <QString>
#include <array>

namespace Led {

struct CombinationRow {
    int position = -1; // -1 no selection, 0 the empty item, j catalogue entry j
    QString count, current;
};

struct Combination {
    QString length, width;
    std::array<CombinationRow, 10> rows; // 1 to 9
};

QByteArray WriteCombinationBytes(const Combination& c);

class CombinationReader {
public:
    explicit CombinationReader(const QByteArray& bytes);
    // The next item as its number text (".5", "-1", "700"); an empty item reads "0". An item that is
    // not a number raises run-time error 13, reading past the end error 62.
    QString NextNumberText();
    // The next item as a list position, a whole 16-bit number (halves to even); error 6 beyond that.
    int NextPosition();

private:
    QString text_;
    qsizetype pos_ = 0;
};

} // namespace Led
