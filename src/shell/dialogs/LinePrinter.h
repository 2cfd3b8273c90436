#pragma once

// Printing a list's lines in a fixed-pitch face, on the default printer or, when the machine has
// none, into a PDF file in the user's folder.

#include "shell/core/PrintedLine.h"

#include <QString>
#include <functional>
#include <vector>

// The printer's name, or the PDF file's path as the user reads it when there is no printer.
QString PrintDevice(const QString& pdfPath);

// Prints the lines, a page after another, and tells the user (in a box titled `caption`) when the
// printer cannot start or the PDF cannot be put in place; a half-written PDF is never left behind.
void PrintFixedPitch(const std::vector<PrintedLine>& lines, const QString& pdfPath, const QString& docName,
                     bool landscape, const QString& caption);

// Asks, in a box titled `caption`, "Voulez-vous imprimer les <count> <what>" on the printer (or into
// the PDF file) and, on Yes, prints the lines `lines` gives as PrintFixedPitch does.
void AskAndPrintFixedPitch(int count, const QString& what,
                           const std::function<std::vector<PrintedLine>()>& lines, const QString& pdfPath,
                           const QString& docName, bool landscape, const QString& caption);
