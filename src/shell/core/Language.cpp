#include "shell/core/Language.h"
#include "shell/files/PathText.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <utility>

namespace {
// Qt's catalogues of the modules the program links (Core, Gui, Widgets, PrintSupport, Network): their
// texts, the file and print dialogs and the network error texts among them, are all in qtbase.
const char* const kCatalogues[] = {"qtbase"};
// The type texts of the file dialogs' lists that Qt's French catalogue may lack (it names folders
// "Folder" otherwise). Installed before Qt's catalogue, so that a translation Qt ships wins.
class FileTypeTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileDialog") != 0 &&
            qstrcmp(context, "QFileSystemModel") != 0)
            return QString();
        static const std::pair<const char*, const char*> french[] = {
            {"Folder", "Dossier"},   {"File Folder", "Dossier"}, {"Drive", "Lecteur"}, {"File", "Fichier"},
            {"Shortcut", "Raccourci"}, {"Alias", "Alias"},        {"Unknown", "Inconnu"},
        };
        for (const auto& [english, text] : french)
            if (qstrcmp(source, english) == 0)
                return QString::fromUtf8(text);
        return QString();
    }
};
} // namespace

QLocale FrenchLocale()
{
    return QLocale(QLocale::French, QLocale::France);
}

QStringList LoadFrenchTranslations()
{
    QLocale::setDefault(FrenchLocale());
    static QStringList loaded;
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return loaded;
    installed = true;
    // Searched last: the translators installed after it are asked first.
    QCoreApplication::installTranslator(new FileTypeTexts(QCoreApplication::instance()));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : kCatalogues) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(FrenchLocale(), QString::fromLatin1(catalogue), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            loaded << PathText::RelativeTo(folder, translator->filePath());
        } else {
            delete translator;
        }
    }
    return loaded;
}
