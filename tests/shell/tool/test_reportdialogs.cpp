/*
 * Drives the tank and pump/luminaire report dialogs with simulated typing and clicks, then checks
 * the messages shown, the text left in the boxes, and the subject and message sent. A typical test
 * builds a dialog, calls Form_Load, shows it, sets the answer for the coming message box and only
 * then types or clicks. The caption, the user id and the report kind are globals, so they are set
 * before a dialog is built. Tests that need a successful send start a local server first and read
 * the request back from it.
 */
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/core/Settings.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ReportDialogs.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QUrlQuery>
#include <memory>

#include "support/TestServer.h"

namespace {

// Looks a box up by its Qt object name, which is case-sensitive: the data rows must say "SLo" but
// "Sla". An unknown name gives null, and the callers use the pointer directly.
QLineEdit* SizeBox(NewTank& d, const QString& name)
{
    return d.findChild<QLineEdit*>(name);
}

void Click(QPushButton* button)
{
    // Sends mouse press and release events instead of calling click(), so the dialog has to be
    // shown beforehand.
    QTest::mouseClick(button, Qt::LeftButton);
}
// An option button takes a click on its round mark, whatever the width its layout gives it.
void Choose(QRadioButton* option)
{
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

// A tank typed in as a user would; overflow and belt left empty.
void TypeAlphaTank(NewTank& d)
{
    // These six fields are the ones the dialog insists on, so after this a click on Command goes
    // straight to sending without a refusal.
    Ui::Type(d.Brand, QStringLiteral("Alpha"));
    Ui::Type(d.Model, QStringLiteral("X 60"));
    Ui::Type(d.Lo, QStringLiteral("60"));
    Ui::Type(d.La, QStringLiteral("40"));
    Ui::Type(d.H, QStringLiteral("50"));
    Ui::Type(d.E, QStringLiteral("8"));
}

// Expected ending of the missing-brand and missing-model messages; the messages about missing
// sizes do not have it. The line breaks are CR LF and count in the comparison.
const QString kTankNote = QStringLiteral(
    "\r\nPour les bacs sans marque vous pouvez utiliser les fonctions du menu «fichiers» :\r\n- "
    "«enregistrer» permet de "
    "sauver la configuration actuelle;\r\n- «ouvrir» permet de recharger une configuration enregistrée.");

// Adds to the test server a way to read back what a dialog sent. It has to be started before the
// click that sends.
struct Server : TestServer {
    // Message and subject of the last report message the server took.
    std::pair<QString, QString> LastMessage() const
    {
        // Walks from the newest request backwards, skipping those to other paths, so earlier
        // traffic does not matter. With no match the result is a pair of empty strings, which
        // fails the comparison in the calling test.
        for (auto it = server.requests().rbegin(); it != server.requests().rend(); ++it) {
            if (!it->path.contains(QStringLiteral("VIZOvevaZer")))
                continue;
            // The values travel as percent-encoded Windows-1252, as the maker's scripts read them.
            const QUrlQuery query(QString::fromLatin1(it->query));
            // A lone Windows-1252 byte such as %E8 is not valid UTF-8, so QUrlQuery leaves it
            // percent-encoded. The second decoding turns it into the byte E8, and FromAnsi makes
            // that "è". Reading the value as ordinary UTF-8 would spoil the accents.
            auto value = [&](const QString& key) {
                return FromAnsi(QByteArray::fromPercentEncoding(
                    query.queryItemValue(key, QUrl::PrettyDecoded).toLatin1()));
            };
            return {value(QStringLiteral("Message")), value(QStringLiteral("Subject"))};
        }
        return {};
    }
};

} // namespace

// Qt Test runs each private slot as a test and pairs a slot with the one of the same name ending
// in _data, whose rows it fetches by column name.
class TestReportDialogs : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // inherits dialogs or globals from the one before. The caption reappears in the expected
    // titles and "u1" in the expected subjects.
    void init()
    {
        TestEnv::Fresh();
        SetLauncherCaption(QStringLiteral("Pelvarion"));
        G_UserID = QStringLiteral("u1");
    }

    void tankCaptionAndNoPositionAtLoad()
    {
        NewTank d;
        // Marking an option before the load makes the check below mean something. Qt ignores
        // setChecked(false) on the checked button of an auto-exclusive group, so a load that did
        // no more than that would leave this one marked.
        d.Pos[1]->setChecked(true);
        d.Form_Load();
        QCOMPARE(d.windowTitle(), QStringLiteral("NewTank - Pelvarion"));
        for (QRadioButton* option : d.Pos)
            QVERIFY(!option->isChecked());
    }

    void sizeBoxesTakeNumbersOnly_data()
    {
        // The columns are the box's object name, the text typed, the messages expected and the
        // text left. A refused text is cut back to its leading number, rounded to a whole one:
        // "12a" leaves "12". An accepted text stays as typed, decimals included.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("left");
        const QString lo = QStringLiteral("La longueur doit être numérique");
        QTest::newRow("letter after digits") << "Lo"
                                             << "12a" << QStringList{lo} << "12";
        QTest::newRow("decimal accepted") << "Lo"
                                          << "1.5" << QStringList() << "1.5";
        QTest::newRow("negative accepted") << "La"
                                           << "-3" << QStringList() << "-3";
        // Halves go to the even neighbour: 2.5 becomes 2 here, while 3.5 becomes 4 in the next
        // row. Plain rounding up would give 3 here and still pass the next row, so both are
        // needed.
        QTest::newRow("half rounds to even")
            << "H"
            << "2.5x" << QStringList{QStringLiteral("La hauteur doit être numérique")} << "2";
        QTest::newRow("half rounds up to even")
            << "E"
            << "3.5x" << QStringList{QStringLiteral("L'épaisseur du verre doit être numérique")} << "4";
        QTest::newRow("negative rewrite")
            << "SLo"
            << "-7x" << QStringList{QStringLiteral("La longueur de la surverse doit être numérique")}
            << "-7";
        // The refusal waits for the pause: the keeper's second letter is not lost, and one message
        // tells of both.
        QTest::newRow("letters alone empty the box")
            << "Sla"
            << "ab" << QStringList{QStringLiteral("La largeur de la surverse doit être numérique")} << "";
        QTest::newRow("a comma's half rounds to even")
            << "La"
            << "2,5x" << QStringList{QStringLiteral("La largeur doit être numérique")} << "2";
        QTest::newRow("beyond any number")
            << "H"
            << "1E400x" << QStringList{QStringLiteral("La hauteur doit être numérique")} << "";
        // A leading number that is too large empties the box; it is not clamped to a limit.
        QTest::newRow("too large for the box")
            << "CLo"
            << "40000x" << QStringList{QStringLiteral("La longueur de la ceinture doit être numérique")}
            << "";
        // A trailing space alone is enough for a refusal, and the rewrite drops it.
        QTest::newRow("belt width") << "CLa"
                                    << "5 "
                                    << QStringList{QStringLiteral(
                                           "La largeur de la ceinture doit être numérique")}
                                    << "5";
    }
    void sizeBoxesTakeNumbersOnly()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QStringList, messages);
        QFETCH(QString, left);
        NewTank d;
        d.Form_Load();
        d.show();
        // The answer is set before typing because the message comes up while Ui::Type is still
        // running: that call covers the settling pause too, unlike Ui::Keys.
        Dialogs::AnswerAll(vbOK);
        Ui::Type(SizeBox(d, box), typed);
        QCOMPARE(Dialogs::Texts(), messages);
        // Rows that expect no message pass through this loop without a turn.
        for (const auto& shown : Dialogs::ShownList()) {
            QCOMPARE(shown.style, 48);
            QCOMPARE(shown.title, QStringLiteral("NewTank - Pelvarion"));
        }
        QCOMPARE(SizeBox(d, box)->text(), left);
        // Busy must be down again once the typing is dealt with, whether or not the box was
        // rewritten.
        QVERIFY(!d.Busy);
    }

    void sizeBoxesTakeTheDecimalComma_data()
    {
        QTest::addColumn<QString>("box");
        for (const char* box : {"Lo", "La", "H", "E", "SLo", "Sla", "CLo", "CLa"})
            QTest::newRow(box) << box;
    }
    void sizeBoxesTakeTheDecimalComma()
    {
        // "1,5" is a size as "1.5" is, kept as typed; no box at any key, nor at the pause.
        QFETCH(QString, box);
        NewTank d;
        d.Form_Load();
        d.show();
        QLineEdit* b = SizeBox(d, box);
        // Ui::Keys stops short of the pause, so the checks can be made twice: right after the keys
        // and again once the typing has settled.
        Ui::Keys(b, QStringLiteral("1,5"));
        QVERIFY(Dialogs::ShownList().empty());
        QCOMPARE(b->text(), QStringLiteral("1,5"));
        Ui::Pause();
        QVERIFY(Dialogs::ShownList().empty());
        QCOMPARE(b->text(), QStringLiteral("1,5"));
        QCOMPARE(TypedNumber(b->text()), 1.5);
        // The message carries the text of the box, not the number parsed from it, so the comma
        // survives although TypedNumber reads 1.5. All eight sizes follow an equals sign, which
        // lets one check serve every row.
        QVERIFY(d.Message().contains(QStringLiteral("=1,5")));
    }

    void aRefusalWaitsForThePause()
    {
        // A letter among the digits: the keeper types on, and the box speaks once the typing settles.
        NewTank d;
        d.Form_Load();
        d.show();
        Ui::Keys(d.Lo, QStringLiteral("1a5"));
        QVERIFY(Dialogs::ShownList().empty());
        QCOMPARE(d.Lo->text(), QStringLiteral("1a5"));
        // Set only now, since no message may appear during the keys themselves. At the pause "1a5"
        // is cut at the letter, so the 5 typed after it goes too and "1" is left.
        Dialogs::Answer(vbOK);
        Ui::Pause();
        QCOMPARE(Dialogs::Texts(), QStringList{QStringLiteral("La longueur doit être numérique")});
        QCOMPARE(d.Lo->text(), QStringLiteral("1"));
        QVERIFY(!d.Busy);
    }

    void clearedBoxDoesNotSwallowTheNextChange()
    {
        NewTank d;
        d.Form_Load();
        d.show();
        // The box needs some content first, otherwise clearing it would change nothing and no
        // check would be triggered.
        Ui::Type(d.Lo, QStringLiteral("60"));
        Dialogs::AnswerAll(vbOK);
        // Emptying a box counts as a refusal too. Its rewrite sets empty text over empty text, for
        // which Qt emits no textChanged, so a flag lowered only by that signal would still be up
        // when the next box is typed in.
        Ui::Clear(d.Lo);
        QCOMPARE(Dialogs::Texts(), QStringList{QStringLiteral("La longueur doit être numérique")});
        QCOMPARE(d.Lo->text(), QString());
        // The very next change in another box is checked, not taken for the rewrite.
        Ui::Type(d.La, QStringLiteral("x"));
        QCOMPARE(Dialogs::LastText(), QStringLiteral("La largeur doit être numérique"));
        QCOMPARE(d.La->text(), QString());
    }

    void tankSubjectAndMessageAsTyped()
    {
        NewTank d;
        d.Form_Load();
        d.show();
        TypeAlphaTank(d);
        QVERIFY(Dialogs::ShownList().empty());
        QCOMPARE(d.Subject(), QStringLiteral("Nouvel dudidure commercial : Alpha / X 60 (u1)"));
        // Empty optional fields keep their labels, and "Surverse " keeps its trailing space when
        // no position is chosen. Longueur and Largeur occur for both the tank and the overflow, so
        // only their order tells them apart.
        QCOMPARE(d.Message(),
                 QStringLiteral("Longueur=60<br>Largeur=40<br>Hauteur=50<br>Verre=8<br>Surverse "
                                "<br>Longueur=<br>Largeur=<br>Largeur ceinture<br>en longueur=<br>en "
                                "largeur="));
        Ui::Type(d.SLo, QStringLiteral("20"));
        Ui::Type(d.Sla, QStringLiteral("15.5"));
        // Pos[2] is the option that puts "Droite" after "Surverse" in the message.
        Choose(d.Pos[2]);
        Ui::Type(d.CLo, QStringLiteral("6"));
        Ui::Type(d.CLa, QStringLiteral("7"));
        QCOMPARE(d.Message(),
                 QStringLiteral("Longueur=60<br>Largeur=40<br>Hauteur=50<br>Verre=8<br>Surverse "
                                "Droite<br>Longueur=20<br>Largeur=15.5<br>Largeur ceinture<br>en "
                                "longueur=6<br>en largeur=7"));
    }

    void tankRequiredFieldsAllChecked_data()
    {
        QTest::addColumn<bool>("brandAndModel");
        QTest::addColumn<QStringList>("messages");
        // One click reports all the gaps, one message after another, and the list comparison fixes
        // their order: brand, model, glass, height, width, length. Overflow and belt are not asked
        // for.
        QTest::newRow("empty form") << false
                                    << QStringList{
                                           QStringLiteral("Vous devez indiquer une marque.") + kTankNote,
                                           QStringLiteral("Vous devez indiquer un modèle.") + kTankNote,
                                           QStringLiteral("Vous devez indiquer l'épaisseur du verre"),
                                           QStringLiteral("Vous devez indiquer la hauteur"),
                                           QStringLiteral("Vous devez indiquer la largeur"),
                                           QStringLiteral("Vous devez indiquer la longueur")};
        QTest::newRow("sizes missing")
            << true
            << QStringList{QStringLiteral("Vous devez indiquer l'épaisseur du verre"),
                           QStringLiteral("Vous devez indiquer la hauteur"),
                           QStringLiteral("Vous devez indiquer la largeur"),
                           QStringLiteral("Vous devez indiquer la longueur")};
    }
    void tankRequiredFieldsAllChecked()
    {
        QFETCH(bool, brandAndModel);
        QFETCH(QStringList, messages);
        NewTank d;
        d.Form_Load();
        d.show();
        if (brandAndModel) {
            Ui::Type(d.Brand, QStringLiteral("Alpha"));
            Ui::Type(d.Model, QStringLiteral("X 60"));
        }
        Dialogs::AnswerAll(vbOK);
        Click(d.Command);
        QCOMPARE(Dialogs::Texts(), messages);
        QVERIFY(d.isVisible());
    }

    void tankNotSentShowsTheReplyAndStaysOpen()
    {
        // No server is started in this test, so the send fails and the dialog has to report it.
        NewTank d;
        d.Form_Load();
        d.show();
        TypeAlphaTank(d);
        Dialogs::Answer(vbOK);
        Click(d.Command);
        const Dialogs::Shown& shown = Dialogs::ShownList().back();
        QCOMPARE(shown.style, 48);
        QCOMPARE(shown.title, QStringLiteral("NewTank - Pelvarion"));
        QVERIFY(shown.text.startsWith(QStringLiteral("Erreur lors de l'envoi du formulaire\r\n")));
        // The reason after the heading may vary, so the test asks only that some text follows it.
        QVERIFY(shown.text.size() > QStringLiteral("Erreur lors de l'envoi du formulaire\r\n").size());
        QVERIFY(d.isVisible());
        QCOMPARE(d.Brand->text(), QStringLiteral("Alpha"));
    }

    void obsHeadingFollowsTheKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("heading");
        QTest::newRow("pump") << "P"
                              << "Signaler une pompe obsolète ou absente de la DB";
        QTest::newRow("luminaire") << "R"
                                   << "Signaler une rampe obsolète ou absente de la DB";
        QTest::newRow("anything else is a pump") << ""
                                                 << "Signaler une pompe obsolète ou absente de la DB";
    }
    void obsHeadingFollowsTheKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, heading);
        // The kind reaches the dialog through this global, not through an argument, so it is set
        // before the dialog is built.
        G_NewObsKind = kind;
        NewObs d;
        d.Choice[2]->setChecked(true);
        d.Form_Load();
        QCOMPARE(d.Title->text(), heading);
        QCOMPARE(d.windowTitle(), QStringLiteral("NewObs - Pelvarion"));
        QVERIFY(!d.Choice[1]->isChecked());
        QVERIFY(!d.Choice[2]->isChecked());
    }

    void obsSubject_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("subject");
        // Choice 1 is new and choice 2 is obsolete. The word order changes with it: "Nouvelle
        // Pompe" puts the state first, "Pompe Obsolète" puts it last.
        QTest::newRow("obsolete pump") << "P" << 2 << "Pompe Obsolète : Alpha / P1 (u1)";
        QTest::newRow("new pump") << "P" << 1 << "Nouvelle Pompe : Alpha / P1 (u1)";
        QTest::newRow("new luminaire") << "R" << 1 << "Nouvelle Rampe : Alpha / P1 (u1)";
        QTest::newRow("obsolete luminaire") << "R" << 2 << "Rampe Obsolète : Alpha / P1 (u1)";
    }
    void obsSubject()
    {
        QFETCH(QString, kind);
        QFETCH(int, choice);
        QFETCH(QString, subject);
        G_NewObsKind = kind;
        NewObs d;
        d.Form_Load();
        d.show();
        Choose(d.Choice[choice]);
        Ui::Type(d.Brand, QStringLiteral("Alpha"));
        Ui::Type(d.Model, QStringLiteral("P1"));
        QCOMPARE(d.Subject(), subject);
    }

    void emptyObsShowsThreeMessagesAndSendsNothing()
    {
        G_NewObsKind = QStringLiteral("P");
        NewObs d;
        d.Form_Load();
        d.show();
        Dialogs::AnswerAll(vbOK);
        Click(d.Command);
        // An attempt to send would end in a reply message of its own, so a list of exactly these
        // three also shows that nothing was sent.
        QCOMPARE(Dialogs::Texts(),
                 (QStringList{QStringLiteral("Vous devez choisir entre Nouveau et Obsolète"),
                              QStringLiteral("Vous devez indiquer une marque"),
                              QStringLiteral("Vous devez indiquer un modèle")}));
        for (const auto& shown : Dialogs::ShownList())
            QCOMPARE(shown.title, QStringLiteral("NewObs - Pelvarion"));
        QVERIFY(d.isVisible());
    }

    void sentReplyAsksForAnother_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stillOpen");
        // The answer is the button's position, counted from one: 1 is Oui and 2 is Non.
        QTest::newRow("Oui keeps the form") << 1 << true;
        QTest::newRow("Non closes it") << 2 << false;
    }
    void sentReplyAsksForAnother()
    {
        QFETCH(int, answer);
        QFETCH(bool, stillOpen);
        Server server;
        QVERIFY(server.Start());
        NewTank d;
        d.Form_Load();
        d.show();
        TypeAlphaTank(d);
        Dialogs::Answer(answer);
        Click(d.Command);
        // The fields are read after the click, so this also shows that sending leaves them
        // unchanged, even when the dialog has closed.
        QCOMPARE(server.LastMessage(), std::make_pair(d.Message(), d.Subject()));
        const Dialogs::Shown& shown = Dialogs::ShownList().back();
        QCOMPARE(shown.kind, DialogKind::MessageBoxEx);
        QCOMPARE(shown.style, 32);
        // Only the first two button captions are compared; whatever follows them in the list is
        // ignored.
        QCOMPARE(shown.buttons.mid(0, 2), (QStringList{QStringLiteral("Oui"), QStringLiteral("Non")}));
        QCOMPARE(shown.text,
                 QStringLiteral("Votre signalement[B]Nouvel dudidure commercial : Alpha / X 60 (u1)[/B]a "
                                "bien été envoyé.\r\nVoulez-vous en envoyer un autre ."));
        QCOMPARE(d.isVisible(), stillOpen);
        QCOMPARE(d.Model->text(), QStringLiteral("X 60"));
    }

    void obsMessageIsTheCaption()
    {
        Server server;
        QVERIFY(server.Start());
        G_NewObsKind = QStringLiteral("P");
        NewObs d;
        d.Form_Load();
        d.show();
        Choose(d.Choice[2]);
        Ui::Type(d.Brand, QStringLiteral("Alpha"));
        Ui::Type(d.Model, QStringLiteral("P1"));
        Dialogs::Answer(2);
        Click(d.Command);
        // The brand and model travel in the subject alone, as the message is just the window
        // title. The "è" in the subject also exercises the Windows-1252 decoding in LastMessage.
        QCOMPARE(server.LastMessage(), std::make_pair(QStringLiteral("NewObs - Pelvarion"),
                                                      QStringLiteral("Pompe Obsolète : Alpha / P1 (u1)")));
        QVERIFY(!d.isVisible());
    }

    void replyOtherThanSentIsShown()
    {
        Server server;
        QVERIFY(server.Start());
        // Replaces the server's usual reply, which counts as sent, for the path the report goes
        // to. Any such text must be shown unchanged below the error heading, with the form left
        // open.
        server.server.answerBody("Quota atteint", QStringLiteral("VIZOvevaZer"));
        NewTank d;
        d.Form_Load();
        d.show();
        TypeAlphaTank(d);
        Dialogs::Answer(vbOK);
        Click(d.Command);
        QCOMPARE(Dialogs::LastText(),
                 QStringLiteral("Erreur lors de l'envoi du formulaire\r\nQuota atteint"));
        QVERIFY(d.isVisible());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included here, after
// the class; without it the program would not link.
PELVARION_TEST_MAIN(TestReportDialogs)
#include "test_reportdialogs.moc"
