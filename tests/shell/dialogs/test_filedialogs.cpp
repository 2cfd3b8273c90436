// The save dialog of the files a keeper names: the name it proposes, the extension it adds, and the
// question before a file is replaced, through the real dialog and scripted.

#include "shell/dialogs/FileDialogs.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QDir>

class TestFileDialogs : public QObject {
    Q_OBJECT

    SaveFileRequest Request(const QString& start) const
    {
        SaveFileRequest r;
        r.title = QStringLiteral("Select File");
        r.filter = QStringLiteral("Apps (*.par)");
        r.start = start;
        r.suffix = QStringLiteral("par");
        r.caption = QStringLiteral("Répartition");
        return r;
    }

private slots:
    void init() { TestEnv::Fresh(); }

    void fileNameFrom_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("a model after its download") << "Tidewise/Barre.par" << "Tidewise-Barre.par";
        QTest::newRow("accents and blanks stay") << "Récif du salon" << "Récif du salon";
        QTest::newRow("every refused character") << "a\\b:c*d?e\"f<g>h|i" << "a-b-c-d-e-f-g-h-i";
        QTest::newRow("control characters") << QString("a\tb\x01" "c") << "a-b-c";
        QTest::newRow("blanks and dots at the ends") << " .bac. " << "bac";
        QTest::newRow("only dots") << ".." << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("very long") << QString(300, u'x') << QString(120, u'x');
    }
    void fileNameFrom()
    {
        QFETCH(QString, text);
        QTEST(FileNameFrom(text), "name");
    }

    // Return in the real dialog takes the proposed name in the proposed folder; over an existing file
    // the dialog itself asks nothing (its question could not be scripted), the program's question
    // does, and Yes keeps the name.
    void realDialogAcceptedAsProposed()
    {
        const QString folder = TestEnv::DataPath() + QStringLiteral("/MyFiles");
        QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/Récif.par");
        for (const bool exists : {false, true}) {
            if (exists)
                TestEnv::WriteBytes(path, "ancien");
            Dialogs::Clear();
            Dialogs::FileDialogSeen seen;
            Dialogs::Handle([&](DialogCall& call) { return Dialogs::AcceptFileDialog(call, &seen); });
            if (exists)
                Dialogs::Answer(vbYes);
            QCOMPARE(AskSaveFile(Request(path)), path);
            QCOMPARE(seen.folder, folder);
            QVERIFY2(seen.otherBoxes.isEmpty(), qPrintable(seen.otherBoxes.join(", ")));
            QCOMPARE(Dialogs::ShownList().size(), size_t(exists ? 2 : 1));
            if (exists) {
                QCOMPARE(Dialogs::LastText(), "Le fichier Récif.par existe déjà dans le répertoire " + folder +
                                                  ".\nVoulez-vous le remplacer ?");
                QCOMPARE(Dialogs::ShownList().back().title, QStringLiteral("Répartition"));
            }
        }
    }

    // No shows the dialog again at the name the keeper chose, as a desktop's dialog stays open.
    void noShowsTheDialogAgainAtThatName()
    {
        const QString folder = TestEnv::DataPath() + QStringLiteral("/MyFiles");
        const QString path = folder + QStringLiteral("/bac.par");
        TestEnv::WriteBytes(path, "ancien");
        Dialogs::Answer(folder + QStringLiteral("/bac")); // typed without its extension
        Dialogs::Answer(vbNo);
        Dialogs::FileDialogSeen again;
        Dialogs::Handle([&](DialogCall& call) {
            Dialogs::FileDialogSeen seen;
            Dialogs::AcceptFileDialog(call, &seen);
            again = seen;
            return QVariant(folder + QStringLiteral("/neuf"));
        });
        QCOMPARE(AskSaveFile(Request(folder + u'/')), folder + QStringLiteral("/neuf.par"));
        QCOMPARE(again.proposed, path);
        QCOMPARE(TestEnv::ReadBytes(path), QByteArray("ancien"));
        QCOMPARE(Dialogs::Pending(), 0);
    }

    void cancelledIsNoName()
    {
        Dialogs::Answer(QString());
        QCOMPARE(AskSaveFile(Request(TestEnv::DataPath() + u'/')), QString());
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
    }
};

PELVARION_TEST_MAIN(TestFileDialogs)
#include "test_filedialogs.moc"
