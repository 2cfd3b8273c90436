// The commercial-tank list of the light-distribution window: which catalogue lines count, what each
// field fills, and the request offer of the last item.

#include "lighting/distribution/Angles.h"
#include "lighting/distribution/RegisterDistributionTools.h"
#include "lighting/distribution/tankcatalogue.h"
#include "shell/core/Catalogue.h"
#include "shell/core/Globals.h"
#include "shell/core/TextCodec.h"
#include "shell/dialogs/MsgBox.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

using namespace Distribution;

namespace {

// Reads the clear-text sample from the source tree, so expected counts follow the file rather than
// a fixed number. The split drops empty parts before the carriage returns go: a blank line ending
// in CRLF still holds "\r" at that point, so it stays in the list as an empty string.
QStringList SampleLines()
{
    const QString text = QString::fromUtf8(
        TestEnv::ReadBytes(QStringLiteral(PELVARION_SOURCE_DIR "/data/catalogues/Tanks.txt")));
    QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    for (QString& l : lines)
        l.remove(u'\r');
    return lines;
}

// Encrypts each line on its own and leaves the CRLF between them in clear, the layout
// ReadTankTable is also given below. QVERIFY leaves only this helper when a line does not encrypt,
// so no file is written then.
void WriteTanks(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& l : lines) {
        QByteArray cipher;
        QVERIFY(EncryptBytes(ToAnsi(l), KCatalogueShift, cipher));
        bytes += cipher + "\r\n";
    }
    TestEnv::WriteBytes(G_DataPath + "/Tanks.key", bytes);
}

} // namespace

// Two kinds of test share this class. The parsing ones call ParseTankLine and ReadTankTable
// directly and open no window; the others write the catalogue first, then create the window and
// call LoadForm, since the list is filled from the file found at opening.
class TestTanks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lines_data();
    void lines();
    void tableKeepsEveryLineCount();
    void choosingATankFillsTheInputs_data();
    void choosingATankFillsTheInputs();
    void lastItemOffersTheRequestForm();
    void openListRunsOverTheInputFrame();
    void reopeningSelectsTheLastTank();
    void aNumberTypedAtOnceGoesIntoTheLength_data();
    void aNumberTypedAtOnceGoesIntoTheLength();

private:
    void OpenWindow();
    // Owned by the test: cleanup deletes it, also when a failed check leaves a test early. Null in
    // the tests that open no window.
    Angles* w = nullptr;
};

void TestTanks::init()
{
    TestEnv::Fresh();
    RegisterDistributionTools();
}

// Runs after each data row as well as each plain test. The pointer goes back to null because the
// next test may open no window, and a second delete of the old address would be an error.
void TestTanks::cleanup()
{
    delete w;
    w = nullptr;
    TestEnv::DeleteToolWindows();
}

void TestTanks::OpenWindow()
{
    WriteTanks(SampleLines());
    w = new Angles;
    w->LoadForm();
}

void TestTanks::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<float>("length");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("overflow2");
    QTest::newRow("plain") << "A 60;60;40;45;0.6;0;0;0;0;0" << true << 60.f << 45 << 0;
    QTest::newRow("text after the tenth field")
        << "B;180;60;65;1.2;8;8;2;30;20 cm;bas" << true << 180.f << 65 << 20;
    // Nine fields where ten are needed: the line is refused as a whole, not filled up with zeros.
    QTest::newRow("eight separators") << "C;90;50;55;0.8;6;6;2;20" << false << 0.f << 0 << 0;
    QTest::newRow("empty") << "" << false << 0.f << 0 << 0;
    // Text where a number belongs reads as 0 and does not refuse the line, unlike a number too
    // large for its field.
    QTest::newRow("letters read 0") << "D;x;40;abc;0.6;0;0;0;0;0" << true << 0.f << 0 << 0;
    // 44.5 lies halfway between two whole numbers and goes to the even one, 44, where ordinary
    // rounding up would give 45.
    QTest::newRow("height halves to even") << "E;60;40;44.5;0.6;0;0;0;0;0" << true << 60.f << 44 << 0;
    // 40000 exceeds 32767, the largest signed 16-bit value, so the line is refused rather than the
    // height wrapped round.
    QTest::newRow("height beyond 16 bits") << "F;60;40;40000;0.6;0;0;0;0;0" << false << 0.f << 0 << 0;
    // 1e300 fits a double but not a float, which ends near 3.4e38; the length is compared as a
    // float.
    QTest::newRow("huge length") << "G;1e300;40;45;0.6;0;0;0;0;0" << false << 0.f << 0 << 0;
    QTest::newRow("length beyond the double range")
        << "H;1E400;40;45;0.6;0;0;0;0;0" << false << 0.f << 0 << 0;
    // 310 nines come to about 1e310, past the double limit of about 1.8e308. The figure stands in
    // the tenth field, so the range rule is shown to reach the last one too.
    QTest::newRow("310-digit overflow box")
        << "I;60;40;45;0.6;0;0;0;0;" + QString(310, u'9') << false << 0.f << 0 << 0;
}

void TestTanks::lines()
{
    QFETCH(QString, line);
    QFETCH(bool, valid);
    const auto t = ParseTankLine(line);
    QCOMPARE(t.has_value(), valid);
    // A refused line gives an empty optional, which must not be dereferenced; the remaining
    // columns of such rows are only fillers.
    if (!valid)
        return;
    QFETCH(float, length);
    QFETCH(int, height);
    QFETCH(int, overflow2);
    QCOMPARE(t->length, length);
    QCOMPARE(t->height, height);
    QCOMPARE(t->overflow2, overflow2);
}

void TestTanks::tableKeepsEveryLineCount()
{
    QByteArray bytes;
    for (const QString& l : SampleLines()) {
        QByteArray cipher;
        QVERIFY(EncryptBytes(ToAnsi(l), KCatalogueShift, cipher));
        bytes += cipher + "\r\n";
    }
    // A figure beyond the double range costs its line only.
    QByteArray beyond;
    QVERIFY(EncryptBytes("H;1E400;40;45;0.6;0;0;0;0;0", KCatalogueShift, beyond));
    // The second added line is two raw bytes, put in without encryption. Both added lines raise
    // lineCount by one each and neither yields a record, while the closing CRLF does not count as
    // a further line.
    bytes += beyond + "\r\n\xff\xfe\r\n";
    const TankTable t = ReadTankTable(bytes);
    QCOMPARE(t.lineCount, SampleLines().size() + 2);
    QCOMPARE(int(t.records.size()), SampleLines().size() - 1); // one sample line lacks a field
    QVERIFY(ReadTankTable(QByteArray()).records.empty());
}

void TestTanks::choosingATankFillsTheInputs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("inputs"); // KL1 KL2 KH KE KV KS KBelt1 KBelt2 KSurv1 KSurv2
    QTest::addColumn<int>("survPos");
    // The texts are compared exactly as the boxes show them: KE carries a leading blank (" 55")
    // and a value below one has no leading zero (".6").
    QTest::newRow("left overflow") << "Thalassine Atoll 150"
                                   << QStringList{"150", "60", "60", " 55", "1.2", "", "8", "8", "30", "20"}
                                   << 1;
    // The second overflow size is 0, so the position must fall back to 0 from the 3 set before the
    // choice.
    QTest::newRow("one size 0: no overflow")
        << "Corallia Vasque 80" << QStringList{"80", "40", "50", " 45", ".6", "", "4", "4", "30", "0"} << 0;
    QTest::newRow("unknown code keeps the choice")
        << "Corallia Coin 70" << QStringList{"70.5", "70", "60", " 55", ".8", "", "0", "0", "15", "15"} << 3;
    QTest::newRow("rest of the line")
        << "Thalassine Atoll 180" << QStringList{"180", "60", "65", " 60", "1.2", "", "8", "8", "30", "20"}
        << 3;
}

void TestTanks::choosingATankFillsTheInputs()
{
    QFETCH(QString, name);
    QFETCH(QStringList, inputs);
    QFETCH(int, survPos);
    OpenWindow();
    // The eight-separator line is left out and the next tank keeps the following index.
    QCOMPARE(w->Tank->itemText(1), QStringLiteral("Récifor Nano 60"));
    // One line of the sample is unreadable, hence the minus one; the plus two are list items that
    // stand for no tank, the closing request offer among them.
    QCOMPARE(w->Tank->count(), SampleLines().size() - 1 + 2);
    QCOMPARE(w->Tank->itemText(w->Tank->count() - 1), QStringLiteral("Mon bac ne figure pas dans la liste"));
    QVERIFY(w->Tank->findText("Récifor Lagon 90 ancien") < 0);
    // KS gets a figure before the choice, and each row expects it empty afterwards: choosing a
    // tank must clear it.
    Ui::Type(w->KS, "3");
    // Position 3 is set beforehand so that a row expecting 0 or 1 proves a change, and the row
    // with the unknown code proves that the earlier choice stays.
    w->SurvPos->setCurrentIndex(3);
    const int index = w->Tank->findText(name);
    // findText gives -1 for a missing name, and item 0 is no tank of these rows; both are ruled
    // out before the index is used.
    QVERIFY(index > 0);
    w->Tank->setCurrentIndex(index);
    QCOMPARE(G_TankIndex, index);
    const QStringList got{w->KL[1]->text(),    w->KL[2]->text(),   w->KH->text(),       w->KE->text(),
                          w->KV->text(),       w->KS->text(),      w->KBelt[1]->text(), w->KBelt[2]->text(),
                          w->KSurv[1]->text(), w->KSurv[2]->text()};
    QCOMPARE(got, inputs);
    QCOMPARE(w->SurvPos->currentIndex(), survPos);
    QCOMPARE(w->Stot->text().isEmpty(), false);
}

void TestTanks::openListRunsOverTheInputFrame()
{
    // Sixty tanks more than the sample: the open list runs down to the foot of the input frame.
    QStringList lines = SampleLines();
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("Essai %1;100;50;50;1;0;0;0;0;0").arg(i);
    // Written here rather than through OpenWindow, which would put the plain sample in the file.
    WriteTanks(lines);
    w = new Angles;
    w->LoadForm();
    QVERIFY(w->Tank->count() > 60);
    const QRect shown = Ui::OpenedList(w->Tank);
    QVERIFY(shown.isValid());
    // The last pixel row inside the frame, hence the minus one: QRect::bottom() also names the
    // last row covered. The next line takes the height without it, to get the first row under the
    // box. A box at y 100 that is 20 high covers 100 to 119, so its list starts at 120.
    const int foot = w->Frame->mapToGlobal(QPoint(0, w->Frame->height() - 1)).y();
    const int below = w->Tank->mapToGlobal(QPoint(0, w->Tank->height())).y();
    QVERIFY2(shown.bottom() == foot && shown.top() == below,
             qPrintable(QStringLiteral("open list %1 to %2, frame foot %3")
                            .arg(shown.top())
                            .arg(shown.bottom())
                            .arg(foot)));
}

void TestTanks::lastItemOffersTheRequestForm()
{
    OpenWindow();
    Ui::Type(w->KL[1], "123");
    // The answer is set up before the item is chosen, because the box comes up inside
    // setCurrentIndex.
    Dialogs::Handle([](DialogCall& call) {
        // "Annuler"
        return QVariant(2 + 0 * call.style);
    });
    w->Tank->setCurrentIndex(w->Tank->count() - 1);
    QCOMPARE(Dialogs::ShownList().back().kind, DialogKind::MessageBoxEx);
    QCOMPARE(Dialogs::ShownList().back().style, int(vbQuestion));
    QVERIFY(Dialogs::LastText().startsWith("Afin que votre bac puisse être ajouté"));
    QVERIFY(Dialogs::LastText().endsWith(
        "«fichiers» :\r\n- «enregistrer» permet de sauver la configuration "
        "actuelle;\r\n- «ouvrir» permet de recharger une configuration enregistrée."));
    // The offer is not a tank: it leaves the typed length alone, yet G_TankIndex still takes its
    // position in the list.
    QCOMPARE(w->KL[1]->text(), QStringLiteral("123"));
    QCOMPARE(G_TankIndex, w->Tank->count() - 1);
}

void TestTanks::reopeningSelectsTheLastTank()
{
    OpenWindow();
    const int index = w->Tank->findText("Thalassine Atoll 120");
    w->Tank->setCurrentIndex(index);
    // The first window is unloaded and destroyed before the second exists, so the index found
    // again can only come from state kept outside the window. The refilled length shows that the
    // tank is applied again, not merely selected.
    w->UnloadForm();
    delete w;
    w = new Angles;
    w->LoadForm();
    QCOMPARE(w->Tank->currentIndex(), index);
    QCOMPARE(w->KL[1]->text(), QStringLiteral("120"));
}

void TestTanks::aNumberTypedAtOnceGoesIntoTheLength_data()
{
    QTest::addColumn<bool>("catalogue"); // without it, a box tells so as the window opens
    QTest::newRow("the tank list filled") << true;
    QTest::newRow("after the missing catalogue's box") << false;
}

void TestTanks::aNumberTypedAtOnceGoesIntoTheLength()
{
    // The keeper types "27" as soon as the window shows (after Return on the box its opening raised):
    // it lands in "Longueur", whose text the keys replace, not in the tank list, which shows no mark
    // of the keyboard and takes no number.
    QFETCH(bool, catalogue);
    if (catalogue)
        WriteTanks(SampleLines());
    else
        Dialogs::Handle(Dialogs::ReturnInBox);
    w = new Angles;
    w->LoadForm();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // check below needs this activation first.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(Dialogs::Pending(), 0);
    QCOMPARE(Dialogs::Texts(),
             catalogue ? QStringList()
                       : QStringList{"Base de donnée des bacs non trouvée, connexion Internet nécessaire."});
    // Focus may settle only once events have run, so the comparison is retried. The cast gives
    // both sides the same type, as the macro requires.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->KL[1]));
    // The keys go to whichever widget holds the focus, not to KL[1] by name, so a focus in the
    // wrong place shows up as a wrong text.
    for (const char c : {'2', '7'})
        QTest::keyClick(QApplication::focusWidget(), c);
    QCOMPARE(w->KL[1]->text(), QStringLiteral("27"));
}

PELVARION_TEST_MAIN(TestTanks)
#include "test_tanks.moc"
