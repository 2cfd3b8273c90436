#include "pumplist.h"

#include "shell/core/Numeric.h"

namespace Pumps {

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString NoBreak(QString t)
{
    return t.replace(u' ', QChar(0xA0));
}

} // namespace

QString CopyText(const ListContext& c, const QStringList& selectedRows)
{
    // The line has room for a range of turnovers, each with its flow, while the window holds one
    // turnover and one flow: the turnover with the flow it gives this tank, then the flow box with
    // its own flow, both as the window shows flows.
    const QString turnoverFlow = FormatNumber(TypedNumber(c.KV) * TypedNumber(c.KTO), QStringLiteral("0"));
    const QString flow = FormatNumber(TypedNumber(c.KQ), QStringLiteral("0"));
    QString t = QStringLiteral("Bac de ") + c.KV.trimmed() + QStringLiteral(" litres : T.O. de ") +
                c.KTO.trimmed() + QStringLiteral(" (") + turnoverFlow + QStringLiteral(" l/h) à ") +
                c.KQ.trimmed() + QStringLiteral(" (") + flow + QStringLiteral(" l/h).") + CRLF;
    t += QStringLiteral("Remontée de ") + c.KH.trimmed() + QStringLiteral("cm dans ") + c.KL0.trimmed() +
         QStringLiteral("cm de tuyau de ") + c.KD0.trimmed() + QStringLiteral("mm");
    const struct {
        const QString& total;
        QString words;
    } fittings[] = {{c.KC90, QStringLiteral(" de 90° ")},
                    {c.KC45, QStringLiteral(" de 45° ")},
                    {c.KL90, QStringLiteral(" large 90°")},
                    {c.KL45, QStringLiteral(" large 45°")}};
    double sum = 0;
    for (const auto& f : fittings)
        sum += f.total.trimmed().toDouble();
    if (sum > 0) {
        t += QStringLiteral(" avec coudes : ");
        for (const auto& f : fittings)
            if (f.total.trimmed().toDouble() > 0)
                t += f.total.trimmed() + f.words;
    }
    t += QStringLiteral(".") + CRLF;
    t += NoBreak(c.title) + CRLF;
    for (const QString& row : selectedRows)
        t += NoBreak(row) + CRLF;
    return t;
}

std::vector<PrintedLine> PrintLines(const ListContext& c, const QStringList& rows)
{
    std::vector<PrintedLine> v;
    auto line = [&v](const QString& text, int column = 10) -> PrintedLine& {
        v.push_back({text, column});
        return v.back();
    };
    PrintedLine& head = line(QStringLiteral("Pompes de remontée"));
    head.bold = true;
    head.pointSize = 14;
    line(QStringLiteral(" "), 1).bold = true;
    line(QStringLiteral("Volume du bac : ") + c.KV + QStringLiteral(" litres"));
    line(QStringLiteral("Turn Over : ") + c.KTO + QStringLiteral("/h"));
    line(QStringLiteral("Débit : ") + c.KQ + QStringLiteral(" l/h"));
    line(QStringLiteral("Hauteur à remonter : ") + c.KH + QStringLiteral(" cm - Longueur tuyau : ") + c.KL0 +
         QStringLiteral(" cm - Diamètre : ") + c.KD0 + QStringLiteral(" mm"));
    line(QStringLiteral("Nombre de coudes 90° : ") + c.KC90 + QStringLiteral(" - 45° : ") + c.KC45 +
         QStringLiteral(" - Large 90° : ") + c.KL90 + QStringLiteral(" - Large 45° : ") + c.KL45);
    line(QStringLiteral(" "), 1);
    line(c.fullSpeed ? QStringLiteral("Toutes les pompes (Débit à hauteur nulle, Hauteur à débit nul)")
                     : QStringLiteral("Débit et stabilité OK (Débit et hauteur au point de fonctionnement)"))
        .bold = true;
    line(QStringLiteral(" "), 1);
    line(c.title).underline = true;
    for (const QString& row : rows)
        line(row);
    line(QStringLiteral(" "), 1);
    line(c.caption, 17);
    return v;
}

} // namespace Pumps
