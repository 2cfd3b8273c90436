/*
 * Drives the launcher window through its start, its buttons and its identifier box, with each
 * dialog answered by script instead of by a person. A test usually sets globals, settings or a
 * version file first, scripts the answers, then builds a Main and calls Form_Load, which shows the
 * disclaimer and returns whether the start goes on. Clicks then open tools, and the results are
 * read back from the tool windows, the counters, the Stats folder and the journal. The clock, the
 * identifier, the data folder and the tool factories are shared by the whole program, so init and
 * cleanup put them back around each case. Whatever Form_Load is to see must be in place before it
 * is called.
 */
#include "shell/core/Globals.h"
#include "shell/core/Log.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/PleaseWait.h"
#include "shell/launcher/Connexion.h"
#include "shell/launcher/Main.h"
#include "shell/launcher/UserIdentifier.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWindow>
#include <map>

namespace {

// The catalogue fetches of the launcher's load may complain of an unreachable server in their own
// boxes; those are answered OK so that each test scripts only the boxes it is about.
class QuietFetches {
public:
    // Puts a filter in front of the interceptor already in place and keeps that one to hand the
    // other boxes on to. The filter holds this object's address, so the object must stay where it
    // is until its destructor has restored the old interceptor. The tests declare it before Main,
    // so that it is destroyed after the window.
    QuietFetches()
    {
        // The lambda reads previous_ when a box comes up, not when it is created, so it sees the
        // value assigned by this same statement. No box may be shown before the assignment is
        // done.
        previous_ = SetDialogInterceptor([this](DialogCall& call) -> QVariant {
            if (call.kind == DialogKind::MessageBox && call.title.isEmpty() &&
                call.text.startsWith(QStringLiteral("Erreur lors du téléchargement")))
                return int(vbOK);
            // Everything else goes to the scripted answers. A fetch complaint passed on here would
            // use up an answer meant for the disclaimer or for a question, and shift the ones
            // after it.
            return previous_(call);
        });
    }
    ~QuietFetches() { SetDialogInterceptor(previous_); }

private:
    DialogInterceptor previous_;
};

QStringList StatsFiles()
{
    // Sorted by name, and the names begin with the start's moment, so the order is also that of
    // the starts. A Stats folder that does not exist gives an empty list, which is how the tests
    // see that nothing was recorded.
    return QDir(G_DataPath + QStringLiteral("/Stats")).entryList(QDir::Files, QDir::Name);
}
QString LogText()
{
    // The journal is decoded from its ANSI bytes, so that accented words such as "Débitmètre" can
    // be searched for as ordinary strings.
    return FromAnsi(TestEnv::ReadBytes(LogFilePath()));
}

QString Setting(const QString& name)
{
    QSettings settings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
    // A key never stored reads as an empty string, the same as one stored empty. The expected ""
    // in the InfoVer rows therefore means that nothing was remembered.
    return settings.value(name).toString();
}

void SetSetting(const QString& name, const QString& value)
{
    QSettings settings(QStringLiteral("Pelvarion"), QStringLiteral("Pelvarion"));
    settings.setValue(name, value);
    // The value is pushed to the store before the launcher's code runs, so what the test prepared
    // does not depend on when QSettings would write by itself.
    settings.sync();
}

// The disclaimer boxes shown so far.
std::vector<Dialogs::Shown> Disclaimers()
{
    std::vector<Dialogs::Shown> out;
    // The disclaimer is recognised by its kind, MessageBoxEx. Plain message boxes, such as the
    // fast-start question, and the identifier dialog are of other kinds and are left out of the
    // count.
    for (const auto& s : Dialogs::ShownList())
        if (s.kind == DialogKind::MessageBoxEx)
            out.push_back(s);
    return out;
}

// A tool whose catalogue is missing: it closes itself during its load.
class SelfClosing : public ToolForm {
public:
    // Carries the form name "Pompes", under which toolThatClosesItselfLeavesNoTrace registers it,
    // so that button 7 builds this window instead of the plain frame.
    SelfClosing() : ToolForm(QStringLiteral("Pompes"), QStringLiteral("Pompes de remontée")) {}

protected:
    void AfterParameters() override
    {
        // The flag goes up before the unload it is meant for. The test then checks that it is down
        // again once the click returns, since a flag left up would carry over to the next tool.
        G_SkipSave = true;
        UnloadForm();
    }
};

} // namespace

// Each private slot is a test, run once per row of the function with the same name and "_data"
// when there is one, and init and cleanup surround each row. A row must therefore not count on
// what an earlier one opened, stored or answered.
class TestLauncher : public QObject {
    Q_OBJECT
private slots:
    // Starts each case from a fresh environment, with an identifier already set so that Form_Load
    // does not bring up the identifier box, and the clock at 14:00:00 on 2 May 2024. That moment
    // and "Marc" together give the expected file name 240502140000Marc.use.
    void init()
    {
        TestEnv::Fresh();
        ResetToolWindows();
        G_UserID = QStringLiteral("Marc");
        SetShellClockForTests(QDateTime(QDate(2024, 5, 2), QTime(14, 0, 0)));
        G_TemplateName.clear();
        G_FromAngles = false;
    }
    void cleanup()
    {
        // The windows go first, then the factories are emptied. One test registers a factory that
        // holds a reference to its own local map, and it would point at a dead variable if it were
        // still registered when the next case opens a tool.
        ResetToolWindows();
        // This program registers no tool: each opens as its frame unless a test says otherwise.
        for (const ToolEntry& e : ToolTable())
            RegisterToolWindow(e.formName, {});
    }

    // --- Window --------------------------------------------------------------------------------------

    void buttonsCarryTheirCaptionsInTheirFrames_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("frame");
        const QString chem = QStringLiteral("Paramètres physico-chimiques");
        const QString build = QStringLiteral("Construction de l'dudidure");
        const QString pumps = QStringLiteral("Remontée et descente");
        const QString rac = QStringLiteral("RAC");
        const QString light = QStringLiteral("Eclairage");
        // Not a title but a marker: button 22 sits in no group box, and the test takes another
        // branch when it reads this value.
        const QString belowLight = QStringLiteral("below Eclairage");
        // The captions are plain UTF-8 literals, turned into QString when the rows are added. The
        // index is the button's place in Programme, which starts at 1, and it also names the row
        // in the test output.
        const std::vector<std::tuple<int, const char*, QString>> rows = {
            {1, "Salinité", chem},
            {2, "Voir Ca Mg KH", chem},
            {3, "Supplémentation", chem},
            {4, "Log Book", chem},
            {5, "Epaisseur du verre d'un dudidure", build},
            {6, "Résistance d'dudidure en porte-à-faux", build},
            {7, "Pompes de remontée", pumps},
            {8, "Surverse et descente", pumps},
            {9, "Débitmètre", rac},
            {10, "Règlage", rac},
            {11, "Répartition", light},
            {12, "Luxmètre", light},
            {13, "Spectro-Photomètre", light},
            {14, "Analyse labo", chem},
            {15, "Combinaison de LED", light},
            {16, "Conception rampe LED", light},
            {17, "Choix luminaire", light},
            {18, "Photomètre", chem},
            {19, "Balling", chem},
            {20, "Choix Dudidure", light},
            {21, "Evaporation", chem},
            {22, "Spectro-CCT", belowLight},
            {23, "Osmoseur", chem},
        };
        for (const auto& [index, caption, frame] : rows)
            QTest::addRow("%d", index) << index << QString::fromUtf8(caption) << frame;
    }
    void buttonsCarryTheirCaptionsInTheirFrames()
    {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(QString, frame);
        QuietFetches quiet;
        // Answer 1 is the disclaimer's first button, "J'ai compris". Form_Load shows that box
        // itself, so the answer has to be queued before the call.
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        QPushButton* button = main.Programme[index];
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        QVERIFY(button->isVisible());
        // Climbs the parents and stops at the nearest group box, so widgets lying between the
        // button and its frame do not matter. A button outside any frame climbs to the top and
        // leaves holder null.
        QGroupBox* holder = nullptr;
        for (QWidget* w = button->parentWidget(); w && !holder; w = w->parentWidget())
            holder = qobject_cast<QGroupBox*>(w);
        if (frame == QStringLiteral("below Eclairage")) {
            QVERIFY(!holder);
            QGroupBox* light = main.Frames[4];
            QCOMPARE(light->title(), QStringLiteral("Eclairage"));
            // Both positions are taken in the window's own coordinates, since the button and the
            // frame have different parents. QRect::bottom() is the last row inside the rectangle:
            // a frame at y 100 with height 50 ends at 149, and a button at 150 is already below
            // it.
            const QRect lightRect(light->mapTo(&main, QPoint(0, 0)), light->size());
            QVERIFY(button->mapTo(&main, QPoint(0, 0)).y() > lightRect.bottom());
        } else {
            QVERIFY(holder);
            QCOMPARE(holder->title(), frame);
        }
    }

    void twentyThreeButtonsAndFiveFramesTopDown()
    {
        QuietFetches quiet;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        // findChildren searches at every depth, so a push button added anywhere in the window,
        // even outside the frames, changes this count.
        QCOMPARE(main.findChildren<QPushButton*>().size(), 23);
        QStringList titles;
        for (QGroupBox* frame : main.Frames)
            titles << frame->title();
        // This fixes which index of Frames is which: 1 is the construction frame, 2 the reactor's,
        // 3 the pumps' and 4 the lighting's. The position checks below, and the frame lookup for
        // button 22, rely on that order.
        QCOMPARE(titles, (QStringList{QStringLiteral("Paramètres physico-chimiques"),
                                      QStringLiteral("Construction de l'dudidure"), QStringLiteral("RAC"),
                                      QStringLiteral("Remontée et descente"), QStringLiteral("Eclairage")}));
        auto top = [&](QWidget* w) { return w->mapTo(&main, QPoint(0, 0)); };
        // Construction beside the reactor frame, both between the chemistry and the pumps.
        QCOMPARE(top(main.Frames[1]).y(), top(main.Frames[2]).y());
        QVERIFY(top(main.Frames[1]).x() < top(main.Frames[2]).x());
        QVERIFY(top(main.Frames[0]).y() < top(main.Frames[1]).y());
        QVERIFY(top(main.Frames[1]).y() < top(main.Frames[3]).y());
        QVERIFY(top(main.Frames[3]).y() < top(main.Frames[4]).y());
    }

    // Measures each button against its own font instead of against fixed sizes, so the check holds
    // whatever font the machine has. It also asks that the buttons lie wholly within the client
    // area and do not overlap each other.
    void noTextIsCutAndNothingOverlaps()
    {
        QuietFetches quiet;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        const QRect client = main.centralWidget()->rect();
        std::vector<QRect> placed;
        for (int i = 1; i <= 23; ++i) {
            QPushButton* b = main.Programme[i];
            // The width must leave 12 pixels beyond the text and the height 6 beyond the font, as
            // room for the button's border. A caption 90 pixels wide thus needs a button of at
            // least 102.
            QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(b->text()) + 12, qPrintable(b->text()));
            QVERIFY2(b->height() >= b->fontMetrics().height() + 6, qPrintable(b->text()));
            const QRect r(b->mapTo(main.centralWidget(), QPoint(0, 0)), b->size());
            QVERIFY2(client.contains(r), qPrintable(b->text()));
            // Each button is compared only with those placed before it, which covers every pair
            // once. Rectangles that merely touch do not intersect, so buttons may stand edge to
            // edge.
            for (const QRect& other : placed)
                QVERIFY2(!other.intersects(r), qPrintable(b->text()));
            placed.push_back(r);
        }
        for (QGroupBox* frame : main.Frames)
            QVERIFY(frame->width() >= frame->fontMetrics().horizontalAdvance(frame->title()) + 16);
        // A picture is saved only when the variable names a folder. Whether the saving succeeds is
        // not checked, so it has no effect on the result.
        if (qEnvironmentVariableIsSet("PELVARION_SCREENSHOTS"))
            main.grab().save(qEnvironmentVariable("PELVARION_SCREENSHOTS") + QStringLiteral("/launcher.png"));
    }

    void placedAtTheBottomLeftOfTheWorkArea()
    {
        QuietFetches quiet;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        // The available area leaves out the panels and task bars the system reports, and
        // frameGeometry counts the window's title bar and borders. The launcher as the keeper sees
        // it, borders included, must touch the left and bottom edges.
        const QRect area = main.screen()->availableGeometry();
        QCOMPARE(main.frameGeometry().left(), area.left());
        QCOMPARE(main.frameGeometry().bottom(), area.bottom());
    }

    void captionMarksATestBuild_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("caption");
        // With no published version known, the loaded launcher calls itself Beta, just as it does
        // when its own version is newer. Only an equal published version takes the word away:
        // 240502 against 240401 keeps it, 240502 against 240502 drops it.
        QTest::newRow("no version file") << "240502"
                                         << ""
                                         << "Pelvarion 240502 Beta";
        QTest::newRow("newer than published") << "240502"
                                              << "240401"
                                              << "Pelvarion 240502 Beta";
        QTest::newRow("published") << "240502"
                                   << "240502"
                                   << "Pelvarion 240502";
    }
    void captionMarksATestBuild()
    {
        QFETCH(QString, version);
        QFETCH(QString, latest);
        QFETCH(QString, caption);
        QuietFetches quiet;
        // Both globals are set before the window is built, so that the caption and the
        // disclaimer's title are made from the row's values.
        G_Version = version;
        G_LatestVersion = latest;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        QCOMPARE(main.windowTitle(), caption);
        QCOMPARE(LauncherCaption(), caption);
        QCOMPARE(Disclaimers().front().title, caption + QStringLiteral(" - AVERTISSEMENT"));
        // Compares two yes/no values, so one line covers all rows: the Beta sentence opens the
        // disclaimer exactly when the caption ends in Beta. The sentence is spelt with 240502, the
        // running version in each row, so a row with another version would need it built from that
        // row.
        QCOMPARE(
            Disclaimers().front().text.startsWith(QStringLiteral("Vous utilisez la version Beta 240502\n")),
            caption.endsWith(QStringLiteral(" Beta")));
    }

    // Shown before the version answer comes, the caption claims no Beta that answer may take back: at a
    // first start the running version alone, later what the version file kept from the last start says.
    void captionBeforeTheVersionAnswer_data()
    {
        QTest::addColumn<QByteArray>("kept"); // empty: a first start, no version file yet
        QTest::addColumn<QString>("caption");
        QTest::newRow("first start") << QByteArray() << "Pelvarion 240502";
        // The first field of the version file is the published version. Here 240401 is older than
        // the running 240502, hence Beta; the next row holds 240502 and gets none.
        QTest::newRow("kept: newer than published")
            << QByteArray("240401 240415 000000\r\n") << "Pelvarion 240502 Beta";
        QTest::newRow("kept: published") << QByteArray("240502 240415 000000\r\n") << "Pelvarion 240502";
    }
    void captionBeforeTheVersionAnswer()
    {
        QFETCH(QByteArray, kept);
        QFETCH(QString, caption);
        if (!kept.isEmpty())
            TestEnv::WriteBytes(G_DataPath + QStringLiteral("/VerCheck.key"), kept);
        G_Version = QStringLiteral("240502");
        // Emptied so that the caption can rest only on the kept file, or on nothing at a first
        // start. ShowLauncher is then called without Form_Load, so no disclaimer has to be
        // answered.
        G_LatestVersion.clear();
        Main main;
        main.ShowLauncher();
        QCOMPARE(main.windowTitle(), caption);
        QCOMPARE(LauncherCaption(), caption);
    }

    // --- Disclaimer ----------------------------------------------------------------------------------

    void disclaimerTextAndButtons()
    {
        QuietFetches quiet;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        const auto shown = Disclaimers();
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown[0].style, 48);
        // The third string is empty when the box has only two buttons. The other tests tell the
        // two forms of the disclaimer apart by that string.
        QCOMPARE(shown[0].buttons,
                 (QStringList{QStringLiteral("J'ai compris"), QStringLiteral("Je refuse"), QString()}));
        const QString text = shown[0].text;
        QVERIFY(text.contains(
            QStringLiteral("Il s'agit d'une version de test : merci d'y participer et de signaler "
                           "toute erreur éventuelle sur http://127.0.0.1:9/forum/\n\n")));
        QVERIFY(text.contains(
            QStringLiteral("Avant toute utilisation, merci de lire le mode d'emploi en cliquant sur "
                           "le menu Help ou sur http://127.0.0.1:9/Dudidure/PLVN/PLVN.php\n\n")));
        // Our own invitation names the forum's address.
        const QString after = text.mid(text.indexOf(QStringLiteral("PLVN.php\n\n")) + 10);
        QVERIFY(after.contains(QStringLiteral("http://127.0.0.1:9/forum/")));
        QVERIFY(!text.contains(QStringLiteral("INFORMATIONS")));
        QVERIFY(main.isVisible());
    }

    void disclaimerAnswers_data()
    {
        // A null QByteArray means that no file is written, while QByteArray("") writes an empty
        // one; the last row needs that difference. The meaning of the answer depends on the box: 2
        // refuses when there are two buttons, but with news it means "do not show again" and 3
        // refuses.
        QTest::addColumn<QByteArray>("verCheck"); // "" for no file
        QTest::addColumn<QString>("storedInfo");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("threeButtons");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QString>("infoAfter");
        const QByteArray news = TestEnv::ReadBytes(TestEnv::Fixture(QStringLiteral("launcher/VerCheck.key")));
        QTest::newRow("no version file, understood") << QByteArray() << "" << 1 << false << true << "";
        QTest::newRow("no version file, refused") << QByteArray() << "" << 2 << false << false << "";
        QTest::newRow("news, understood") << news << "" << 1 << true << true << "";
        QTest::newRow("news, not again") << news << "" << 2 << true << true << "240510";
        QTest::newRow("news, refused") << news << "" << 3 << true << false << "";
        // News is hidden only when the stored InfoVer is as recent as the news itself. With 240510
        // stored the box has two buttons, while with 240301 the news is newer than what was
        // dismissed and comes back.
        QTest::newRow("news already dismissed") << news << "240510" << 1 << false << true << "240510";
        QTest::newRow("older news dismissed") << news << "240301" << 1 << true << true << "240301";
        QTest::newRow("no news") << QByteArray("240501 240420 000000\r\nrien\r\n") << "" << 1 << false << true
                                 << "";
        // A news date without its text counts as no news, and so does a first line that cannot be
        // read. In both cases the start goes on with the two-button disclaimer instead of stopping
        // on a bad file.
        QTest::newRow("news line missing")
            << QByteArray("240501 240420 240510\r\n") << "" << 1 << false << true << "";
        QTest::newRow("damaged first line")
            << QByteArray("24x\r\ntexte\r\n") << "" << 1 << false << true << "";
        QTest::newRow("empty file") << QByteArray("") << "240510" << 1 << false << true << "240510";
    }
    void disclaimerAnswers()
    {
        QFETCH(QByteArray, verCheck);
        QFETCH(QString, storedInfo);
        QFETCH(int, answer);
        QFETCH(bool, threeButtons);
        QFETCH(bool, goesOn);
        QFETCH(QString, infoAfter);
        const QString path = G_DataPath + QStringLiteral("/VerCheck.key");
        // Tested with isNull and not isEmpty, so that the "empty file" row really writes a file of
        // zero bytes.
        if (!verCheck.isNull())
            TestEnv::WriteBytes(path, verCheck);
        if (!storedInfo.isEmpty())
            SetSetting(QStringLiteral("InfoVer"), storedInfo);
        QuietFetches quiet;
        Dialogs::Answer(answer);
        Main main;
        QCOMPARE(main.Form_Load(), goesOn);
        const auto shown = Disclaimers();
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(!shown[0].buttons.at(2).isEmpty(), threeButtons);
        QCOMPARE(shown[0].text.contains(QStringLiteral("INFORMATIONS")), threeButtons);
        if (threeButtons)
            QCOMPARE(shown[0].buttons.at(1), QStringLiteral("J'ai compris, ne plus montrer l'information"));
        // Among these rows only the second button of the three-button box changes InfoVer.
        // Understanding or refusing leaves the stored value as it was, even an older one.
        QCOMPARE(Setting(QStringLiteral("InfoVer")), infoAfter);
    }

    // The disclaimer needs an answer: Escape and its frame leave it open, and only the button pressed
    // decides, as the keeper gives it on the real box.
    void disclaimerNeedsAnAnswer_data()
    {
        QTest::addColumn<QByteArray>("verCheck"); // "" for no file
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("goesOn");
        const QByteArray news = TestEnv::ReadBytes(TestEnv::Fixture(QStringLiteral("launcher/VerCheck.key")));
        QTest::newRow("understood") << QByteArray() << "J'ai compris" << true;
        QTest::newRow("refused") << QByteArray() << "Je refuse" << false;
        QTest::newRow("news, understood") << news << "J'ai compris" << true;
        QTest::newRow("news, refused") << news << "Je refuse" << false;
    }
    void disclaimerNeedsAnAnswer()
    {
        QFETCH(QByteArray, verCheck);
        QFETCH(QString, button);
        QFETCH(bool, goesOn);
        if (!verCheck.isNull())
            TestEnv::WriteBytes(G_DataPath + QStringLiteral("/VerCheck.key"), verCheck);
        QuietFetches quiet;
        bool afterEscape = false, afterClose = false;
        // Here the real box is shown. The timer is queued before call.real(), which blocks until
        // the box closes, so the function fires inside the box's own event loop and acts there as
        // the keeper would.
        Dialogs::Handle([&](DialogCall& call) {
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<MyMsgBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                // The key goes to the widget that has the focus inside the box, as a real key
                // press would, and to the box itself when none has it.
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
                QCoreApplication::processEvents();
                afterEscape = box->isVisible();
                // Closes through the native window handle, which is the path taken by the close
                // button of the frame, and not through a method of the dialog. The box must still
                // be visible once the events have been processed.
                if (box->windowHandle())
                    box->windowHandle()->close();
                QCoreApplication::processEvents();
                afterClose = box->isVisible();
                // The button is found by its caption because its place varies: "Je refuse" is the
                // second button without news and the third with it. Cmd is counted from 1.
                for (int i = 1; i <= 3; ++i)
                    if (box->Cmd[size_t(i)]->text() == button)
                        box->Cmd[size_t(i)]->click();
                if (box->isVisible())
                    box->done(0); // the test fails below, it does not hang
            });
            return call.real();
        });
        Main main;
        QCOMPARE(main.Form_Load(), goesOn);
        // Both flags start false and are set only by the timer function, after it has found the
        // box. They therefore also prove that Escape and the close were really tried.
        QVERIFY(afterEscape);
        QVERIFY(afterClose);
        QCOMPARE(Disclaimers().size(), size_t(1));
        // The journal holds the button pressed and nothing else as the answer.
        QVERIFY(LogText().contains(button));
    }

    void newsLineBreaksAndPlace()
    {
        TestEnv::WriteBytes(G_DataPath + QStringLiteral("/VerCheck.key"),
                            TestEnv::ReadBytes(TestEnv::Fixture(QStringLiteral("launcher/VerCheck.key"))));
        QuietFetches quiet;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        // Checked with endsWith, so the news must come last in the box. Its lines are separated by
        // CR LF, while the disclaimer's own paragraphs use a plain LF.
        QVERIFY(Disclaimers().front().text.endsWith(QStringLiteral(
            "\r\n\r\nINFORMATIONS\r\nLe catalogue des pompes est enrichi.\r\nPensez à relire le mode "
            "d'emploi.")));
    }

    // --- Menus ---------------------------------------------------------------------------------------

    void menusAndTheirPages()
    {
        QuietFetches quiet;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        QCOMPARE(main.User->title(), QStringLiteral("Marc"));
        QCOMPARE(LauncherUserName(), QStringLiteral("Marc"));
        // The identifier's menu must be the only one on the left. Contact, help and the forum are
        // right-justified and are read through a separate list, in the order shown.
        QCOMPARE(LeftMenus(main.menuBar()), QList<QAction*>{main.User->menuAction()});
        QStringList titles;
        for (QAction* a : RightJustifiedMenus(main.menuBar()))
            titles << a->text();
        QCOMPARE(titles, (QStringList{QStringLiteral("Contact"), QStringLiteral("Aide"),
                                      QStringLiteral("Le Forum Tirvane")}));

        main.Contact->trigger();
        main.Aide->actions().at(0)->trigger();
        main.Aide->actions().at(2)->trigger();
        main.QJT->trigger();
        // The addresses are listed in the order of the triggers. The launcher's manual page uses
        // section 0 where a tool uses its own number, the third help entry opens the data folder,
        // and the mail's subject carries the running version.
        QCOMPARE(Dialogs::OpenedUrls(),
                 (QStringList{QStringLiteral("mailto:contact@pelvarion.invalid?Subject=PLVN 240502"),
                              QStringLiteral("http://127.0.0.1:9/Dudidure/PLVN/PLVN.php#0"), G_DataPath,
                              QStringLiteral("http://127.0.0.1:9/forum/")}));
    }

    // --- Tool buttons --------------------------------------------------------------------------------

    void clickOpensThenOnlyRaises()
    {
        QuietFetches quiet;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        QTest::mouseClick(main.Programme[11], Qt::LeftButton);
        ToolForm* angles = ToolWindow(11);
        QVERIFY(angles->IsLoaded());
        QVERIFY(angles->isVisible());
        QCOMPARE(angles->windowTitle(), QStringLiteral("Angles - Pelvarion 240502 Beta"));
        QCOMPARE(angles->HelpContextID, 11);
        QCOMPARE(G_StartCount, 1);
        // The file name is the moment of the start, year to second, followed by the identifier.
        // Its first line repeats that moment between the usage detail and the tool's statistical
        // name, with the identifier at the end.
        QCOMPARE(StatsFiles(), QStringList{QStringLiteral("240502140000Marc.use")});
        QVERIFY(TestEnv::ReadBytes(G_DataPath + QStringLiteral("/Stats/240502140000Marc.use"))
                    .startsWith("240502;240502140000;Angles;Marc\r\n"));
        QCOMPARE(LogText().count(QStringLiteral("Start Angles")), 1);

        // The tool's manual page opens at its own section.
        angles->AideMenu()->actions().at(0)->trigger();
        QCOMPARE(Dialogs::OpenedUrls().last(),
                 QStringLiteral("http://127.0.0.1:9/Dudidure/PLVN/PLVN.php#11"));

        // The clock moves on five seconds so that a wrongly counted second start would show. At
        // the same second its file would replace the first one, and the count of files would stay
        // at one either way.
        SetShellClockForTests(QDateTime(QDate(2024, 5, 2), QTime(14, 0, 5)));
        QTest::mouseClick(main.Programme[11], Qt::LeftButton);
        QCOMPARE(G_StartCount, 1);
        QCOMPARE(StatsFiles().size(), 1);
        QCOMPARE(LogText().count(QStringLiteral("Start Angles")), 1);

        // Closed, it starts again as a new start.
        angles->close();
        QTest::mouseClick(main.Programme[11], Qt::LeftButton);
        QCOMPARE(G_StartCount, 2);
        QCOMPARE(StatsFiles().size(), 2);
        QCOMPARE(LogText().count(QStringLiteral("Start Angles")), 2);
    }

    void everyButtonOpensItsWindow()
    {
        QuietFetches quiet;
        Dialogs::AnswerAll(int(vbYes)); // the disclaimer, then the fast-start questions
        Main main;
        QVERIFY(main.Form_Load());
        for (const ToolEntry& e : ToolTable()) {
            // Two minutes per index gives each tool a file name of its own and keeps the starts
            // slow: five consecutive indexes span 480 seconds, beyond the 300 at which fastStart
            // expects no question.
            SetShellClockForTests(QDateTime(QDate(2024, 5, 2), QTime(14, 0, 0)).addSecs(e.index * 120));
            main.Programme_Click(e.index);
            ToolForm* tool = ToolWindow(e.index);
            QVERIFY2(tool->IsLoaded(), qPrintable(e.formName));
            QCOMPARE(tool->windowTitle(), e.statName + QStringLiteral(" - Pelvarion 240502 Beta"));
            QCOMPARE(tool->HelpContextID, e.index);
            QVERIFY(LogText().contains(QStringLiteral("Start ") + e.statName));
        }
    }

    // A button reached with the keyboard opens its tool on Entrée, the keypad's one too, as on Space.
    void entreeOpensTheFocusedButtonsTool_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Entrée") << int(Qt::Key_Return) << int(Qt::NoModifier);
        // The keypad's key arrives as Key_Enter with the keypad modifier, and not as Key_Return.
        // Code that tests for Return alone, or for no modifier at all, would miss it.
        QTest::newRow("the keypad's Entrée") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void entreeOpensTheFocusedButtonsTool()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QuietFetches quiet;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        QPushButton* button = main.Programme[4];
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QPointer<ToolForm> tool = main.Tools[4];
        QVERIFY2(tool && tool->IsLoaded(), "Log Book did not open");
        QCOMPARE(tool->windowTitle(), QStringLiteral("Log Book - Pelvarion 240502 Beta"));
        QCOMPARE(G_StartCount, 1);
        // An entry of Tools stays null until its window is built, so this shows that the key
        // opened the focused button's tool and no other.
        for (int i = 1; i <= 23; ++i)
            QVERIFY2(i == 4 || !main.Tools[i], qPrintable(main.Programme[i]->text()));
    }

    // The arrows go to the button the keeper sees on that side: up and down in the column shown, left
    // and right in the row, from frame to frame; at the edge of the grid the keyboard stays.
    void arrowsMoveInTheGridShown_data()
    {
        // The rows hold button numbers, and they describe the layout as drawn rather than the
        // numeric order: down from 4 goes to 19, and right from 5 crosses into another frame to 9.
        // Where "to" equals "from", the focus must stay. Moving a button in the window means
        // revising these rows.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        const int up = Qt::Key_Up, down = Qt::Key_Down, left = Qt::Key_Left, right = Qt::Key_Right;
        QTest::newRow("Log Book, down: Balling under it") << 4 << down << 19;
        QTest::newRow("Log Book, up: Salinité") << 4 << up << 1;
        QTest::newRow("Log Book, right: Analyse labo") << 4 << right << 14;
        QTest::newRow("Analyse labo, left: Log Book") << 14 << left << 4;
        QTest::newRow("Analyse labo, down: Evaporation") << 14 << down << 21;
        QTest::newRow("Photomètre, up: Supplémentation") << 18 << up << 3;
        QTest::newRow("Balling, down: the glass in the frame below") << 19 << down << 5;
        QTest::newRow("Osmoseur, down: Débitmètre in the frame below") << 23 << down << 9;
        // Two frames side by side under one row: the button most under, not the one whose left edge
        // is nearest.
        QTest::newRow("Evaporation, down: the glass, most under it") << 21 << down << 5;
        QTest::newRow("Surverse, down: Spectro-Photomètre, most under it") << 8 << down << 13;
        QTest::newRow("the glass, right: Débitmètre beside") << 5 << right << 9;
        QTest::newRow("Règlage, left: Porte-à-faux beside") << 10 << left << 6;
        QTest::newRow("the glass, down: Porte-à-faux") << 5 << down << 6;
        QTest::newRow("Porte-à-faux, down: the pumps") << 6 << down << 7;
        QTest::newRow("Règlage, down: Surverse") << 10 << down << 8;
        QTest::newRow("Pompes, down: Répartition") << 7 << down << 11;
        QTest::newRow("Répartition, up: Pompes") << 11 << up << 7;
        QTest::newRow("Luxmètre, down: Conception rampe LED") << 12 << down << 16;
        QTest::newRow("Choix Dudidure, down: Spectro-CCT below the frame") << 20 << down << 22;
        QTest::newRow("Spectro-CCT, up: Choix Dudidure") << 22 << up << 20;
        QTest::newRow("Salinité, up: stays") << 1 << up << 1;
        QTest::newRow("Salinité, left: stays") << 1 << left << 1;
        QTest::newRow("Supplémentation, right: stays") << 3 << right << 3;
        QTest::newRow("Choix luminaire, down: stays") << 17 << down << 17;
        QTest::newRow("Spectro-CCT, down: stays") << 22 << down << 22;
        QTest::newRow("Spectro-CCT, right: stays") << 22 << right << 22;
    }
    void arrowsMoveInTheGridShown()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        QuietFetches quiet;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        main.activateWindow();
        // QApplication::focusWidget is null as long as no window of the program is active. Without
        // this wait the focus check that follows could fail for reasons that have nothing to do
        // with the arrows.
        QVERIFY(QTest::qWaitForWindowActive(&main));
        main.Programme[from]->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), main.Programme[from]);
        QTest::keyClick(main.Programme[from], Qt::Key(key));
        QWidget* now = QApplication::focusWidget();
        QVERIFY(now);
        // Compares names instead of pointers, so that a failure prints which button received the
        // focus.
        QCOMPARE(now->objectName(), main.Programme[to]->objectName());
        // Moving opens nothing.
        for (int i = 1; i <= 23; ++i)
            QVERIFY2(!main.Tools[i], qPrintable(main.Programme[i]->text()));
    }

    void toolWindowsAreBuiltOnlyWhenTheirButtonIsPressed()
    {
        // Every tool counts the windows it builds.
        std::map<int, int> built;
        // The entry is captured by value because each factory outlives its turn of the loop, while
        // the counter is shared by reference and lives to the end of the test. The factories build
        // the plain frame, so only the moment of building is under test.
        for (const ToolEntry& e : ToolTable())
            RegisterToolWindow(e.formName, [&built, e] {
                ++built[e.index];
                return new ToolForm(e.formName, e.statName);
            });
        auto toolsOnScreen = [] {
            int count = 0;
            // topLevelWidgets lists hidden windows too. A tool built in advance and kept hidden
            // would be counted here, which is what the test has to exclude.
            for (QWidget* w : QApplication::topLevelWidgets())
                count += qobject_cast<ToolForm*>(w) ? 1 : 0;
            return count;
        };
        QuietFetches quiet;
        Dialogs::AnswerAll(int(vbYes)); // the disclaimer, then the fast-start questions
        Main main;
        QVERIFY(main.Form_Load());
        QVERIFY(main.isVisible());
        QVERIFY(built.empty());
        QCOMPARE(toolsOnScreen(), 0);
        for (const ToolEntry& e : ToolTable())
            QVERIFY2(!main.Tools[e.index], qPrintable(e.formName));

        // Each tool is pressed three times: the first press builds and starts it, the second finds
        // it open, the third comes after its closing. The factory's count must stay at 1
        // throughout, so closing a tool keeps its window for later.
        for (int index : {17, 14, 1}) {
            SetShellClockForTests(QDateTime(QDate(2024, 5, 2), QTime(14, 0, 0)).addSecs(index * 120));
            QTest::mouseClick(main.Programme[index], Qt::LeftButton);
            QCOMPARE(built[index], 1);
            QPointer<ToolForm> tool = main.Tools[index];
            QVERIFY(tool && tool->IsLoaded());
            // Pressed again while open, then after closing: the same window, never a second one.
            QTest::mouseClick(main.Programme[index], Qt::LeftButton);
            QVERIFY(tool->close());
            QTest::mouseClick(main.Programme[index], Qt::LeftButton);
            QCOMPARE(built[index], 1);
            QVERIFY(main.Tools[index] == tool);
            QVERIFY(tool->IsLoaded());
        }
        // One entry in the map for each tool pressed, and as many tool windows in the program,
        // hidden ones included: opening one tool must not build another.
        QCOMPARE(int(built.size()), 3);
        QCOMPARE(toolsOnScreen(), 3);
    }

    void handOffFieldsCleared_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("fromAnglesAfter");
        QTest::newRow("luminaire catalogue") << 17 << false;
        QTest::newRow("light distribution") << 11 << true;
        QTest::newRow("seawater") << 1 << true;
    }
    void handOffFieldsCleared()
    {
        QFETCH(int, index);
        QFETCH(bool, fromAnglesAfter);
        QuietFetches quiet;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        // Set after Form_Load, so that what is observed is the click's doing. The template name is
        // cleared for each of the three tools, but the G_FromAngles flag only for the luminaire
        // catalogue, button 17.
        G_TemplateName = QStringLiteral("Rampe 60");
        G_FromAngles = true;
        main.Programme_Click(index);
        QVERIFY(G_TemplateName.isEmpty());
        QCOMPARE(G_FromAngles, fromAnglesAfter);
    }

    void fastStart_data()
    {
        QTest::addColumn<QList<int>>("seconds"); // moment of each start after the first
        QTest::addColumn<bool>("warns");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("minutesText");
        // The question needs a fifth start, so four in the same second pass. With five, the time
        // from the first to the last decides: 299 seconds warns, 300 does not. The minutes shown
        // are whole: 150 seconds reads as 3 and 299 as 5, while zero reads 0 in the detail but 1
        // in the question.
        QTest::newRow("four starts never warn") << QList<int>{0, 0, 0, 0} << false << "240502"
                                                << "";
        QTest::newRow("five in three minutes") << QList<int>{0, 10, 20, 30, 150} << true << "- 5/ 3"
                                               << " modules en moins de 3 minutes :";
        QTest::newRow("five just under five minutes") << QList<int>{0, 60, 120, 180, 299} << true << "- 5/ 5"
                                                      << " modules en moins de 5 minutes :";
        QTest::newRow("five in exactly five minutes") << QList<int>{0, 60, 120, 180, 300} << false << "240502"
                                                      << "";
        QTest::newRow("five in one second") << QList<int>{0, 0, 0, 0, 0} << true << "- 5/ 0"
                                            << " modules en moins de 1 minutes :";
    }
    void fastStart()
    {
        QFETCH(QList<int>, seconds);
        QFETCH(bool, warns);
        QFETCH(QString, detail);
        QFETCH(QString, minutesText);
        QuietFetches quiet;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        const QDateTime start(QDate(2024, 5, 2), QTime(14, 0, 0));
        const int tools[] = {5, 6, 7, 8, 9};
        for (int i = 0; i < seconds.size(); ++i) {
            SetShellClockForTests(start.addSecs(seconds[i]));
            // The answer is queued only just before the last start, the one expected to ask.
            if (warns && i == seconds.size() - 1)
                Dialogs::Answer(int(vbYes));
            QTest::mouseClick(main.Programme[tools[i]], Qt::LeftButton);
        }
        const int index = tools[seconds.size() - 1];
        QVERIFY(ToolWindow(index)->IsLoaded());
        QCOMPARE(main.UsageDetail, detail);
        const QString last =
            G_DataPath + QStringLiteral("/Stats/") + G_TimeStamp + QStringLiteral("Marc.use");
        // The usage detail is the first field of the last start's file: the version for an
        // ordinary start, or for a fast one the count and the minutes, such as "- 5/ 3".
        // G_TimeStamp still holds that last start's moment, so it gives the file's name.
        QVERIFY(TestEnv::ReadBytes(last).startsWith(detail.toLatin1() + ';'));
        std::vector<Dialogs::Shown> questions;
        // The disclaimer is a MessageBoxEx, so only the fast-start question can be among these.
        for (const auto& s : Dialogs::ShownList())
            if (s.kind == DialogKind::MessageBox)
                questions.push_back(s);
        QCOMPARE(questions.size(), size_t(warns ? 1 : 0));
        if (warns) {
            QCOMPARE(questions[0].style, 36);
            QCOMPARE(questions[0].title, QStringLiteral("Pelvarion 240502 Beta"));
            QVERIFY(questions[0].text.startsWith(
                QStringLiteral("Vous avez démarré 5") + minutesText +
                QStringLiteral("\navez-vous pris le temps de les examiner en détail ?")));
            QVERIFY(
                questions[0].text.endsWith(QStringLiteral("\n\nVoulez vous vraiment démarrer le module ") +
                                           main.Programme[index]->text() + QStringLiteral(" ?")));
            QVERIFY(
                questions[0].text.contains(QStringLiteral("http://127.0.0.1:9/Dudidure/PLVN/PLVN.php\n\n")));
            QVERIFY(LogText().contains(QStringLiteral("Reply : Oui")));
        }
    }

    void fastStartAnsweredNoStartsANewSeries()
    {
        QuietFetches quiet;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        for (int index : {5, 6, 7, 8})
            main.Programme_Click(index);
        QCOMPARE(StatsFiles().size(), 1); // all in the same second: each replaces the one before
        // The four starts before it and this one all fall at 14:00:00, so the fifth asks. Answered
        // Non, it must open nothing, leave no journal line and bring the counter back to zero.
        Dialogs::Answer(int(vbNo));
        main.Programme_Click(9);
        QVERIFY(!ToolWindow(9)->IsLoaded());
        QCOMPARE(G_StartCount, 0);
        QVERIFY(!LogText().contains(QStringLiteral("Start Débitmètre")));
        // The next four starts are a new series: no question, even in the same second.
        for (int index : {9, 10, 11, 12})
            main.Programme_Click(index);
        // Had the refusal left the counter at 4, the first of these clicks would have been a fifth
        // start and asked again. Starting from zero they reach 4, and the usage detail is the
        // plain version.
        QCOMPARE(G_StartCount, 4);
        QVERIFY(ToolWindow(12)->IsLoaded());
        QCOMPARE(main.UsageDetail, QStringLiteral("240502"));
    }

    void toolThatClosesItselfLeavesNoTrace()
    {
        RegisterToolWindow(QStringLiteral("Pompes"), [] { return new SelfClosing; });
        QuietFetches quiet;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        // The wait window and the wait cursor are put up before the click, in the state a slow
        // load leaves them. The launcher must take both down even though the tool closed itself
        // before it was ever shown.
        SetWaitMessage(QStringLiteral("Chargement\r\nmerci de patienter ..."));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        main.Programme_Click(7);
        QVERIFY(!ToolWindow(7)->IsLoaded());
        QVERIFY(!G_SkipSave);
        QVERIFY(!WaitWindow());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(StatsFiles().isEmpty());
        QVERIFY(!LogText().contains(QStringLiteral("Start Pompes")));
        QVERIFY(main.isVisible());
        // Another tool then starts as usual.
        main.Programme_Click(8);
        QVERIFY(ToolWindow(8)->IsLoaded());
        QCOMPARE(StatsFiles().size(), 1);
    }

    // --- The keeper's identifier ---------------------------------------------------------------------

    void firstStartAsksForTheIdentifier_data()
    {
        QTest::addColumn<QString>("typed"); // "": the proposed name left as it is
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored"); // "*": the proposed name
        QTest::newRow("proposed name") << "" << true << "*";
        QTest::newRow("own name") << "Corail_42" << true << "Corail_42";
        // A typed character that breaks the rule is dropped, not replaced: the blank, the "é" and
        // the "!" of "Ma rée-2!" go, and the plain "e" stays, giving "Mare-2". A stored name is
        // cleaned differently, its accented letters becoming plain ones.
        QTest::newRow("blanks and accents refused") << "Ma rée-2!" << true << "Mare-2";
        QTest::newRow("cancelled keeps the proposed name") << "Corail" << false << "*";
    }
    void firstStartAsksForTheIdentifier()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        // Both the global identifier and the launcher's own copy are emptied, which makes this a
        // first start. That undoes what init set for the other tests.
        G_UserID.clear();
        SetLauncherUserName(QString());
        QuietFetches quiet;
        Dialogs::Answer(1); // the disclaimer
        QString proposed;
        // Serves the second box, the disclaimer having taken the answer queued before it. The
        // proposed name is read before anything is typed over it, because the rows marked "*"
        // expect that very name to be stored.
        Dialogs::Handle([&](DialogCall& call) {
            auto* dialog = qobject_cast<UserIdentifier*>(call.window);
            proposed = dialog->Name->text();
            if (!typed.isEmpty())
                Ui::Type(dialog->Name, typed);
            return QVariant(accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        });
        Main main;
        QVERIFY(main.Form_Load());
        const auto& shown = Dialogs::ShownList();
        QCOMPARE(shown.size(), size_t(2));
        QCOMPARE(shown[0].kind, DialogKind::MessageBoxEx); // after the disclaimer
        QCOMPARE(shown[1].name, QString("UserIdentifier"));
        // A generated name is "recif-" and eight lowercase letters or digits, so it keeps the
        // identifier rule by itself and can be stored even when the keeper cancels.
        QVERIFY2(QRegularExpression("^recif-[a-z0-9]{8}$").match(proposed).hasMatch(), qPrintable(proposed));
        const QString expected = stored == "*" ? proposed : stored;
        QCOMPARE(Setting("UserID"), expected);
        QCOMPARE(G_UserID, expected);
        QCOMPARE(main.User->title(), expected);
        QCOMPARE(LauncherUserName(), expected);

        // The User menu changes it.
        Dialogs::Handle([](DialogCall& call) {
            Ui::Type(qobject_cast<UserIdentifier*>(call.window)->Name, "Lagon");
            return QVariant(int(QDialog::Accepted));
        });
        main.ChangeUser->trigger();
        QCOMPARE(Setting("UserID"), QString("Lagon"));
        QCOMPARE(main.User->title(), QString("Lagon"));
        QCOMPARE(LauncherUserName(), QString("Lagon"));
        // Cancelled or emptied: nothing changes.
        for (const QString& text : {QString("Autre"), QString()}) {
            Dialogs::Handle([text](DialogCall& call) {
                Ui::Type(qobject_cast<UserIdentifier*>(call.window)->Name, text);
                return QVariant(int(text.isEmpty() ? QDialog::Accepted : QDialog::Rejected));
            });
            main.ChangeUser->trigger();
            QCOMPARE(Setting("UserID"), QString("Lagon"));
        }
    }

    // An identifier the settings file holds from an earlier version, or edited by hand, that breaks
    // the rule: the start brings the identifier box back, proposing its cleaned form, and the keeper
    // leaves it with an identifier that keeps the rule whatever the answer.
    void storedIdentifierBreakingTheRuleIsAskedAgain_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("proposed"); // "*": a generated name
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accent") << "José"
                                << "Jose" << true;
        // Cancelling does not bring the bad name back: the cleaned form shown in the box is stored
        // all the same, here "Francoise". "José" likewise becomes "Jose", "../x" keeps only its
        // "x", and sixty letters are cut to 24.
        QTest::newRow("cedilla, cancelled") << "Françoise"
                                            << "Francoise" << false;
        QTest::newRow("punctuation") << "Marc!"
                                     << "Marc" << true;
        QTest::newRow("path") << "../x"
                              << "x" << true;
        QTest::newRow("path, cancelled") << "../x"
                                         << "x" << false;
        QTest::newRow("empty") << ""
                               << "*" << true;
        QTest::newRow("blanks only") << "   "
                                     << "*" << false;
        QTest::newRow("60 characters") << QString(60, u'k') << QString(24, u'k') << true;
    }
    void storedIdentifierBreakingTheRuleIsAskedAgain()
    {
        QFETCH(QString, stored);
        QFETCH(QString, proposed);
        QFETCH(bool, accepted);
        // Stored before PrepareLocal, which reads it into G_UserID in place of the "Marc" set by
        // init. The instance lock is released on both sides, so that none is carried into that
        // call or left after it.
        SetSetting(QStringLiteral("UserID"), stored);
        ReleaseInstanceLock();
        QVERIFY(Connexion().PrepareLocal());
        ReleaseInstanceLock();
        // At this point the identifier is still exactly as stored, broken or not. The cleaning and
        // the question come later, in Form_Load.
        QCOMPARE(G_UserID, stored);
        QuietFetches quiet;
        Dialogs::Answer(1); // the disclaimer
        QString shown;
        QString prompt;
        Dialogs::Handle([&](DialogCall& call) {
            auto* dialog = qobject_cast<UserIdentifier*>(call.window);
            shown = dialog->Name->text();
            prompt = dialog->Prompt->text();
            return QVariant(accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        });
        Main main;
        QVERIFY(main.Form_Load());
        const auto& dialogs = Dialogs::ShownList();
        QCOMPARE(dialogs.size(), size_t(2));
        QCOMPARE(dialogs[1].name, QString("UserIdentifier"));
        if (proposed == "*")
            QVERIFY2(QRegularExpression("^recif-[a-z0-9]{8}$").match(shown).hasMatch(), qPrintable(shown));
        else
            QCOMPARE(shown, proposed);
        // A stored identifier is named, so that the keeper knows why the box came back.
        QCOMPARE(prompt.startsWith(QStringLiteral("Votre identifiant « ")), !stored.trimmed().isEmpty());
        // The same value is expected whether the box was accepted or cancelled, and in all four
        // places where the identifier is held: the settings, the global, the launcher's name and
        // the menu title.
        QCOMPARE(Setting("UserID"), shown);
        QCOMPARE(G_UserID, shown);
        QCOMPARE(LauncherUserName(), shown);
        QCOMPARE(main.User->title(), shown);
    }

    void storedIdentifierKeepingTheRuleIsNotAsked()
    {
        // Mixes a capital, a digit, an underscore and a hyphen, all of which the rule allows. The
        // single dialog counted below is then the disclaimer.
        SetSetting(QStringLiteral("UserID"), QStringLiteral("Recif_2-b"));
        ReleaseInstanceLock();
        QVERIFY(Connexion().PrepareLocal());
        ReleaseInstanceLock();
        QuietFetches quiet;
        Dialogs::Answer(1);
        Main main;
        QVERIFY(main.Form_Load());
        QCOMPARE(Dialogs::ShownList().size(), size_t(1));
        QCOMPARE(G_UserID, QStringLiteral("Recif_2-b"));
        QCOMPARE(main.User->title(), QStringLiteral("Recif_2-b"));
    }

    void generatedIdentifiersDiffer()
    {
        QSet<QString> seen;
        // Eight characters out of 36 give about 2.8 million million names, so a repeat among fifty
        // would point to a generator that does not vary from call to call, such as one seeded from
        // the clock each time.
        for (int k = 0; k < 50; ++k)
            seen.insert(GeneratedUserID());
        QCOMPARE(seen.size(), 50);
    }
};

// The moc file is included after the class because the class with Q_OBJECT is defined in this
// source and not in a header. The generated code needs the full definition above it.
PELVARION_TEST_MAIN(TestLauncher)
#include "test_launcher.moc"
