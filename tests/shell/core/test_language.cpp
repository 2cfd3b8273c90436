// What Qt writes for the keeper reads French once the start-up has loaded Qt's translations: the
// file and print dialogs, the dates of the charts. Numbers and the stored formats stay as they were.

#include "support/TestEnv.h"

#include "records/logbook/histograph.h"
#include "shell/core/Language.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/FileDialogs.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QTreeView>

namespace {

bool FrenchInstalled()
{
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                         QStringLiteral("/qtbase_fr.qm"));
}

// Every caption a keeper reads in a dialog: labels, buttons, tabs, the window title.
QStringList Captions(QWidget* dialog)
{
    QStringList out{dialog->windowTitle()};
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        out << label->text();
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        out << button->text();
    for (const QTabWidget* tabs : dialog->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            out << tabs->tabText(i);
    out.removeAll(QString());
    return out;
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void init() { TestEnv::Fresh(); }

    void startUpMakesFrenchTheDefaultLocale()
    {
        // The test programs start as the program does (TestEnv::PrepareApplication).
        QCOMPARE(QLocale().language(), QLocale::French);
        QCOMPARE(QLocale().territory(), QLocale::France);
        QCOMPARE(FrenchLocale(), QLocale(QLocale::French, QLocale::France));
        // A second call changes nothing.
        const QStringList again = LoadFrenchTranslations();
        QCOMPARE(QLocale().language(), QLocale::French);
        if (FrenchInstalled())
            QCOMPARE(again, QStringList{QStringLiteral("qtbase_fr.qm")});
        else
            QVERIFY(again.isEmpty());
    }

    void numbersAndStoredFormatsIgnoreTheFrenchLocale()
    {
        // The files and the server use "." and fixed date formats, whatever the default locale.
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
        QCOMPARE(QString::number(1234.5), QStringLiteral("1234.5"));
        QCOMPARE(QStringLiteral("%1").arg(0.25), QStringLiteral("0.25"));
        bool ok = false;
        QCOMPARE(QStringLiteral("8.25").toDouble(&ok), 8.25);
        QVERIFY(ok);
        QCOMPARE(QVariant(QStringLiteral("1.5")).toDouble(), 1.5);
        QCOMPARE(QVariant(2.5).toString(), QStringLiteral("2.5"));
        QString written;
        QTextStream stream(&written);
        stream << 3.75 << ' ' << 12000;
        stream.flush();
        QCOMPARE(written, QStringLiteral("3.75 12000"));
        const QDateTime when(QDate(2026, 11, 14), QTime(19, 5, 7));
        QCOMPARE(when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), QStringLiteral("14/11/2026 19:05:07"));
        QCOMPARE(when.toString(QStringLiteral("yyMMddHHmmss")), QStringLiteral("261114190507"));
        QCOMPARE(when.toString(QStringLiteral("yy/MM/dd HH:mm:ss")), QStringLiteral("26/11/14 19:05:07"));
    }

    void chartDatesReadFrench()
    {
        // The axes of the logbook's history graph and the point under the mouse.
        QCOMPARE(Logbook::ChartDateText(QDate(2026, 11, 14)), QStringLiteral("14/11/2026"));
        QCOMPARE(Logbook::ChartDateText(QDate(2024, 5, 4)), QStringLiteral("04/05/2024"));
        QCOMPARE(Logbook::ChartDateText(QDateTime(QDate(2026, 11, 14), QTime(19, 5, 7))),
                 QStringLiteral("14/11/2026 19:05"));
        // In French whatever the default locale.
        QLocale::setDefault(QLocale::c());
        const QString text = Logbook::ChartDateText(QDate(2026, 11, 14));
        LoadFrenchTranslations();
        QCOMPARE(text, QStringLiteral("14/11/2026"));
        // The month names Qt writes for the eye are French.
        QCOMPARE(QLocale().toString(QDate(2026, 11, 14), QStringLiteral("d MMM yyyy")),
                 QStringLiteral("14 nov. 2026"));
    }

    void fileDialogReadsFrench()
    {
        if (!FrenchInstalled())
            QSKIP("Qt's French translations (Debian package qt6-translations-l10n) are not installed");
        // The dialog the program opens: Qt's own widget, not the desktop's.
        QFileDialog dialog(nullptr, QStringLiteral("Ouvrir une image"), TestEnv::Root(),
                           QStringLiteral("Images (*.jpg *.bmp)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        const QStringList captions = Captions(&dialog);
        for (const char* english : {"Look in:", "File name:", "Files of type:", "&Open", "Open", "Cancel",
                                    "&Choose", "Back", "Detail View", "List View"})
            QVERIFY2(!captions.contains(QString::fromLatin1(english)), qPrintable(captions.join(u'|')));
        auto* box = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(box);
        QCOMPARE(box->button(QDialogButtonBox::Open)->text(), QStringLiteral("&Ouvrir"));
        QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Annuler"));
        auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QVERIFY2(lookIn->text().startsWith(QStringLiteral("Voir dans")), qPrintable(lookIn->text()));
        auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        QVERIFY(fileName);
        QVERIFY2(fileName->text().startsWith(QStringLiteral("&Nom de fichier")), qPrintable(fileName->text()));
        // A save dialog's button too.
        QFileDialog save(nullptr, QStringLiteral("Enregistrer"), TestEnv::Root());
        save.setOption(QFileDialog::DontUseNativeDialog);
        save.setAcceptMode(QFileDialog::AcceptSave);
        QCOMPARE(save.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)->text(),
                 QStringLiteral("&Enregistrer"));
    }

    void fileDialogListsFrenchTypesAndDates()
    {
        // The test runs under LANG=C and LC_ALL=C (tests/CMakeLists.txt): the system's locale would
        // write "13 Dec" and "Folder".
        const QString folder = TestEnv::Root() + QStringLiteral("/Mes fichiers");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/Anciens")));
        QFile file(folder + QStringLiteral("/Rampe.par"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1536, 'x'));
        // Written out first: a write after the time is set would set it again.
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(14, 5)),
                                 QFileDevice::FileModificationTime));
        file.close();

        // The program's open dialog, as a keeper sees its detailed list.
        QMap<QString, QStringList> rows;
        // Looked for once it shows: the looks before it may let the windows paint meanwhile.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&rows, &poll] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            if (list) {
                // The dialog reads the folder in the background; the rows read below say what came.
                (void)QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) == 2; },
                                      TestEnv::kAnswerBound);
                for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
                    QStringList cells;
                    for (int column = 0; column < 4; ++column)
                        cells << list->model()->index(row, column, list->rootIndex()).data().toString();
                    rows.insert(cells.first(), cells);
                }
            }
            dialog->reject();
        });
        poll.start();
        QCOMPARE(OpenFileDialog(nullptr, QStringLiteral("Select File"), folder + u'/',
                                QStringLiteral("Apps (*.par)")),
                 QString());
        QVERIFY2(rows.size() == 2, qPrintable(QStringList(rows.keys()).join(u'|')));
        const QStringList sub = rows.value(QStringLiteral("Anciens"));
        const QStringList par = rows.value(QStringLiteral("Rampe.par"));
        QVERIFY(!sub.isEmpty() && !par.isEmpty());
        QCOMPARE(sub.at(2), QStringLiteral("Dossier"));
        QCOMPARE(par.at(1), QStringLiteral("1,50 Kio"));
        QCOMPARE(par.at(3), QStringLiteral("13/12/2026 14:05"));
    }

    void printDialogReadsFrench()
    {
        if (!FrenchInstalled())
            QSKIP("Qt's French translations (Debian package qt6-translations-l10n) are not installed");
        QPrinter printer;
        QPrintDialog dialog(&printer);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Imprimer"));
        const QStringList captions = Captions(&dialog);
        // ("Copies" and "Options" are French words too.)
        for (const char* english : {"Print", "&Print", "Cancel", "Printer", "&Name:", "Location:", "Type:",
                                    "Properties", "P&roperties", "Preview", "Print all", "Collate"})
            QVERIFY2(!captions.contains(QString::fromLatin1(english)), qPrintable(captions.join(u'|')));
        for (const char* french : {"Im&primer", "Annuler", "&Nom :", "Imprimer tout"})
            QVERIFY2(captions.contains(QString::fromUtf8(french)), qPrintable(captions.join(u'|')));
    }
};

PELVARION_TEST_MAIN(TestLanguage)
#include "test_language.moc"
