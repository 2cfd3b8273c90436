#include "LuminaireRecords.h"

#include "shell/core/Catalogue.h"
#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    record.LengthCm = SignPlaceText(Val(fields[1])).trimmed();
    record.UnitPower = float(Val(fields[2]));
    ApplyCctCode(record, float(Val(fields[3])));
    record.NativeFlux = float(Val(fields[4]));
    record.NativePpf = float(Val(fields[5]));
    record.Template = fields[6];
    record.LensAngles = fields[7];
    return true;
}

RampsFile ReadRampsFile(const QString& path)
{
    RampsFile result;
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return result;
    result.found = true;
    const QList<QByteArray> lines = CatalogueLines(file.readAll());
    result.lineCount = int(lines.size());
    const QString fileName = QFileInfo(path).fileName();
    int number = 0;
    for (const QByteArray& raw : lines) {
        ++number;
        int failedAt = 0;
        const QString text = Decrypt(raw, 32, &failedAt);
        QString reason;
        if (failedAt)
            reason = QStringLiteral("ligne illisible au caractère %1").arg(failedAt);
        else {
            LuminaireRecord record;
            if (ParseRampsLine(text, record, &reason)) {
                result.records.push_back(record);
                continue;
            }
        }
        if (reason.isEmpty())
            continue; // no ";" at all: not a record, nothing damaged
        const QString note = fileName + QStringLiteral(" ligne %1 ignorée : ").arg(number) + reason;
        result.skipped << note;
        LogEntry(QStringLiteral("Form_Load dans Luminaires"), QString(), note);
    }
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
    for (const QString& part : parts)
        if (part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral(".."))
            return QString();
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
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        result.problem = QStringLiteral("modèle absent");
        return result;
    }
    const QString text = FromAnsi(file.readAll());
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
        const float x = float(Val(items[i])), y = float(Val(items[i + 1]));
        const float colour = float(Val(items[i + 2])), angle = float(Val(items[i + 3]));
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
    for (LuminaireRecord& r : records) {
        if (!r.HasTemplate())
            continue;
        const QString path = ModelFilePath(folder, r.Template, r.LensAngles);
        const ModelExtent m = ReadModelExtent(path);
        if (!m.read) {
            // A missing model is ordinary (not yet downloaded); a damaged one is worth a log line.
            if (QFile::exists(path) || path.isEmpty())
                LogEntry(QStringLiteral("Form_Load dans Luminaires"), QString(),
                         QStringLiteral("Modèle ") + r.Template + QStringLiteral(" ignoré : ") + m.problem);
            continue;
        }
        r.ExtentX = m.extentX;
        r.ExtentY = m.extentY;
        r.BeamAngle = m.beamAngle;
    }
}
