#pragma once

// Printing a list's lines in a fixed-pitch face, on the default printer or, when the machine has
// none, into a PDF file in the user's folder.

#include "shell/core/PrintedLine.h"

#include <QString>
#include <functional>
#include <vector>

class QFontMetricsF;

// The printer's name, or the PDF file's path as the user reads it when there is no printer.
QString PrintDevice(const QString& pdfPath);

// The line as it stands on a page `width` device units wide, in a face of metrics `metrics`: the
// line itself when it fits; else lines that each fit, cut at blanks (inside a word only when the word
// alone is wider than the room), each continuing at the line's left margin, a whole-line underline
// turned into the range of its text. A margin that leaves too little room moves left.
std::vector<PrintedLine> FitToWidth(const PrintedLine& line, const QFontMetricsF& metrics, double width);

// Whether bytes are a whole PDF file: its head, and its end mark (blanks may follow it) that a
// printout cut short never reaches.
bool IsWholePdf(const QByteArray& bytes);

// Prints the lines, a page after another, every line inside the printable area (FitToWidth), and
// tells the user (in a box titled `caption`) when the printer cannot start — with `cannotStart` when
// given, else "Impossible d'imprimer sur <device>." — or the PDF cannot be put in place
// (FileNotSavedText). A PDF replaces the one printed before only once it is whole on the disk; else
// the old one stays as it was.
void PrintFixedPitch(const std::vector<PrintedLine>& lines, const QString& pdfPath, const QString& docName,
                     bool landscape, const QString& caption, const QString& cannotStart = QString());

// Asks, in a box titled `caption`, "Voulez-vous imprimer les <count> <what>" on the printer (or into
// the PDF file) and, on Yes, prints the lines `lines` gives as PrintFixedPitch does.
void AskAndPrintFixedPitch(int count, const QString& what,
                           const std::function<std::vector<PrintedLine>()>& lines, const QString& pdfPath,
                           const QString& docName, bool landscape, const QString& caption);
