// "Pompes de remontée" as a user meets it: typing the duty and the pipe, choosing the mode, searching
// and selecting pumps, copying and printing the list, and the inputs kept from one opening to the next.

#include "construction/Pompes.h"
#include "construction/PumpFixture.h"
#include "construction/pumpselection.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/SearchBox.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

namespace {

// What unloading writes when nothing was typed, compared byte for byte. Lists of three hold pipe
// sections 1 to 3, the totals at index 0 are not stored, and the Dint flags are the only values
// without quotes.
const QByteArray kDesignPar = "\"TO\",\"3.5\"\r\n\"Q\",\"2590\"\r\n\"H\",\"244\"\r\n\"V\",\"740\"\r\n"
                              "\"L\",\"50\",\"250\",\"\"\r\n\"D\",\"32\",\"25\",\"\"\r\n\"Dint\",0,0,0\r\n"
                              "\"C90\",\"0\",\"1\",\"0\"\r\n\"C45\",\"0\",\"2\",\"0\"\r\n"
                              "\"L90\",\"0\",\"1\",\"0\"\r\n\"L45\",\"0\",\"0\",\"0\"\r\n";

// Where the setting column starts: after the widened brand, the obsolete mark and the widened model.
int Prefix(const Pompes* w)
{
    // Pumps count from 1, and the first one stands for all because the columns are widened to a
    // common width. The catalogue must be loaded and hold a pump.
    return int(w->PumpTable[1].Brand.size() + 1 + w->PumpTable[1].Model.size());
}

QString ParPath()
{
    // A function rather than a constant, so that G_DataPath is read at each call and not at
    // program start.
    return G_DataPath + QStringLiteral("/Pompes de remontée.par");
}

} // namespace

// init() puts a catalogue in place but opens no window, so a test can first change or remove files
// that loading reads. Each test then calls Open(), and cleanup() closes whatever is left.
class TestPompes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensWithTheDesignDuty();
    void missingCatalogueClosesWithoutSaving();
    void damagedRecordDoesNotCloseTheWindow();
    void duty_data();
    void duty();
    void volumeSetsTheFlow();
    void zeroOrEmptyIsRefused_data();
    void zeroOrEmptyIsRefused();
    void tooWideAPipe();
    void modeQuestion_data();
    void modeQuestion();
    void fabricationAndSort();
    void selectionSurvivesRecomputing();
    void searchBox();
    void copySelectedRows();
    void printWholeList();
    void reportMenuOpensTheForm();
    void parameterFileRoundTrip();
    void storedInnerDiameter();
    void sizeRules();
    void hostileTyping_data();
    void hostileTyping();

private:
    Pompes* Open();
    std::unique_ptr<Pompes> w_;
};

void TestPompes::init()
{
    TestEnv::Fresh();
    // The sample lines come first and the worked pump last. If the sample file cannot be read,
    // SampleLines() is empty and only the worked pump remains, which makes the tests that need
    // several rows fail.
    PumpFixture::WritePumps(PumpFixture::SampleLines() << PumpFixture::WorkedPump());
}

void TestPompes::cleanup()
{
    // The answer is set before unloading, in case closing the window asks something; the log is
    // cleared last so that nothing from here reaches the next test.
    Dialogs::AnswerAll(1);
    // Null when a test was skipped before opening a window.
    if (w_)
        w_->UnloadForm();
    w_.reset();
    Dialogs::Clear();
}

Pompes* TestPompes::Open()
{
    // The new window is built before the old one is destroyed, so a test that reopens should reset
    // w_ first. The returned pointer is borrowed and ends with the next Open() or with cleanup().
    w_ = std::make_unique<Pompes>();
    // Loading may close the window again, as it does without a catalogue, so a returned window is
    // not always a loaded one.
    w_->LoadForm();
    return w_.get();
}

void TestPompes::opensWithTheDesignDuty()
{
    Pompes* w = Open();
    QVERIFY(w->IsLoaded() && w->isVisible());
    QVERIFY(w->windowTitle().startsWith(QStringLiteral("Pompes de remontée - ")));
    QCOMPARE(w->KD[0]->text(), QStringLiteral(" 32"));
    QCOMPARE(w->KLtot[1]->text(), QStringLiteral(" 50"));
    // Section 2 is 250 cm of pipe; its bends bring it to 466, while section 1 has none and stays
    // at 50.
    QCOMPARE(w->KLtot[2]->text(), QStringLiteral(" 466"));
    QCOMPARE(w->KLtot[0]->text(), QStringLiteral(" 1652"));
    // The total is not the plain sum 50 + 250 = 300: the narrower second section counts for more
    // than its typed length.
    QCOMPARE(w->KL[0]->text(), QStringLiteral(" 908"));
    QCOMPARE(w->KC45[0]->text(), QStringLiteral(" 2"));
    QCOMPARE(w->KPdC->text(), QStringLiteral(" 216"));
    // The height and the loss together: 244 + 216 = 460.
    QCOMPARE(w->KHPdC->text(), QStringLiteral(" 460"));
    QVERIFY(w->Match[1]->isChecked() && w->Tri[1]->isChecked() && w->Fab[0]->isChecked());
    QCOMPARE(w->Title->text(), Pumps::ListTitle());
    QVERIFY(w->List->count() > 0);
    QVERIFY(w->Imprimer->isVisible());
    QCOMPARE(w->List->font().family(), QStringLiteral("Courier New"));
    // Lowest power first, every row at or below the wanted flow, obsolete pumps left out.
    const int at = Prefix(w);
    int lastPower = -1;
    for (const QString& row : w->Rows()) {
        // Counted from the setting column, a row holds six characters of setting, four of power
        // and, from the 13th, six of flow. A change in the row layout has to be carried over here
        // and to modeQuestion().
        const int power = row.mid(at + 6, 4).trimmed().toInt();
        QVERIFY2(power >= lastPower, qPrintable(row));
        lastPower = power;
        // 0xD8 is the character Ø, the mark of an obsolete pump.
        QVERIFY(!row.contains(QChar(0xD8)));
        // The point has to go before the conversion: toInt() gives 0 for a text with a point in
        // it, and the comparison would then pass without testing anything.
        QVERIFY(row.mid(at + 13, 6).remove(u'.').toInt() <= 2590);
    }
    QVERIFY(Dialogs::ShownList().empty());
}

void TestPompes::missingCatalogueClosesWithoutSaving()
{
    QFile::remove(G_DataPath + QStringLiteral("/Pumps.key"));
    // Set before opening, because the message appears while the window loads.
    Dialogs::Answer(vbOK);
    Pompes* w = Open();
    QVERIFY(!w->IsLoaded() && !w->isVisible());
    QCOMPARE(Dialogs::LastText(),
             QStringLiteral("Base de donnée des pompes non trouvée, connexion Internet "
                            "nécessaire; le module 'Pompes de remontée' va se terminer"));
    QCOMPARE(Dialogs::ShownList().back().title, QStringLiteral("Pompes de remontée"));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbCritical));
    // Closing on this path must not write parameters, and the flag that suppresses saving must not
    // stay set for the next window.
    QVERIFY(!QFile::exists(ParPath()));
    QVERIFY(!G_SkipSave);
}

void TestPompes::damagedRecordDoesNotCloseTheWindow()
{
    // The middle record has three fields where the worked pump has seven. It must be skipped and
    // counted, and the pump after it still read: two pumps, one skipped line.
    PumpFixture::WritePumps({PumpFixture::WorkedPump(), QStringLiteral("Essai;Coupée;3000"),
                             PumpFixture::WorkedPump(QStringLiteral("Essai"), QStringLiteral("P3000b"))});
    Pompes* w = Open();
    QVERIFY(w->IsLoaded());
    QCOMPARE(w->PumpTable.PumpCount(), 2);
    QCOMPARE(w->SkippedLines.size(), 1);
}

void TestPompes::duty_data()
{
    // Each row names the box typed into, the text, the box read afterwards and its expected text.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("expected");
    // With the design volume of 740 litres, 3000 / 740 = 4.05 is shown as 4.1; the other way
    // round, 4 × 740 = 2960.
    QTest::newRow("flow sets the turnover") << "KQ"
                                            << "3000"
                                            << "KTO"
                                            << "4.1";
    QTest::newRow("turnover sets the flow") << "KTO"
                                            << "4"
                                            << "KQ"
                                            << "2960";
    QTest::newRow("letters dropped from the flow") << "KQ"
                                                   << "12a3"
                                                   << "KQ"
                                                   << "123";
    QTest::newRow("comma typed as a point") << "KTO"
                                            << "3,5"
                                            << "KTO"
                                            << "3.5";
    // The loss of 216 is unaffected by the height, so the sum becomes 300 + 216 = 516.
    QTest::newRow("height adds to the loss") << "KH"
                                             << "300"
                                             << "KHPdC"
                                             << " 516";
}

void TestPompes::duty()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, other);
    QFETCH(QString, expected);
    Pompes* w = Open();
    // The box is looked up by object name, then among the members. A name other than KQ or KTO
    // ends at KH, so a row for another box needs its own branch unless findChild() can find it.
    Ui::Type(w->findChild<QLineEdit*>(box) ? w->findChild<QLineEdit*>(box)
             : box == "KQ"                 ? w->KQ
             : box == "KTO"                ? w->KTO
                                           : w->KH,
             typed);
    // Names other than KTO and KQ mean KHPdC here.
    QLineEdit* result = other == "KTO" ? w->KTO : other == "KQ" ? w->KQ : w->KHPdC;
    QCOMPARE(result->text(), expected);
    QVERIFY(!Pompes::IsRed(w->KQ) && !Pompes::IsRed(w->KTO));
    QVERIFY(w->List->count() > 0);
    QVERIFY(Dialogs::ShownList().empty());
}

void TestPompes::volumeSetsTheFlow()
{
    Pompes* w = Open();
    // setText() changes the box in one step, without the intermediate values that keystrokes would
    // give. The turnover is held at 3.5, hence 1000 × 3.5 = 3500.
    w->KV->setText(QStringLiteral("1000")); // pasted whole
    QCOMPARE(w->KQ->text(), QStringLiteral("3500"));
    QCOMPARE(w->KTO->text(), QStringLiteral("3.5"));
    QCOMPARE(w->LastVolume, 1000.0);
}

void TestPompes::zeroOrEmptyIsRefused_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::newRow("flow 0") << "KQ"
                            << "0";
    QTest::newRow("flow empty") << "KQ"
                                << "";
    QTest::newRow("volume 0") << "KV"
                              << "0";
    QTest::newRow("volume letters") << "KV"
                                    << "abc";
    QTest::newRow("turnover 0") << "KTO"
                                << "0";
    // Too large for a double, unlike the other rows, which come to zero or to no number.
    QTest::newRow("flow beyond any number") << "KQ" << QString(400, u'9');
}

void TestPompes::zeroOrEmptyIsRefused()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    Pompes* w = Open();
    // Names other than KQ and KV mean KTO.
    QLineEdit* b = box == "KQ" ? w->KQ : box == "KV" ? w->KV : w->KTO;
    Ui::Type(b, typed);
    QVERIFY(Pompes::IsRed(b));
    // The blank losses are required only for a zero or empty flow; the length test leaves out the
    // row of 400 digits.
    if (box == "KQ" && typed.size() < 100) {
        QVERIFY(w->KPdC->text().isEmpty());
        QVERIFY(w->KHPdC->text().isEmpty());
    }
    QCOMPARE(w->List->count(), 0);
    QVERIFY(w->IsLoaded());
    QVERIFY(Dialogs::ShownList().empty()); // no error report, no message
    // Back to a sound duty: the list comes back.
    Ui::Type(w->KV, QStringLiteral("740"));
    // Volume first, then turnover: 740 × 3.5 = 2590 fills the flow as well, so the same two
    // entries repair whichever of the three boxes was refused.
    Ui::Type(w->KTO, QStringLiteral("3.5"));
    QCOMPARE(w->KQ->text(), QStringLiteral("2590"));
    QVERIFY(!Pompes::IsRed(b));
    QCOMPARE(w->KPdC->text(), QStringLiteral(" 216"));
    QVERIFY(w->List->count() > 0);
}

void TestPompes::tooWideAPipe()
{
    Pompes* w = Open();
    // A standing answer, since one entry may raise the message more than once.
    Dialogs::AnswerAll(vbOK);
    // The limit of 100 mm applies to the rounded diameter: 100.6 becomes 101 and is refused, while
    // 100.4 further down becomes 100 and passes although it is above 100.
    Ui::Type(w->KD[1], QStringLiteral("100.6"));
    QCOMPARE(w->KD[0]->text(), QStringLiteral(" 101"));
    QVERIFY(Pompes::IsRed(w->KD[0]));
    QCOMPARE(Dialogs::LastText(), QStringLiteral("Le diamètre du tuyau ne peut pas être supérieur à 100 mm"));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    // Another change of the pipe keeps the list empty while the diameter stays refused.
    Ui::Type(w->KH, QStringLiteral("250"));
    QCOMPARE(w->List->count(), 0);
    Dialogs::Clear();
    Ui::Type(w->KD[1], QStringLiteral("100.4"));
    QCOMPARE(w->KD[0]->text(), QStringLiteral(" 100"));
    QVERIFY(!Pompes::IsRed(w->KD[0]));
    QVERIFY(w->Imprimer->isVisible());
    // A section brought to no diameter at all is refused without closing the window.
    Ui::Type(w->KD[1], QStringLiteral("-3.6"));
    // Ticking Dint adds 3.6 to the typed diameter, as storedInnerDiameter() shows with 40 and
    // 43.6, so -3.6 comes to exactly zero.
    w->Dint[1]->setChecked(true);
    QVERIFY(Pompes::IsRed(w->KD[1]) && Pompes::IsRed(w->KD[0]));
    QCOMPARE(w->List->count(), 0);
    QVERIFY(w->IsLoaded());
}

void TestPompes::modeQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("fullSpeed");
    QTest::addColumn<QString>("sortCaption");
    // Only answer 1 switches to full power; 2 and 0 must both leave the reduced mode in place.
    QTest::newRow("Oui") << 1 << true << "Débit";
    QTest::newRow("Non") << 2 << false << "Puissance";
    QTest::newRow("closed by its frame") << 0 << false << "Puissance";
}

void TestPompes::modeQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, fullSpeed);
    QFETCH(QString, sortCaption);
    Pompes* w = Open();
    // The length of the reduced list, used below to show that a refusal changes nothing and that
    // returning to the mode restores it.
    const int reduced = w->List->count();
    // Must be set before the click, which opens the question at once.
    Dialogs::Answer(answer);
    QTest::mouseClick(w->Match[0], Qt::LeftButton);
    QCOMPARE(Dialogs::ShownList().back().kind, DialogKind::MessageBoxEx);
    QVERIFY(Dialogs::LastText().contains(QStringLiteral("[B]à 100% de puissance ?[/B]")));
    QCOMPARE(w->Match[0]->isChecked(), fullSpeed);
    QCOMPARE(w->Tri[1]->text(), sortCaption);
    if (!fullSpeed) {
        QCOMPARE(w->List->count(), reduced);
        return;
    }
    // Every pump at full power: more rows, largest flow first, each at 100 %.
    QVERIFY(w->List->count() > reduced);
    // Rows are compared as text from the flow column on. That works as a numeric order because the
    // columns have a fixed width and a blank sorts before a digit.
    QString lastKey;
    const int at = Prefix(w);
    for (const QString& row : w->Rows()) {
        QCOMPARE(row.mid(at, 6), QStringLiteral(" 100% "));
        const QString key = row.mid(at + 13);
        QVERIFY(lastKey.isEmpty() || key <= lastKey);
        lastKey = key;
    }
    // Going back is tried without setting an answer; the caption and the row count must return by
    // themselves.
    QTest::mouseClick(w->Match[1], Qt::LeftButton);
    QCOMPARE(w->Tri[1]->text(), QStringLiteral("Puissance"));
    QCOMPARE(w->List->count(), reduced);
}

void TestPompes::fabricationAndSort()
{
    Pompes* w = Open();
    const int current = w->List->count();
    // The two Fab boxes switch independently: adding the second lengthens the list, and with both
    // off, a few lines below, no pump is left.
    QTest::mouseClick(w->Fab[1], Qt::LeftButton);
    QVERIFY(w->List->count() > current);
    QTest::mouseClick(w->Fab[0], Qt::LeftButton);
    QTest::mouseClick(w->Fab[1], Qt::LeftButton);
    QCOMPARE(w->List->count(), 0);
    QTest::mouseClick(w->Fab[0], Qt::LeftButton);
    QTest::mouseClick(w->Tri[0], Qt::LeftButton);
    // Each item carries its pump's catalogue number, counted from 1, so starting at 0 lets the
    // first row pass. The strict comparison also catches a pump listed twice.
    int last = 0;
    for (int i = 0; i < w->List->count(); ++i) {
        const int d = w->List->item(i)->data(Qt::UserRole).toInt();
        QVERIFY(d > last); // catalogue order
        last = d;
    }
}

void TestPompes::selectionSurvivesRecomputing()
{
    Pompes* w = Open();
    QVERIFY(w->List->count() >= 2);
    w->List->item(1)->setSelected(true);
    const int d = w->List->item(1)->data(Qt::UserRole).toInt();
    // The first selection makes the first drawing, so opening the window alone draws nothing.
    QCOMPARE(w->Drawings(), 1);
    QVERIFY(!w->Graph->Image.isNull());
    Ui::Type(w->KH, QStringLiteral("200"));
    const QList<QListWidgetItem*> kept = w->List->selectedItems();
    QCOMPARE(kept.size(), 1);
    // The pump is recognised by its catalogue number, because the new height may have moved it to
    // another row.
    QCOMPARE(kept[0]->data(Qt::UserRole).toInt(), d);
    QVERIFY(!w->Graph->Image.isNull());
    // Deselecting every row leaves the drawing as it was.
    const int drawings = w->Drawings();
    w->List->clearSelection();
    QCOMPARE(w->Drawings(), drawings);
    QVERIFY(!w->Graph->Image.isNull());
}

void TestPompes::searchBox()
{
    Pompes* w = Open();
    // A click empties the box, so the typed text is not added to what stood there.
    QTest::mouseClick(w->Searched, Qt::LeftButton);
    QVERIFY(w->Searched->text().isEmpty());
    // Model names hold "000" in more than one listed row.
    QTest::keyClicks(w->Searched, QStringLiteral("000"));
    QTest::keyClick(w->Searched, Qt::Key_Return);
    QCOMPARE(w->List->selectedItems().size(), 1);
    QCOMPARE(w->Searched->text(), QStringLiteral("000")); // Enter is swallowed
    // The row of the hit. The loop below makes sure that no earlier row has the text within its
    // first 45 characters, the part that is searched.
    const int first = w->Searched->SearchPosition;
    QVERIFY(w->List->item(first)->isSelected());
    for (int i = 0; i < first; ++i)
        QVERIFY(!w->List->item(i)->text().left(45).contains(QStringLiteral("000")));
    // The same text again goes on after the last hit instead of starting over.
    QTest::keyClick(w->Searched, Qt::Key_Return);
    QVERIFY(w->Searched->SearchPosition > first);
    QCOMPARE(w->List->selectedItems().size(), 2); // the first stays selected
    QVERIFY(w->Drawings() >= 2);
    // One more letter starts again from the top with nothing selected.
    QTest::keyClicks(w->Searched, QStringLiteral(" "));
    QCOMPARE(w->List->selectedItems().size(), 0);
    QCOMPARE(w->Searched->SearchPosition, -1);
    // A text past the 45th character of every row finds nothing.
    Ui::Type(w->Searched, QStringLiteral(" l/h"));
    // Rows can show " l/h", but too far to the right for the search to look at it.
    QTest::keyClick(w->Searched, Qt::Key_Return);
    QCOMPARE(w->List->selectedItems().size(), 0);
}

void TestPompes::copySelectedRows()
{
    Pompes* w = Open();
    QVERIFY(w->List->count() >= 3);
    w->List->item(0)->setSelected(true);
    // Row 1 is left out on purpose, so the copy must skip a row in the middle and keep the list's
    // order.
    w->List->item(2)->setSelected(true);
    Dialogs::Answer(vbOK);
    QTest::mouseClick(w->Imprimer, Qt::LeftButton, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    // Two of the six lines are the selected rows; the other four remain when nothing is selected,
    // as the end of this test shows.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], QStringLiteral("Bac de 740 litres : T.O. de 3.5 (2590 l/h) à 2590 (2590 l/h)."));
    QCOMPARE(lines[1], QStringLiteral("Remontée de 244cm dans 908cm de tuyau de 32mm avec coudes : 1 de 90° "
                                      "2 de 45° 1 large 90°."));
    // The copy has no-break spaces where the list has blanks, so they are turned back before
    // comparing.
    QCOMPARE(QString(lines[3]).replace(QChar(0xA0), u' '), w->List->item(0)->text());
    QCOMPARE(QString(lines[4]).replace(QChar(0xA0), u' '), w->List->item(2)->text());
    QCOMPARE(Dialogs::LastText(), QStringLiteral("La liste est dans le presse-papier"));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbInformation));

    // Nothing selected: the heads alone.
    w->List->clearSelection();
    Dialogs::Answer(vbOK);
    // The handler called directly: in Visual Basic's terms button 1 is the left one and shift
    // value 2 is Ctrl, the same as the click above.
    w->Imprimer_MouseUp(1, 2);
    QCOMPARE(QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n")).size(), 4);
}

void TestPompes::printWholeList()
{
    // With no printer set up the output goes to the PDF file read below; with one, the test would
    // use real paper.
    if (!QPrinterInfo::defaultPrinter().isNull())
        QSKIP("a real printer is set up here");
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext missing");
    Pompes* w = Open();
    // Answer 1 accepts full power, which gives the longer list wanted here.
    Dialogs::Answer(1);
    QTest::mouseClick(w->Match[0], Qt::LeftButton);
    const int rows = w->List->count();
    QVERIFY(rows >= 10);
    // One row is selected to show that printing, unlike copying, does not limit itself to the
    // selection.
    w->List->item(0)->setSelected(true);
    // Ctrl with Shift prints, and prints every row whatever the selection.
    Dialogs::Answer(vbYes);
    QTest::mouseClick(w->Imprimer, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(Dialogs::LastText(),
             QStringLiteral("Voulez-vous imprimer les  %1 pompes\r\nsur l'imprimante ").arg(rows) +
                 Pompes::PdfPath() + QStringLiteral(" ?"));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbYesNo + vbQuestion));
    QVERIFY(QFile::exists(Pompes::PdfPath()));
    QProcess p;
    // The final "-" sends the extracted text to standard output, where it is read back.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pompes::PdfPath(), QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    // Runs of blanks are the layout's; the words are what counts.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    QVERIFY2(text.contains(QStringLiteral("Pompes de remontée")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Volume du bac : 740 litres")));
    QVERIFY2(text.contains(
                 QStringLiteral("Hauteur à remonter : 244 cm - Longueur tuyau : 908 cm - Diamètre : 32 mm")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Large 90° : 1 - Large 45° : 0")));
    QVERIFY(text.contains(QStringLiteral("Toutes les pompes (Débit à hauteur nulle, Hauteur à débit nul)")));
    // Both sides go through simplified(), since the column blanks of a row do not survive the
    // extraction unchanged.
    for (const QString& row : w->Rows())
        QVERIFY2(text.contains(row.simplified()), qPrintable(row));
    QVERIFY(text.contains(w->windowTitle().simplified()));

    // Answering No prints nothing.
    QFile::remove(Pompes::PdfPath());
    Dialogs::Answer(vbNo);
    QTest::mouseClick(w->Imprimer, Qt::LeftButton);
    QVERIFY(!QFile::exists(Pompes::PdfPath()));
}

void TestPompes::reportMenuOpensTheForm()
{
    Pompes* w = Open();
    // A value other than the expected "P", so that the check below proves the menu set it.
    G_NewObsKind = QStringLiteral("R");
    QString heading;
    // The handler runs in place of the user while the form is open. The heading is copied out
    // there because the test reads it only after trigger() has returned.
    Dialogs::Handle([&heading](DialogCall& call) {
        heading = call.window->findChild<QLabel*>()->text();
        return QVariant(0);
    });
    w->DB->trigger(); // the menu title "Base de données"
    QCOMPARE(G_NewObsKind, QStringLiteral("P"));
    QCOMPARE(Dialogs::ShownList().back().kind, DialogKind::Modal);
    QCOMPARE(Dialogs::ShownList().back().name, QStringLiteral("NewObs"));
    QCOMPARE(heading, QStringLiteral("Signaler une pompe obsolète ou absente de la DB"));
    QVERIFY(w->IsLoaded());
}

void TestPompes::parameterFileRoundTrip()
{
    Pompes* w = Open();
    // Unloading is what writes the file; resetting w_ afterwards makes the next window start from
    // the file alone.
    w->UnloadForm();
    QCOMPARE(TestEnv::ReadBytes(ParPath()), kDesignPar);
    w_.reset();

    w = Open();
    // The turnover follows as 3000 / 740 = 4.05 and is stored as shown, 4.1.
    Ui::Type(w->KQ, QStringLiteral("3000"));
    Ui::Type(w->KL[3], QStringLiteral("80"));
    Ui::Type(w->KD[3], QStringLiteral("20"));
    w->Dint[3]->setChecked(true);
    Ui::Type(w->KL45[1], QStringLiteral("2"));
    w->UnloadForm();
    const QByteArray typed = "\"TO\",\"4.1\"\r\n\"Q\",\"3000\"\r\n\"H\",\"244\"\r\n\"V\",\"740\"\r\n"
                             "\"L\",\"50\",\"250\",\"80\"\r\n\"D\",\"32\",\"25\",\"20\"\r\n\"Dint\",0,0,1\r\n"
                             "\"C90\",\"0\",\"1\",\"0\"\r\n\"C45\",\"0\",\"2\",\"0\"\r\n"
                             "\"L90\",\"0\",\"1\",\"0\"\r\n\"L45\",\"2\",\"0\",\"0\"\r\n";
    QCOMPARE(TestEnv::ReadBytes(ParPath()), typed);
    w_.reset();
    w = Open();
    // Both figures must come back as stored. Recomputing the flow from the rounded turnover would
    // give 4.1 × 740 = 3034.
    QCOMPARE(w->KQ->text(), QStringLiteral("3000"));
    QCOMPARE(w->KTO->text(), QStringLiteral("4.1"));
    QVERIFY(w->Dint[3]->isChecked());
    // The total at index 0 is not in the file, so it must be computed again on loading.
    QCOMPARE(w->KL45[0]->text(), QStringLiteral(" 2"));
    w->UnloadForm();
    // Loading and closing without typing must reproduce the file byte for byte, or values would
    // drift from one opening to the next.
    QCOMPARE(TestEnv::ReadBytes(ParPath()), typed);
}

void TestPompes::storedInnerDiameter()
{
    // A partial file with an unknown key in the middle, written before Open() because loading
    // reads it.
    TestEnv::WriteBytes(ParPath(), "\"TO\",\"3.5\"\r\n\"Autre\",\"x\",\"y\"\r\n\"D\",\"40\",\"\",\"\"\r\n"
                                   "\"Dint\",1,0,0\r\n\"H\",\"150\"\r\n");
    Pompes* w = Open();
    QCOMPARE(w->KD[1]->text(), QStringLiteral("40"));
    // A stored empty value counts: it replaces the design diameter of 25 instead of leaving it
    // there.
    QVERIFY(w->KD[2]->text().isEmpty());
    QVERIFY(w->Dint[1]->isChecked() && !w->Dint[2]->isChecked());
    QCOMPARE(w->KH->text(), QStringLiteral("150")); // read after the unknown key
    // With Dint ticked, 40 + 3.6 = 43.6.
    QCOMPARE(w->KD[0]->text(), QStringLiteral(" 43.6"));
    QVERIFY(w->List->count() > 0);
}

void TestPompes::sizeRules()
{
    Pompes* w = Open();
    const int width = w->width();
    const int graphHeight = w->Graph->height();
    // Narrower and taller at once: the width must spring back, and the graph keeps its height and
    // stays at the bottom, so the list takes up the extra height.
    w->resize(width - 150, w->height() + 200);
    QCOMPARE(w->width(), width);
    QCOMPARE(w->Graph->height(), graphHeight);
    QVERIFY(w->Graph->geometry().bottom() + 10 >= w->centralWidget()->height());
    QVERIFY(w->List->geometry().bottom() < w->Graph->y());
    // Too low for everything: the list must still keep three lines of text and must not run under
    // the graph.
    w->resize(width, 200);
    QVERIFY(w->List->height() >= 3 * QFontMetrics(w->List->font()).height());
    QVERIFY(w->List->geometry().bottom() < w->Graph->y());
}

void TestPompes::hostileTyping_data()
{
    QTest::addColumn<bool>("fullSpeed");
    QTest::newRow("Débit OK") << false;
    QTest::newRow("Toutes les pompes") << true;
}

// No typed text freezes the window, closes it or reaches the error reporter, with a row selected so
// that every keystroke also redraws the graph.
void TestPompes::hostileTyping()
{
    QFETCH(bool, fullSpeed);
    // The pair of quotes matters because values are stored between quotes in the parameter file.
    const QStringList texts = {"",        "0",      "-1",       "1e308", QString(400, u'9'), "abc",  ",",
                               "-0.0001", "1e-320", "99999999", "?",     "-1e308",           "12,5", "-",
                               ".",       "\"\""};
    Pompes* w = Open();
    Dialogs::AnswerAll(1);
    if (fullSpeed)
        QTest::mouseClick(w->Match[0], Qt::LeftButton);
    w->List->item(0)->setSelected(true);
    for (QLineEdit* box : w->findChildren<QLineEdit*>()) {
        if (box->isReadOnly())
            continue;
        // Kept so that each box is tried against an otherwise sound duty rather than beside the
        // last text of the box before it.
        const QString design = box->text();
        for (const QString& text : texts) {
            Ui::Type(box, text);
            QVERIFY2(w->IsLoaded() && w->isVisible(), qPrintable(box->objectName() + " <- " + text));
        }
        Ui::Type(box, design);
        // A refused text empties the list and the selection with it, so the row is selected again
        // for the next box. The count is tested because item(0) is null in an empty list.
        if (w->List->count() > 0)
            w->List->item(0)->setSelected(true);
    }
    // Refusals such as the one for too wide a pipe are allowed; only the wording of an error
    // report fails the test.
    for (const QString& shown : Dialogs::Texts())
        QVERIFY2(!shown.contains(QStringLiteral("Erreur")) && !shown.contains(QStringLiteral(" dans ")),
                 qPrintable(shown));
    w->UnloadForm();
    // Three quotes in a row would mean that a typed quote had reached the file inside a quoted
    // value.
    QVERIFY(!TestEnv::ReadBytes(ParPath()).contains("\"\"\""));
}

PELVARION_TEST_MAIN(TestPompes)
#include "test_pompes.moc"
