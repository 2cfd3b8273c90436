#include "LuminaireRecords.h"

#include "shell/core/Catalogue.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/core/TextCodec.h"
#include "shell/files/Door.h"

#include <array>
#include <cmath>
#include <limits>

void ApplyCctCode(LuminaireRecord& record, double code)
{
    if (code == 0) {
        record.CctStatus = 3;
        record.Cct = 0;
    } else if (code == -1) {
        record.CctStatus = 2;
        record.Cct = 0;
    } else if (code < -1) {
        record.CctStatus = 1;
        record.Cct = float(-code);
    } else {
        record.CctStatus = 0;
        record.Cct = float(code);
    }
}

namespace {
// A catalogue number must fit the single-precision record it goes to: a figure beyond it (1E400,
// 72e120, a field of 310 digits) marks the line as damaged rather than becoming an infinity.
bool SingleValue(const QString& text, float& value)
{
    double v = 0;
    try {
        v = Val(text);
    } catch (const RunError&) {
        return false;
    }
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return false;
    value = float(v);
    return true;
}
} // namespace

bool ParseRampsLine(const QString& line, LuminaireRecord& record, QString* reason)
{
    if (reason)
        reason->clear();
    if (!line.contains(u';'))
        return false;
    // Seven separators cut the eight fields; the lens angles run to the end of the line.
    QStringList fields;
    int from = 0;
    for (int k = 0; k < 7; ++k) {
        const int at = line.indexOf(u';', from);
        if (at < 0) {
            if (reason)
                *reason = QStringLiteral("ligne incomplète (%1 champs sur 8)").arg(k + 1);
            return false;
        }
        fields << line.mid(from, at - from);
        from = at + 1;
    }
    fields << line.mid(from);

    record = LuminaireRecord();
    QString name = fields[0];
    if (name.contains(QChar(0xD8))) {
        record.Obsolete = true;
        name.remove(QChar(0xD8));
    }
    record.Name = name;
    std::array<float, 5> numbers{};
    for (int k = 0; k < 5; ++k)
        if (!SingleValue(fields[k + 1], numbers[k])) {
            if (reason)
                *reason = QStringLiteral("nombre hors limites au champ %1").arg(k + 2);
            return false;
        }
    record.LengthCm = SignPlaceText(Val(fields[1])).trimmed(); // the length keeps its double digits
    record.UnitPower = numbers[1];
    ApplyCctCode(record, numbers[2]);
    record.NativeFlux = numbers[3];
    record.NativePpf = numbers[4];
    record.Template = fields[6];
    record.LensAngles = fields[7];
    return true;
}

RampsFile ReadRampsFile(const QString& path)
{
    return ReadCatalogueFile(path, ReadRampsBytes);
}

RampsFile ReadRampsBytes(const QByteArray& bytes, const QString& fileName)
{
    RampsFile result;
    result.found = true;
    CatalogueRecords read = ReadCatalogueInto(bytes, fileName, QStringLiteral("Form_Load dans Luminaires"),
                                              ParseRampsLine, result.records);
    result.lineCount = read.lineCount;
    result.skipped = std::move(read.skipped);
    return result;
}

QString ModelFilePath(const QString& templatesFolder, const QString& templateName, const QString& lensAngles)
{
    QString name = templateName;
    name.replace(u'\\', u'/');
    const int slash = lensAngles.indexOf(u'/');
    if (slash >= 0)
        name += u' ' + lensAngles.left(slash);
    // The name comes from a downloaded catalogue: it may only name a file below the templates folder.
    const QStringList parts = name.split(u'/');
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral(".."))
            return QString();
        // A NUL would cut the path short where the system reads it; no control character
        // belongs in a file name.
        for (QChar c : part)
            if (c.unicode() < 32)
                return QString();
    }
    return templatesFolder + u'/' + name + QStringLiteral(".par");
}

// The items of a list-line file as the model reader takes them: quoted texts, or bare items that end
// at a ",", a blank or a line end (the source lines hold blank-separated numbers).
QStringList ModelItems(const QString& text)
{
    QStringList items;
    int i = 0;
    const int n = int(text.size());
    auto isGap = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (i < n) {
        while (i < n && isGap(text[i]))
            ++i;
        if (i >= n)
            break;
        if (text[i] == u',') {
            items << QString(); // an empty item between two commas
            ++i;
            continue;
        }
        QString item;
        if (text[i] == u'"') {
            const int close = text.indexOf(u'"', i + 1);
            const int end = close < 0 ? n : close;
            item = text.mid(i + 1, end - i - 1);
            i = close < 0 ? n : close + 1;
            while (i < n && text[i] != u',' && text[i] != u'\r' && text[i] != u'\n')
                ++i;
        } else {
            const int begin = i;
            while (i < n && text[i] != u',' && !isGap(text[i]))
                ++i;
            item = text.mid(begin, i - begin);
        }
        while (i < n && (text[i] == u' ' || text[i] == u'\t'))
            ++i;
        if (i < n && text[i] == u',')
            ++i;
        items << item;
    }
    return items;
}

namespace {

bool IsWholeNumber(const QString& item)
{
    if (item.isEmpty())
        return false;
    int i = item[0] == u'-' ? 1 : 0;
    if (i >= item.size())
        return false;
    for (; i < item.size(); ++i)
        if (!item[i].isDigit() && item[i] != u'.')
            return false;
    return true;
}

} // namespace

ModelExtent ReadModelExtent(const QString& path)
{
    ModelExtent result;
    QByteArray bytes;
    if (path.isEmpty() || !Files::Read(path, bytes).Done()) {
        result.problem = QStringLiteral("modèle absent");
        return result;
    }
    return ModelExtentFromBytes(bytes);
}

ModelExtent ModelExtentFromBytes(const QByteArray& bytes)
{
    ModelExtent result;
    const QString text = FromAnsi(bytes);
    // The identity line is passed over whole, whatever it holds (even the word "Sources").
    int firstEnd = int(text.indexOf(u'\n'));
    const QStringList items = ModelItems(firstEnd < 0 ? QString() : text.mid(firstEnd + 1));
    int i = 0;
    while (i < items.size() && items[i] != QStringLiteral("Sources"))
        ++i;
    if (i >= items.size()) {
        result.problem = QStringLiteral("pas de bloc \"Sources\"");
        return result;
    }
    i += 4; // "Sources" and its three fillers
    if (i > items.size()) {
        result.problem = QStringLiteral("bloc \"Sources\" tronqué");
        return result;
    }
    const int first = i;
    const int remaining = int(items.size()) - i;
    if (remaining % 4 != 0) {
        result.problem = QStringLiteral("source incomplète");
        return result;
    }
    float beam = 0, minX = 9999, minY = 9999, maxX = 0, maxY = 0;
    for (; i + 3 < items.size(); i += 4) {
        for (int k = 0; k < 4; ++k)
            if (!IsWholeNumber(items[i + k])) {
                result.problem = QStringLiteral("valeur non numérique \"%1\"").arg(items[i + k]);
                return result;
            }
        float x = 0, y = 0, colour = 0, angle = 0;
        if (!SingleValue(items[i], x) || !SingleValue(items[i + 1], y) ||
            !SingleValue(items[i + 2], colour) || !SingleValue(items[i + 3], angle)) {
            result.problem = QStringLiteral("valeur hors limites à la source %1").arg((i - first) / 4 + 1);
            return result;
        }
        if (colour > 0) { // only sources that are on light anything
            minX = Min({minX, x});
            maxX = Max({maxX, x});
            minY = Min({minY, y});
            maxY = Max({maxY, y});
            beam = Max({beam, angle});
        }
    }
    result.read = true;
    result.extentX = maxX - minX;
    result.extentY = maxY - minY;
    result.beamAngle = beam;
    return result;
}

void ReadModels(std::vector<LuminaireRecord>& records, const QString& dataPath)
{
    const QString folder = dataPath + QStringLiteral("/Templates");
    QStringList damaged;
    for (LuminaireRecord& r : records) {
        if (!r.HasTemplate())
            continue;
        const QString path = ModelFilePath(folder, r.Template, r.LensAngles);
        const ModelExtent m = ReadModelExtent(path);
        if (!m.read) {
            // A missing model is ordinary (not yet downloaded); a damaged one is worth noting.
            if (path.isEmpty() || Files::Exists(path))
                damaged << QStringLiteral("Modèle ") + r.Template + QStringLiteral(" ignoré : ") + m.problem;
            continue;
        }
        r.ExtentX = m.extentX;
        r.ExtentY = m.extentY;
        r.BeamAngle = m.beamAngle;
    }
    // One journal entry however many records name damaged models.
    LogSkippedNotes(QStringLiteral("Form_Load dans Luminaires"),
                    QStringLiteral("%1 modèles ignorés ; le premier : "), damaged);
}
