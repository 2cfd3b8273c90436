#include "shell/core/Language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
// Qt's catalogues of the modules the program links (Core, Gui, Widgets, PrintSupport, Network): their
// texts, the file and print dialogs and the network error texts among them, are all in qtbase.
const char* const kCatalogues[] = {"qtbase"};
} // namespace

QLocale FrenchLocale()
{
    return QLocale(QLocale::French, QLocale::France);
}

QStringList LoadFrenchTranslations()
{
    QLocale::setDefault(FrenchLocale());
    static QStringList loaded;
    if (!loaded.isEmpty() || !QCoreApplication::instance())
        return loaded;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : kCatalogues) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(FrenchLocale(), QString::fromLatin1(catalogue), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            loaded << QDir(folder).relativeFilePath(translator->filePath());
        } else {
            delete translator;
        }
    }
    return loaded;
}
