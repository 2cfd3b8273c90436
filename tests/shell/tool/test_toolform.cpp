/*
 * Exercises ToolForm through small subclasses: what a load reads from a parameter file, what a
 * close writes back, and how captions, menus and the table of tool windows behave. Bac supplies
 * the hooks that ToolForm calls during a load and a save, with flags that make the load close
 * itself or fail; Sonde watches for rules that run during destruction. The parameter tests mostly
 * follow one path: put bytes at ParPath(), call LoadForm(), look at the boxes, close, compare the
 * file. G_SkipSave, the stored settings and the tool table are shared by the whole process, so a
 * test that changes them must leave them cleared.
 */
#include "shell/core/Globals.h"
#include "shell/core/ListFile.h"
#include "shell/core/Log.h"
#include "shell/core/RunError.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QVBoxLayout>
#include <array>

namespace {

// A small tool with the usual shapes of keys: one value, two values, and a free text.
class Bac : public ToolForm {
public:
    // The caption does more than fill the title bar: the parameter file is named after it, as
    // ParPath() expects. Two Bac windows with different captions therefore save to different
    // files.
    explicit Bac(const QString& caption = QStringLiteral("Bac d'essai"))
        : ToolForm(QStringLiteral("Bac"), caption)
    {
        auto* body = new QWidget(this);
        auto* column = new QVBoxLayout(body);
        KH = new QLineEdit(body);
        Vol[0] = new QLineEdit(body);
        Vol[1] = new QLineEdit(body);
        Note = new QLineEdit(body);
        for (QLineEdit* box : {KH, Vol[0], Vol[1], Note})
            column->addWidget(box);
        setCentralWidget(body);
    }
    QLineEdit* KH;
    std::array<QLineEdit*, 2> Vol;
    QLineEdit* Note;
    // These three flags are read while LoadForm() runs, so a test must set them before the call.
    bool showsAtLoad = true;
    bool failInLoad = false;
    bool closeInLoad = false;
    // Counts the runs of AfterParameters(). Nothing sets it back, so it adds up over successive
    // loads of the same window.
    int computed = 0;

protected:
    bool ShowsAtLoad() const override { return showsAtLoad; }
    // Gives the state a load starts from. A key absent from the file keeps these values: a file
    // holding only KH and Note still shows 100 and 20 in the Vol boxes.
    void ResetControls() override
    {
        KH->setText(QStringLiteral("8"));
        Vol[0]->setText(QStringLiteral("100"));
        Vol[1]->setText(QStringLiteral("20"));
        Note->setText(QString());
    }
    // The key has already been taken from the list when this runs; the method takes as many values
    // as that key owns. Returning false without touching the list leaves it to the caller to pass
    // over the values of an unknown key.
    bool ReadParameter(const QString& key, ListReader& in) override
    {
        if (key == QStringLiteral("KH")) {
            KH->setText(in.Next());
        } else if (key == QStringLiteral("Vol")) {
            // Each value goes into its box before the next is read, so a list that ends early
            // loses only what it lacks. With "Vol","300" at the end of the file, the first box
            // shows 300 and the second keeps 20.
            Vol[0]->setText(in.Next());
            Vol[1]->setText(in.Next());
        } else if (key == QStringLiteral("Note")) {
            Note->setText(in.Next());
        } else {
            return false;
        }
        return true;
    }
    // Must mirror ReadParameter(): the same keys, with the same number of values in the same
    // order. The order KH, Vol, Note also matters, because the tests compare the saved file byte
    // for byte.
    void WriteParameters(LineWriter& out) override
    {
        out.Text(QStringLiteral("KH")).Text(KH->text()).EndLine();
        out.Text(QStringLiteral("Vol")).Text(Vol[0]->text()).Text(Vol[1]->text()).EndLine();
        out.Text(QStringLiteral("Note")).Text(Note->text()).EndLine();
    }
    // Runs after the boxes are filled, where a real tool would compute its results. The
    // damaged-file test relies on it running even when the reading stopped early.
    void AfterParameters() override
    {
        ++computed;
        if (failInLoad)
            RaiseError(RunErrors::DivisionByZero, QStringLiteral("Division by zero"));
        if (closeInLoad) {
            // As a tool whose catalogue is missing does.
            G_SkipSave = true;
            // The flag has to be raised before this call, since the unload is what consumes it.
            // The other way round, the unload would save the file and the flag would stay up for
            // the next window.
            UnloadForm();
        }
    }
};

// The default caption repeats the one of Bac's constructor; the two must stay equal for ParPath()
// to point at the file of a plain Bac.
QString ParPath(const QString& caption = QStringLiteral("Bac d'essai"))
{
    return G_DataPath + QStringLiteral("/") + caption + QStringLiteral(".par");
}

// Decodes the log from its ANSI bytes, so that accented words such as "endommagé" can be searched
// for.
QString LogText()
{
    return FromAnsi(TestEnv::ReadBytes(LogFilePath()));
}

// Set as a tool's own destructor runs: from then on the window is half destroyed, and a rule that
// runs is counted.
bool g_sondeGone = false;
int g_rulesWhileDestroyed = 0;

// A tool whose box has rules on every change and at the end of its edit.
class Sonde : public ToolForm {
public:
    Sonde() : ToolForm(QStringLiteral("Sonde"), QStringLiteral("Sonde"))
    {
        auto* body = new QWidget(this);
        auto* column = new QVBoxLayout(body);
        column->addWidget(Max = new QLineEdit(body));
        column->addWidget(Min = new QLineEdit(body));
        setCentralWidget(body);
        // Touches globals only, no member of the window, so it can be run and counted even while
        // the window is being torn down.
        const auto rule = [] {
            if (g_sondeGone)
                ++g_rulesWhileDestroyed;
        };
        // Having the window as context does not cut these connections when ~Sonde() ends; Qt drops
        // them only in the QObject destructor. Between the two, a signal from the box could still
        // reach the rule, and that is the interval the test observes.
        connect(Max, &QLineEdit::textChanged, this, rule);
        connect(Max, &QLineEdit::editingFinished, this, rule);
    }
    // A derived destructor runs before that of its base, so the flag is up before ToolForm starts
    // taking the window down.
    ~Sonde() override { g_sondeGone = true; }
    QLineEdit* Max;
    QLineEdit* Min;

protected:
    // Keeps parameter files out of the destruction test; the hooks for keys are left at their
    // defaults.
    bool KeepsParameterFile() const override { return false; }
};

} // namespace

// Qt Test runs each private slot as a test, except init() and the _data slots. A slot ending in
// _data supplies the rows for the test of the same name, which then runs once per row.
class TestToolForm : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and before each data row, so rows do not inherit files from one
    // another. The launcher caption set here is the second half of the window titles checked
    // further down.
    void init()
    {
        TestEnv::Fresh();
        SetLauncherCaption(QStringLiteral("Pelvarion 240502 Beta"));
    }

    // --- Destruction ------------------------------------------------------------------------------

    void destroyedWhileShownRunsNoRule_data()
    {
        QTest::addColumn<bool>("settled");
        QTest::newRow("typing settled") << true;
        QTest::newRow("typing under way") << false;
    }
    // A window destroyed while shown, the keyboard in a box just typed in: the box's end of edit,
    // which the window's hiding brings, runs none of its rules on the window half destroyed.
    void destroyedWhileShownRunsNoRule()
    {
        QFETCH(bool, settled);
        // The preceding row leaves the flag true. Without this reset, the rules that run normally
        // during the typing would be counted as faults.
        g_sondeGone = false;
        g_rulesWhileDestroyed = 0;
        auto* w = new Sonde;
        w->LoadForm();
        w->activateWindow();
        // A box has the keyboard focus only in an active window, so the activation must be
        // complete before setFocus() can be relied on.
        QVERIFY(QTest::qWaitForWindowActive(w, TestEnv::kAnswerBound));
        w->Max->setFocus();
        w->Max->selectAll();
        if (settled)
            Ui::Type(w->Max, QStringLiteral("40"));
        else
            Ui::Keys(w->Max, QStringLiteral("40"));
        // Guards the test itself: without the focus, hiding the window would end no edit, and the
        // count would be zero without proving anything.
        QVERIFY(w->Max->hasFocus());
        // Deleted without a close first, so that the hiding happens inside the destructors.
        delete w;
        // Lets anything queued by the destruction run before the count is read.
        QCoreApplication::processEvents();
        QVERIFY(g_sondeGone);
        QCOMPARE(g_rulesWhileDestroyed, 0);
    }

    // --- Parameter files --------------------------------------------------------------------------

    void roundTripByteForByte_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The literal is split after \xe9 because a hexadecimal escape takes as many hex digits as
        // follow: the c of "cifal" would otherwise become part of it. The same holds before the C
        // in the last row.
        QTest::newRow("plain") << QByteArray(
            "\"KH\",\"7.5\"\r\n\"Vol\",\"250\",\"35\"\r\n\"Note\",\"Bac r\xe9"
            "cifal\"\r\n");
        QTest::newRow("empty values") << QByteArray("\"KH\",\"\"\r\n\"Vol\",\"\",\"\"\r\n\"Note\",\"\"\r\n");
        // A comma inside quotes is not a separator and the blanks around 8,5 belong to the value.
        // The values are kept as text, so neither "8,5" nor "-.5" may be rewritten as a normalized
        // number.
        QTest::newRow("commas and blanks inside texts")
            << QByteArray("\"KH\",\" 8,5 \"\r\n\"Vol\",\"1,2\",\"-.5\"\r\n\"Note\",\"a, b ; c\"\r\n");
        QTest::newRow("Windows-1252 letters")
            << QByteArray("\"KH\",\"8\"\r\n\"Vol\",\"100\",\"20\"\r\n\"Note\",\"\xe8"
                          "\xea\xeb\xe0\xe7 \x80 \xb0"
                          "C\"\r\n");
    }
    // Loading and closing with no edit in between must give back the very same bytes: quotes, CR
    // LF line ends, blanks and accented letters included.
    void roundTripByteForByte()
    {
        QFETCH(QByteArray, bytes);
        TestEnv::WriteBytes(ParPath(), bytes);
        Bac bac;
        bac.LoadForm();
        QVERIFY(bac.IsLoaded());
        bac.close();
        QCOMPARE(TestEnv::ReadBytes(ParPath()), bytes);
        QCOMPARE(G_ParFile, ParPath());
    }

    void valuesReadIntoTheBoxes()
    {
        TestEnv::WriteBytes(ParPath(), "\"KH\",\"7.5\"\r\n\"Vol\",\"250\",\"35\"\r\n\"Note\",\"r\xe9"
                                       "cifal\"\r\n");
        Bac bac;
        bac.LoadForm();
        QCOMPARE(bac.KH->text(), QStringLiteral("7.5"));
        QCOMPARE(bac.Vol[0]->text(), QStringLiteral("250"));
        QCOMPARE(bac.Vol[1]->text(), QStringLiteral("35"));
        QCOMPARE(bac.Note->text(), QStringLiteral("récifal"));
        QCOMPARE(bac.computed, 1);
    }

    void firstStartOpensWithDesignValuesAndWritesAtClose()
    {
        Bac bac;
        bac.LoadForm();
        QVERIFY(bac.isVisible());
        QCOMPARE(bac.KH->text(), QStringLiteral("8"));
        // Opening alone creates no file; the design values reach the disk only at the close.
        QVERIFY(!QFile::exists(ParPath()));
        bac.close();
        QCOMPARE(TestEnv::ReadBytes(ParPath()),
                 QByteArray("\"KH\",\"8\"\r\n\"Vol\",\"100\",\"20\"\r\n\"Note\",\"\"\r\n"));
    }

    void typedValuesAreSavedAndComeBack()
    {
        Bac bac;
        bac.LoadForm();
        Ui::Type(bac.KH, QStringLiteral("9,2"));
        Ui::Type(bac.Note, QStringLiteral("Décanteur à droite"));
        bac.close();
        // Closing unloads the window but does not destroy the object, which can be loaded again.
        QVERIFY(!bac.IsLoaded());
        bac.LoadForm();
        QCOMPARE(bac.KH->text(), QStringLiteral("9,2"));
        QCOMPARE(bac.Note->text(), QStringLiteral("Décanteur à droite"));
    }

    void eachLoadStartsFromDesignValues()
    {
        Bac bac;
        bac.LoadForm();
        Ui::Type(bac.KH, QStringLiteral("12"));
        G_SkipSave = true; // closed abnormally: nothing saved
        bac.close();
        bac.LoadForm();
        // The box still held 12 after the close and there is no file to read, so 8 can only come
        // from ResetControls() running again at the second load.
        QCOMPARE(bac.KH->text(), QStringLiteral("8"));
    }

    void unknownKeysAndExtraItemsAreSkipped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unknown key with two values")
            << QByteArray("\"KH\",\"7\"\r\n\"Ancien\",\"1\",\"2\"\r\n\"Note\",\"gard\xe9\"\r\n");
        QTest::newRow("unknown key first")
            << QByteArray("\"Autre\",\"x\"\r\n\"KH\",\"7\"\r\n\"Note\",\"gard\xe9\"\r\n");
        // Values without quotes have to be passed over as well, for the reading to find KH again
        // on the next line.
        QTest::newRow("bare numbers of an unknown key")
            << QByteArray("\"Pos\",12,-3.5\r\n\"KH\",\"7\"\r\n\"Note\","
                          "\"gard\xe9\"\r\n");
        // Neither "kh" nor "KH " (with a trailing blank) may match KH. A comparison that folded
        // case or trimmed blanks would still end at 7 here, because the exact key comes last.
        QTest::newRow("key names compare exactly")
            << QByteArray("\"kh\",\"99\"\r\n\"KH \",\"98\"\r\n\"KH\",\"7\"\r\n"
                          "\"Note\",\"gard\xe9\"\r\n");
        QTest::newRow("lines ended by LF only")
            << QByteArray("\"KH\",\"7\"\n\"Vieux\",\"a\"\n\"Note\",\"gard\xe9\"\n");
    }
    void unknownKeysAndExtraItemsAreSkipped()
    {
        QFETCH(QByteArray, bytes);
        TestEnv::WriteBytes(ParPath(), bytes);
        Bac bac;
        bac.LoadForm();
        QVERIFY(bac.IsLoaded());
        QCOMPARE(bac.KH->text(), QStringLiteral("7"));
        QCOMPARE(bac.Vol[0]->text(), QStringLiteral("100"));
        QCOMPARE(bac.Note->text(), QStringLiteral("gardé"));
        QVERIFY(Dialogs::ShownList().empty());
        // An unknown key is not damage: it is passed over without a message and without a log
        // entry.
        QVERIFY(!LogText().contains(QStringLiteral("endommagé")));
    }

    void damagedFileKeepsValuesReadAndIsRewritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("kh");
        QTest::addColumn<QString>("vol0");
        QTest::addColumn<QString>("vol1");
        QTest::addColumn<QString>("note");
        // The file ends after 300, so the second value of Vol cannot be read and keeps its design
        // value 20. Note is never reached and stays empty.
        QTest::newRow("second value missing at the end")
            << QByteArray("\"KH\",\"7\"\r\n\"Vol\",\"300\"\r\n") << "7"
            << "300"
            << "20"
            << "";
        // Vol is recognized but has no value at all, so both boxes keep 100 and 20. Note and KH,
        // read before the cut, are kept.
        QTest::newRow("file cut inside a key")
            << QByteArray("\"Note\",\"bac\"\r\n\"KH\",\"6\"\r\n\"Vol\"") << "6"
            << "100"
            << "20"
            << "bac";
        // The text left open ends with its line: KH takes 6.5, and the lines after it are read
        // normally. The load still has to report the damage.
        QTest::newRow("quote left open")
            << QByteArray("\"KH\",\"6.5\r\n\"Vol\",\"90\",\"10\"\r\n\"Note\",\"suite\"\r\n") << "6.5"
            << "90"
            << "10"
            << "suite";
        // A text cut off by the end of the file is kept as far as it goes.
        QTest::newRow("cut in the middle of a text")
            << QByteArray("\"KH\",\"7\"\r\n\"Note\",\"sans fi") << "7"
            << "100"
            << "20"
            << "sans fi";
    }
    void damagedFileKeepsValuesReadAndIsRewritten()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kh);
        QFETCH(QString, vol0);
        QFETCH(QString, vol1);
        QFETCH(QString, note);
        TestEnv::WriteBytes(ParPath(), bytes);
        Bac bac;
        bac.LoadForm();
        // The window stays open with what could be read, and nobody is interrupted by a message.
        QVERIFY(bac.IsLoaded());
        QVERIFY(bac.isVisible());
        QCOMPARE(bac.computed, 1);
        QCOMPARE(bac.KH->text(), kh);
        QCOMPARE(bac.Vol[0]->text(), vol0);
        QCOMPARE(bac.Vol[1]->text(), vol1);
        QCOMPARE(bac.Note->text(), note);
        QVERIFY(Dialogs::ShownList().empty());
        QVERIFY(LogText().contains(QStringLiteral("Fichier de paramètres endommagé")));
        QVERIFY(LogText().contains(ParPath()));
        // The next closing writes a whole file, and the next opening reads it without complaint.
        bac.close();
        // The writer uses its own order, whatever the order in the damaged file. For the row cut
        // inside a key, Note came first, yet the result is KH 6, then Vol 100 and 20, then Note
        // bac.
        const QByteArray expected = "\"KH\",\"" + kh.toLatin1() + "\"\r\n\"Vol\",\"" + vol0.toLatin1() +
                                    "\",\"" + vol1.toLatin1() + "\"\r\n\"Note\",\"" + note.toLatin1() +
                                    "\"\r\n";
        QCOMPARE(TestEnv::ReadBytes(ParPath()), expected);
        // Removes the first load's complaint, so that the check after the reload sees only what
        // the reload logs.
        QFile::remove(LogFilePath());
        bac.LoadForm();
        QVERIFY(bac.IsLoaded());
        QCOMPARE(bac.KH->text(), kh);
        QVERIFY(!LogText().contains(QStringLiteral("endommagé")));
    }

    void quoteTypedInABoxIsDroppedWhenWritten()
    {
        Bac bac;
        bac.LoadForm();
        // A quote written as typed would end the text early at the next load. It is dropped from
        // the file instead, so le "grand" bac comes back as le grand bac.
        Ui::Type(bac.Note, QStringLiteral("le \"grand\" bac"));
        Ui::Type(bac.KH, QStringLiteral("7\""));
        bac.close();
        QCOMPARE(TestEnv::ReadBytes(ParPath()),
                 QByteArray("\"KH\",\"7\"\r\n\"Vol\",\"100\",\"20\"\r\n\"Note\",\"le grand bac\"\r\n"));
        bac.LoadForm();
        QCOMPARE(bac.Note->text(), QStringLiteral("le grand bac"));
        // Shows that the stray quote typed in KH did not shift the values that follow it.
        QCOMPARE(bac.Vol[1]->text(), QStringLiteral("20"));
        QVERIFY(!LogText().contains(QStringLiteral("endommagé")));
    }

    // --- G_SkipSave ---------------------------------------------------------------------------------

    void skipSaveLeavesTheFileAndIsConsumedByThatWindow()
    {
        const QByteArray kept = "\"KH\",\"6\"\r\n\"Vol\",\"80\",\"15\"\r\n\"Note\",\"avant\"\r\n";
        TestEnv::WriteBytes(ParPath(), kept);
        Bac first;
        Bac second(QStringLiteral("Autre bac"));
        first.LoadForm();
        second.LoadForm();
        Ui::Type(first.KH, QStringLiteral("11"));
        Ui::Type(second.KH, QStringLiteral("12"));
        // The flag belongs to the process, not to a window: the first window to unload consumes
        // it. Both are loaded with edits pending, so the order of the closes decides which one
        // loses its edit.
        G_SkipSave = true;
        first.close();
        QVERIFY(!G_SkipSave);
        QVERIFY(!first.IsLoaded());
        QCOMPARE(TestEnv::ReadBytes(ParPath()), kept);
        // The next window closed normally saves as usual.
        second.close();
        QVERIFY(TestEnv::ReadBytes(ParPath(QStringLiteral("Autre bac"))).startsWith("\"KH\",\"12\"\r\n"));
    }

    void skipSaveNeverOutlivesAnUnload_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("window not loaded") << "not loaded";
        QTest::newRow("load closes the window itself") << "close in load";
        QTest::newRow("error in the load") << "fail in load";
    }
    void skipSaveNeverOutlivesAnUnload()
    {
        QFETCH(QString, how);
        Dialogs::AnswerAll(vbOK); // the error report's messages
        const QByteArray kept = "\"KH\",\"5\"\r\n\"Vol\",\"1\",\"2\"\r\n\"Note\",\"x\"\r\n";
        TestEnv::WriteBytes(ParPath(), kept);
        Bac bac;
        if (how == QStringLiteral("not loaded")) {
            G_SkipSave = true;
            // Even an unload that has nothing to do must lower the flag; otherwise the next window
            // to close would silently lose its values.
            bac.UnloadForm();
        } else {
            bac.closeInLoad = how == QStringLiteral("close in load");
            bac.failInLoad = how == QStringLiteral("fail in load");
            bac.LoadForm();
            // In both rows LoadForm() returns normally to its caller with the window unloaded,
            // whether the load closed it or an error ended it.
            QVERIFY(!bac.IsLoaded());
            QVERIFY(!bac.isVisible());
        }
        QVERIFY(!G_SkipSave);
        // In the error row Bac never raises G_SkipSave itself, yet the file must stay as it was: a
        // load that failed may not overwrite it.
        QCOMPARE(TestEnv::ReadBytes(ParPath()), kept);
        if (how == QStringLiteral("fail in load"))
            QVERIFY(!Dialogs::ShownList().empty()); // the failure was reported, not swallowed
        // Nothing blocks the next opening, which saves normally.
        Bac next(QStringLiteral("Suivant"));
        next.LoadForm();
        next.close();
        QVERIFY(QFile::exists(ParPath(QStringLiteral("Suivant"))));
    }

    // --- Frame ---------------------------------------------------------------------------------------

    void captionAndCommonMenus()
    {
        Bac bac;
        QMenu* own = bac.menuBar()->addMenu(QStringLiteral("Catalogue"));
        bac.LoadForm();
        QCOMPARE(bac.windowTitle(), QStringLiteral("Bac d'essai - Pelvarion 240502 Beta"));
        QCOMPARE(bac.DesignCaption(), QStringLiteral("Bac d'essai"));
        QStringList titles;
        for (QAction* a : RightJustifiedMenus(bac.menuBar()))
            titles << a->text();
        QCOMPARE(titles, (QStringList{QStringLiteral("Héberger"), QStringLiteral("Aide"),
                                      QStringLiteral("Le Forum Tirvane")}));
        QStringList items;
        for (QAction* a : bac.AideMenu()->actions())
            items << a->text();
        QCOMPARE(items,
                 (QStringList{QStringLiteral("Mode d'emploi"), QStringLiteral("Répertoire du programme"),
                              QStringLiteral("Répertoire des données")}));
        // The tool's own menu keeps the left, even added to the bar after the common ones.
        QCOMPARE(LeftMenus(bac.menuBar()), QList<QAction*>{own->menuAction()});
        // The right-hand menus are drawn at the right end of the window, the tool's at the left.
        QMenuBar* bar = bac.menuBar();
        // A known width makes the positions testable, and activating the layout applies it at once
        // instead of at the next event. At 640 wide, the last menu must end at x = 628 or beyond.
        bac.resize(640, bac.height());
        bac.layout()->activate();
        // Equal tops mean the bar holds both menus on one row, without wrapping.
        QCOMPARE(bar->actionGeometry(bac.ForumAction()).top(), bar->actionGeometry(own->menuAction()).top());
        QVERIFY(bar->mapTo(&bac, bar->actionGeometry(bac.ForumAction()).topRight()).x() >= bac.width() - 12);
        QVERIFY(bar->actionGeometry(bac.HostAction()).left() >
                bar->actionGeometry(own->menuAction()).right());
        QVERIFY(bar->actionGeometry(own->menuAction()).left() < 12);
    }

    void helpAndForumMenusOpenTheirPages_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("expected");
        // The 11 after the # is the HelpContextID that the test gives the window.
        QTest::newRow("manual at the anchor") << 0 << "http://127.0.0.1:9/Dudidure/PLVN/PLVN.php#11";
        QTest::newRow("program folder") << 1 << "<program>";
        QTest::newRow("data folder") << 2 << "<data>";
    }
    void helpAndForumMenusOpenTheirPages()
    {
        QFETCH(int, item);
        QFETCH(QString, expected);
        // The folders are known only once the environment is set up, so the rows carry markers
        // that are replaced here.
        if (expected == QStringLiteral("<program>"))
            expected = ProgramFolder();
        if (expected == QStringLiteral("<data>"))
            expected = G_DataPath;
        Bac bac;
        bac.LoadForm();
        // Set after the load on purpose: the menu entry must use the value current when it is
        // triggered.
        bac.HelpContextID = 11;
        bac.AideMenu()->actions().at(item)->trigger();
        QCOMPARE(Dialogs::OpenedUrls(), QStringList{expected});
    }

    void forumAndUnknownHelpItem()
    {
        Bac bac;
        bac.LoadForm();
        bac.ForumAction()->trigger();
        QCOMPARE(Dialogs::OpenedUrls(), QStringList{QStringLiteral("http://127.0.0.1:9/forum/")});
        // The help entries are numbered 0 to 2, so 3 and -1 fall just outside. They must open
        // nothing, which leaves the single forum opening in the list.
        HelpMenu(3, 11);
        HelpMenu(-1, 11);
        QCOMPARE(Dialogs::OpenedUrls().size(), 1);
    }

    void configuredForumAndContact()
    {
        QSettings settings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
        settings.setValue(QStringLiteral("ForumHome"), QStringLiteral("https://forum.example.invalid/"));
        settings.setValue(QStringLiteral("ContactAddress"), QStringLiteral("aide@example.invalid"));
        // Pushes the values to the store before the functions under test look them up.
        settings.sync();
        QCOMPARE(ForumHome(), QStringLiteral("https://forum.example.invalid/"));
        QCOMPARE(ContactAddress(), QStringLiteral("aide@example.invalid"));
        // Restores the defaults for the tests that follow, and shows that the address is looked up
        // at each call: the default returns without a restart.
        settings.clear();
        settings.sync();
        QCOMPARE(ContactAddress(), QStringLiteral("contact@pelvarion.invalid"));
    }

    void toolThatFillsBeforeShowingStillAppears()
    {
        Bac bac;
        bac.showsAtLoad = false;
        bac.LoadForm();
        QVERIFY(bac.IsLoaded());
        // ShowsAtLoad() returning false only puts off the showing; the window must be visible by
        // the time LoadForm() returns.
        QVERIFY(bac.isVisible());
    }

    void secondLoadOnlyRaises()
    {
        Bac bac;
        bac.LoadForm();
        Ui::Type(bac.KH, QStringLiteral("10"));
        bac.LoadForm();
        // A second load of a loaded window neither resets nor reads again: the typed 10 survives
        // instead of the design value 8, and AfterParameters() has run once.
        QCOMPARE(bac.KH->text(), QStringLiteral("10"));
        QCOMPARE(bac.computed, 1);
    }

    void frameOnlyWindowOfAnUnregisteredTool()
    {
        ResetToolWindows();
        ToolForm* verre = ToolWindow(5);
        QVERIFY(verre);
        QCOMPARE(verre->FormName(), QStringLiteral("Verre"));
        verre->LoadForm();
        QCOMPARE(verre->windowTitle(), QStringLiteral("Verre - Pelvarion 240502 Beta"));
        QVERIFY(verre->isVisible());
        QVERIFY(verre->AideMenu());
        // The picture is taken only on request, through an environment variable naming the target
        // folder; it takes no part in the checks.
        if (qEnvironmentVariableIsSet("PELVARION_SCREENSHOTS"))
            verre->grab().save(qEnvironmentVariable("PELVARION_SCREENSHOTS") + QStringLiteral("/frame.png"));
        verre->close();
        // A bare frame has no keys and leaves any file of that name alone.
        QVERIFY(!QFile::exists(ParPath(QStringLiteral("Verre"))));
        // The table keeps its window after the close and gives the same object again, by number or
        // by name. Numbers outside the table, such as 0 and 24, give null.
        QCOMPARE(ToolWindow(5), verre);
        QCOMPARE(ToolWindowByName(QStringLiteral("Verre")), verre);
        QCOMPARE(ToolWindow(0), nullptr);
        QCOMPARE(ToolWindow(24), nullptr);
        ResetToolWindows();
    }

    void registeredWindowReplacesTheFrame()
    {
        ResetToolWindows();
        RegisterToolWindow(QStringLiteral("Osmo"), [] { return new Bac(QStringLiteral("Osmoseur")); });
        ToolForm* osmo = ToolWindow(23);
        QVERIFY(dynamic_cast<Bac*>(osmo));
        // An empty function withdraws the registration. The reset after it is needed too, because
        // the table would otherwise hand out the Bac it already holds.
        RegisterToolWindow(QStringLiteral("Osmo"), {});
        ResetToolWindows();
        QVERIFY(!dynamic_cast<Bac*>(ToolWindow(23)));
        ResetToolWindows();
    }

    void rightJustifyMovesTheLastThree_data()
    {
        QTest::addColumn<QStringList>("menus");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("right");
        // The last three menus go right and the rest stay left: of five, C, D and E move and A and
        // B stay. With three menus or fewer, nothing remains at the left.
        QTest::newRow("five menus") << QStringList{"A", "B", "C", "D", "E"} << QStringList{"A", "B"}
                                    << QStringList{"C", "D", "E"};
        QTest::newRow("three menus") << QStringList{"C", "D", "E"} << QStringList{}
                                     << QStringList{"C", "D", "E"};
        QTest::newRow("two menus") << QStringList{"D", "E"} << QStringList{} << QStringList{"D", "E"};
        QTest::newRow("none") << QStringList{} << QStringList{} << QStringList{};
    }
    void rightJustifyMovesTheLastThree()
    {
        QFETCH(QStringList, menus);
        QFETCH(QStringList, left);
        QFETCH(QStringList, right);
        // A plain main window is enough: the function works on the menu bar and needs no ToolForm.
        QMainWindow window;
        for (const QString& m : menus)
            window.menuBar()->addMenu(m);
        RightJustifyLastMenus(&window);
        QStringList l, r;
        for (QAction* a : LeftMenus(window.menuBar()))
            l << a->text();
        for (QAction* a : RightJustifiedMenus(window.menuBar()))
            r << a->text();
        QCOMPARE(l, left);
        QCOMPARE(r, right);
        // Done again, the same menus stand at the right.
        RightJustifyLastMenus(&window);
        QStringList again;
        for (QAction* a : RightJustifiedMenus(window.menuBar()))
            again << a->text();
        QCOMPARE(again, right);
        // Drawn at the right end of the bar.
        window.resize(600, 200);
        // The positions are read only once the window is shown at its fixed size. Each right-hand
        // menu must start beyond the middle of the bar, about x = 300; with no menus the loop
        // checks nothing.
        window.show();
        QMenuBar* bar = window.menuBar();
        for (QAction* a : RightJustifiedMenus(bar))
            QVERIFY(bar->actionGeometry(a).left() > bar->width() / 2);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included after it
// for its slots to be found.
PELVARION_TEST_MAIN(TestToolForm)
#include "test_toolform.moc"
