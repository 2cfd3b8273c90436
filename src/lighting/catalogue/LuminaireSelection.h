#pragma once

// The luminaire selection: for each catalogue luminaire, how many units at which power, how high above
// the water and how much light lost outside the tank; the fixed-width list rows; their sorting; and the
// texts that copying and printing the list produce. No widgets: the window reads its boxes into
// SelectionInputs and shows what comes back.

#include "LuminaireRecords.h"

#include "shell/core/PrintedLine.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

enum CountMode { CountMaximum = 0, CountExact = 1, CountRejected = 2 };

struct SelectionInputs {
    // Numbers as read from the boxes (leading number, blanks ignored).
    double requiredFlux = 0; // Lm: lm, or µmol/s with the PAR goal
    double tolerance = 10;   // %
    double surface = 1.35;   // m²
    double tankLength = 150; // cm
    double tankWidth = 90;   // cm
    double waterHeight = 60; // cm
    double maxLum = 5;       // N
    int countMode = CountMaximum;
    bool parGoal = false;
    bool goalCct = false; // ColTemp(1)
    float goalCctK = 15000;
    bool fixedPower = false; // Dimmer(0), only in mode "Exactement"
    double powPercent = 80;
    float minPercent = 50;
    float maxPercent = 80;
    std::array<bool, 3> fab{true, true, false}; // DIY, Actuelle, Obsolète
    bool withTemplateOnly = false;              // WithTempl(0)
    bool minHeight = false;                     // MinH(0)
    double goalHeight = 15;                     // cm
    bool lengthFilter = true;                   // Length(0)
    float whiteLedCct = 0;
    // Texts as typed, for the reasons.
    QString maxLumText = QStringLiteral("5");
    QString minPercentText = QStringLiteral("50");
    QString maxPercentText = QStringLiteral("80");
    QString goalHeightText = QStringLiteral("15");
};

// The verdict on one luminaire and the working values its row is built from.
struct Evaluation {
    bool retained = true;
    QString reasons;
    bool countLimited = true;
    double n = 0;
    double lightFraction = 1;
    float powerFraction = 1;
    double dimming = 100;
    double height = 0; // mm
    double lostFraction = 0;
    double length = 0; // cm
    double flux = 0, ppf = 0, cct = 0, F = 0;
    double fluxMin = 0, fluxMax = 0;
};

struct ListRow {
    QString text;
    int record = 0; // index into the records (0-based)
};

// Characters of a row before each sort key: [1] name, [2] power, [3] flux, [4] efficacy, [5] PAR.
constexpr std::array<int, 6> kColumnStart{0, 4, 69, 75, 103, 120};
constexpr int kRowWidth = 126;

// Why the selection cannot run with these inputs ("" when it can), checked in this order: surface,
// exact count, goal. Nothing is listed in those cases.
QString SelectionRefusal(const SelectionInputs& in);

// Whether the luminaire is kept only up to the count N.
bool IsCountLimited(const QString& name);
// The blue fraction of a record's own colour temperature, cached in the record.
float NativeBlueFraction(LuminaireRecord& record);
// Flux and PPF at the goal colour temperature, for the hand-offs (zero when the luminaire cannot be
// moved to another colour temperature).
void UpdateGoalFluxes(std::vector<LuminaireRecord>& records, float goalCct, float whiteLedCct);

// Lux per µmol/m².s of light at a colour temperature (equally lm per µmol/s of flux).
double LuxPerPar(double cct);

// Evaluates one record; `goalBlue` is BlueFractionForCct(goal) of the run (computed once).
Evaluation Evaluate(LuminaireRecord& record, const SelectionInputs& in, float goalBlue);

// The number texts of the rows: the same as SignPlaceText and FormatLikeDotted(value, 9999).
QString RowNumber(double value);
QString RowTens(double value);

QString FullRow(const LuminaireRecord& record, const Evaluation& e, const SelectionInputs& in);
QString ShortRow(const LuminaireRecord& record, const Evaluation& e);

// The whole run over the table: the rows to list in table order (full rows of the retained ones, or
// short rows of the rejected ones in mode "Non retenus"); per record UnitCount, PowerFraction and, for
// listed retained ones, PowerLight.
std::vector<ListRow> RunSelection(std::vector<LuminaireRecord>& records, const SelectionInputs& in);

// Sort key of a row for a sort column (1 name ... 5 PAR).
QString SortKey(const QString& row, int column);
// Comb sort of the rows by a column: names ascending, figures descending, unknown PAR last.
void SortRows(std::vector<ListRow>& rows, int column);

// The warning shown before a selection in modes "Maximum" and "Non retenus".
struct WarningInputs {
    int countMode = CountMaximum;
    bool parGoal = false;
    QString luxMid, tolerance, lo, la, h, maxLum, minPercent, maxPercent, goalH;
    double maxLumValue = 5;
    std::array<bool, 3> fab{true, true, false};
    std::array<QString, 3> fabCaptions{QStringLiteral("DIY"), QStringLiteral("Actuelle"),
                                       QStringLiteral("Obsolète")};
    bool withTemplateOnly = false, minHeight = false, lengthFilter = true;
};
QString SelectionWarningText(const WarningInputs& w);

// What the copy and the printout restate about the search.
struct ListContext {
    QString lo, la, h, luxMid, luxTop, luxBot, lm, tolerance, maxLum, minPercent, maxPercent, powPercent,
        goalCct, goalH, numOfLum, caption;
    int countMode = CountMaximum;
    bool fixedPower = false, goalCctChosen = false, withTemplateOnly = false, minHeight = false,
         lengthFilter = true, parGoal = false;
    int sortColumn = 4;
};

QString SortWording(int sortColumn);
QString CopyTitleLine(int countMode);
QString PrintTitleLine(int countMode);
QString CopyFirstLine(const ListContext& c);
// The clipboard text: first line, titles and rows with no-break spaces for blanks; each line ends in
// CR LF.
QString CopyText(const ListContext& c, const QStringList& rows);

std::vector<PrintedLine> PrintLines(const ListContext& c, const QStringList& rows);
