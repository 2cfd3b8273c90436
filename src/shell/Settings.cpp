#include "Settings.h"

#include "TextCodec.h"

#include <QSettings>

namespace {
// The values were read into a 1024-byte buffer; a longer one never came back and callers rely on
// an over-long value reading as missing rather than cut.
constexpr qsizetype kBufferSize = 1024;

} // namespace

QString GetKeyDataValue(const QString& name)
{
    QSettings settings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
    if (settings.status() != QSettings::NoError)
        return {};
    const QVariant value = settings.value(name);
    if (value.typeId() != QMetaType::QString)
        return {};
    QString text = value.toString();
    if (text.size() > kBufferSize)
        return {};
    if (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

bool SetKeyDataValue(const QString& name, const QString& value)
{
    QSettings settings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
    // Stored as the settings always were: in the Windows code page, so that what reads back is
    // what another run will read.
    settings.setValue(name, FromAnsi(ToAnsi(value)));
    settings.sync();
    return settings.status() == QSettings::NoError;
}
