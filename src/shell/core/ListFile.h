#pragma once

// The two line formats of every file written or read line by line.
//  - List lines: items separated by ",", texts quoted without escaping, numbers bare with ".";
//    a reader takes one item at a time and sees line ends as separators.
//  - Printed lines: texts as they are, integers with a sign place and a trailing blank, optional
//    14-character print zones, lines ended by CR LF.
// Files are Windows-1252; writers go through a temporary file and replace the target at Close().

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Reads list items from a whole file held in memory. A "," at the end of a line is followed by an
// empty item, as a "," between two items is.
class ListReader {
public:
    ListReader() = default;
    explicit ListReader(const QByteArray& bytes);
    // Opens a file; false (and AtEnd()) when it cannot be read.
    bool Open(const QString& path);
    bool AtEnd(); // true when only blanks and line ends remain
    // The next item, quotes removed. Reading past the end raises run-time error 62.
    QString Next();
    double NextNumber(); // Val of the next item
    // The rest of the current line as it stands (Line Input), CR LF removed; error 62 past the end.
    QString NextLine();
    // True once a quoted item without its closing quote was met: that item stopped at its line end
    // so the lines after it still read, but the file is not what a writer of ours left.
    bool Damaged() const { return damaged_; }

private:
    void SkipBlanks();
    QString text_;
    int pos_ = 0;
    bool damaged_ = false;
    bool emptyPending_ = false; // a "," ended its line: an empty item comes next
};

// The reader's next item as ReadNumberText (Numeric.h) reads it.
QString ReadNumberText(ListReader& reader);

// Reads a keyed parameter file: each item is a key, and `readKey` takes the values that follow it
// (none for a key it does not know). A damaged file keeps what was read: false, with `problem` set to
// what went wrong (the run-time error that stopped the reading, or a quote left open).
bool ReadKeyedList(ListReader& in, const std::function<void(const QString& key, ListReader& in)>& readKey,
                   QString* problem = nullptr);

// Builds list lines and printed lines, then writes the file atomically.
class LineWriter {
public:
    // List line items. A text loses any double quote it holds (a quote would break the line), and
    // its line breaks become blanks.
    LineWriter& Text(const QString& text);
    // Bare, "." decimal point, no blanks (2.5, -.75, 0); a value that is not finite leaves the item empty.
    LineWriter& Number(double value);
    LineWriter& Raw(const QString& item); // an item written as given, unquoted
    LineWriter& EndLine();                // CR LF

    // Printed lines.
    LineWriter& Print(const QString& text);                 // joined directly
    LineWriter& PrintInt(long long value);                  // sign place, digits, one blank
    LineWriter& Zone();                                     // blanks to the next 14-character print zone
    LineWriter& PrintLine(const QString& text = QString()); // text then CR LF

    QString Contents() const { return text_; }
    // Writes the whole text (Windows-1252) through a temporary file. False on failure.
    bool WriteTo(const QString& path) const;

private:
    void Separate();
    QString text_;
    bool lineHasItems_ = false;
    int column_ = 0;
};
