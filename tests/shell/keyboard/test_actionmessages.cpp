// One action of the keeper says a message once: in a small tool whose list runs the same check for
// each box its choice writes, a key brings each plain message and each three-button dialog once, the
// keeper's answer to the dialog standing for its repeats; questions are asked each time; the key that
// answers a box is within the action that raised it; the next key, or a change made by code, speaks
// again.

#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolForm.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QVBoxLayout>

namespace {

const QString kMissing = QStringLiteral("La largeur ne peut pas être nulle");
const QString kOther = QStringLiteral("La hauteur ne peut pas être nulle");
const QString kQuestion = QStringLiteral("Garder ce choix ?");
const QString kWarning = QStringLiteral("Le choix ne vaut que pour un bac ouvert.");

class Essai : public ToolForm {
public:
    Essai() : ToolForm(QStringLiteral("Essai"), QStringLiteral("Essai d'une action"))
    {
        auto* body = new QWidget(this);
        auto* column = new QVBoxLayout(body);
        column->addWidget(List = new QComboBox(body));
        List->addItems({QStringLiteral("un"), QStringLiteral("deux"), QStringLiteral("trois"),
                        QStringLiteral("quatre")});
        setCentralWidget(body);
        connect(List, &QComboBox::currentIndexChanged, this, [this] { List_Click(); });
    }
    QComboBox* List;
    // What the choice runs: 1 a check three times, 2 and another one, 3 a question twice, 4 a warning
    // twice.
    int kind = 1;
    std::vector<int> answers;

    // The choice writes three boxes, and each write runs the same check.
    void Check()
    {
        MsgBoxLogged(kMissing, vbExclamation, windowTitle());
        if (kind == 2)
            MsgBoxLogged(kOther, vbExclamation, windowTitle());
    }
    void List_Click()
    {
        for (int i = 0; i < (kind >= 3 ? 2 : 3); ++i) {
            if (kind == 3)
                answers.push_back(MsgBoxLogged(kQuestion, vbYesNo | vbQuestion, windowTitle()));
            else if (kind == 4)
                answers.push_back(MsgBoxEx(vbExclamation, windowTitle(), kWarning,
                                           QStringLiteral("J'ai compris"), QStringLiteral("Annuler")));
            else
                Check();
        }
    }
};

} // namespace

class TestActionMessages : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void aKeySaysAMessageOnce_data();
    void aKeySaysAMessageOnce();
    void questionsAreAskedEachTime();
    void theDialogsAnswerStands();
    void theAnswerToABoxIsWithinTheAction();
    void changesByCodeSpeakEachTime();

private:
    void Down();
    Essai* w = nullptr;
};

void TestActionMessages::init()
{
    TestEnv::Fresh();
    w = new Essai;
    w->LoadForm();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->List->setFocus();
}

void TestActionMessages::cleanup()
{
    TestEnv::DeleteToolWindows();
    w = nullptr;
}

// The keeper's Down on the list, and the program back in its event loop.
void TestActionMessages::Down()
{
    QTest::keyClick(w->List, Qt::Key_Down);
    QTest::qWait(1);
}

void TestActionMessages::aKeySaysAMessageOnce_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("one check") << 1 << QStringList{kMissing};
    QTest::newRow("two checks") << 2 << QStringList{kMissing, kOther};
}

void TestActionMessages::aKeySaysAMessageOnce()
{
    QFETCH(int, kind);
    QFETCH(QStringList, said);
    w->kind = kind;
    Dialogs::AnswerAll(vbOK);
    Down();
    QCOMPARE(Dialogs::Texts(), said);
    // The next key is another action.
    Down();
    QCOMPARE(Dialogs::Texts(), said + said);
}

void TestActionMessages::questionsAreAskedEachTime()
{
    w->kind = 3;
    Dialogs::Answer(vbYes);
    Dialogs::Answer(vbNo);
    Down();
    QCOMPARE(Dialogs::Texts(), (QStringList{kQuestion, kQuestion}));
    QCOMPARE(w->answers, (std::vector<int>{vbYes, vbNo}));
}

void TestActionMessages::theDialogsAnswerStands()
{
    w->kind = 4;
    Dialogs::Answer(2);
    Down();
    QCOMPARE(Dialogs::Texts(), QStringList{kWarning});
    QCOMPARE(w->answers, (std::vector<int>{2, 2}));
    Dialogs::Answer(1);
    Down();
    QCOMPARE(Dialogs::Texts(), (QStringList{kWarning, kWarning}));
    QCOMPARE(w->answers, (std::vector<int>{2, 2, 1, 1}));
}

void TestActionMessages::theAnswerToABoxIsWithinTheAction()
{
    // The keeper answers the real box with Return: that key answers the action's box, it is no new
    // action, and the repeats of the check stay unseen.
    int shown = 0;
    Dialogs::HandleAll([&shown](DialogCall& call) {
        ++shown;
        return Dialogs::ReturnInBox(call);
    });
    Down();
    QCOMPARE(shown, 1);
}

void TestActionMessages::changesByCodeSpeakEachTime()
{
    // No key, no click: every run speaks, as before.
    Dialogs::AnswerAll(vbOK);
    w->List->setCurrentIndex(1);
    QCOMPARE(Dialogs::Texts().size(), 3);
}

PELVARION_TEST_MAIN(TestActionMessages)
#include "test_actionmessages.moc"
