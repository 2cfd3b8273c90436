#pragma once

// The LED combination file: 29 lines read back by position, no keys. Tank length and width, then for
// each of the nine rows its list position (a printed integer: " 3 ", "-1 "), its LED count and its
// current per LED. "LED Power.par" in the data folder and the user's files in "MyFiles" share it.
//
// Values are read item by item: an item ends at a comma or a line end, and an empty line is an
// item of its own (it reads as 0), so a row left empty keeps every later value in its place. A
// byte-order mark an editor put in front is dropped, as every reader of the program's files drops it.
//
// Every combination the writer writes reads back whole: each value is written as the window reads
// its box, so a box holding "." or "-" (no number yet) is saved as an empty box is, and reads 0.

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

// The boxes' texts go through StoredNumberText.
QByteArray WriteCombinationBytes(const Combination& c);

// The text a box is saved as: its own when the reader takes it back as it stands ("12", "0.5"),
// else the number the window reads from it in the reader's form ("5-" is saved "5"); a box that
// holds no number ("", ".", "-", a figure beyond the double range) is saved empty, which reads 0 as
// the window reads such a box.
QString StoredNumberText(const QString& box);

// A combination read whole before the window takes anything from it.
struct CombinationRead {
    Combination values;
    // The values read before a fault, in the file's order: length, width, then each row's position,
    // count and current (29 when whole).
    int items = 0;
    bool whole = false;
    QString damage; // what stopped the reading, for the log
};
// The whole file read; a position outside -1 to `ledCount` is a fault at that value. Never throws.
CombinationRead ReadCombinationBytes(const QByteArray& bytes, int ledCount);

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
