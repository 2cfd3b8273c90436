#pragma once

// The luminaire catalogue "Ramps.key" and the part of the light-distribution models that the
// catalogue needs: where the lit sources lie and how wide their widest beam is. No widgets here.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct LuminaireRecord {
    QString Name;          // "Marque - Type", every "Ø" removed
    bool Obsolete = false; // the catalogue name held "Ø"
    QString LengthCm;      // length in cm, as a number text
    float UnitPower = 0;   // W
    float Cct = 0;         // K after the status rule
    int CctStatus = 3;     // 0 adjustable, 1 not adjustable, 2 too blue, 3 unknown
    float NativeFlux = 0;  // lm
    float GoalFlux = 0;    // lm at the goal colour temperature
    float NativePpf = 0;   // µmol/s, 0 = unknown
    float GoalPpf = 0;     // µmol/s at the goal colour temperature
    QString Template;      // light-distribution model name, "\" = none
    QString LensAngles;    // "90" or "60/90/120"
    float ExtentX = 0;     // lit footprint along the tank length, mm
    float ExtentY = 0;     // the same across
    float BeamAngle = 0;   // widest beam of a lit source, degrees; 0 = no model read
    QString PowerLight;    // " 65/ 72" of the last listed row
    float PowerFraction = 0;
    float UnitCount = 0;
    // The blue share of the white + royal-blue mix that gives Cct; worked out once per load because
    // every keystroke in the goal colour temperature would otherwise search it again per luminaire.
    float NativeBlueFraction = -1;
    // What every keystroke's selection asks of the name and the length, worked out at the first one:
    // the catalogue never changes them once read.
    struct NameTraits {
        bool known = false;
        bool countLimited = true; // kept only up to the count N
        bool diy = false;         // LEDs to build with ("Cree", "Multichip")
        double length = 0;        // LengthCm read as a number
        QString nameColumn;       // the name as its list column shows it
    } Traits;

    bool HasTemplate() const { return Template != QStringLiteral("\\"); }
};

// Colour-temperature status of the catalogue's field 4.
void ApplyCctCode(LuminaireRecord& record, double code);

// One decoded catalogue line. Returns false (and a French reason) when the line cannot be cut into its
// eight fields; a line without any ";" is not a record either (reason left empty: nothing to log).
bool ParseRampsLine(const QString& line, LuminaireRecord& record, QString* reason = nullptr);

struct RampsFile {
    bool found = false;
    int lineCount = 0;
    std::vector<LuminaireRecord> records;
    QStringList skipped; // one French line per skipped (damaged) line, already logged
};

// Reads and decodes the scrambled catalogue at `path`. Damaged lines are skipped and logged; they never
// stop the reading.
RampsFile ReadRampsFile(const QString& path);
// The same over the bytes of the file; `fileName` names it in the log.
RampsFile ReadRampsBytes(const QByteArray& bytes, const QString& fileName);

// Model file of a record, under `templatesFolder`: the template name (whose "\" separate folders),
// plus " <first lens angle>" when the luminaire exists with several lenses, plus ".par".
// Empty when the name would leave the templates folder.
QString ModelFilePath(const QString& templatesFolder, const QString& templateName, const QString& lensAngles);

// The items of a model file after its identity line, as the model readers take them: quoted texts, or
// bare items that end at a ",", a blank or a line end (the source lines hold blank-separated numbers).
QStringList ModelItems(const QString& text);

struct ModelExtent {
    bool read = false; // false: missing or unreadable, the luminaire counts as having no model
    float extentX = 0;
    float extentY = 0;
    float beamAngle = 0;
    QString problem; // why it could not be read (for the log)
};

// The lit footprint and widest beam of a model file (the source block after the "Sources" line).
ModelExtent ReadModelExtent(const QString& path);
// The same over the bytes of a model file. Never throws.
ModelExtent ModelExtentFromBytes(const QByteArray& bytes);

// Loads the catalogue records' models from G_DataPath/Templates; unreadable models are logged.
void ReadModels(std::vector<LuminaireRecord>& records, const QString& dataPath);
