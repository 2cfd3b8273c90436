// The photo colour analysis window as a user meets it: choosing photographs we make and tag
// ourselves, typing colour components, and reading the boxes, swatches and messages.

#include "lighting/photo/RegisterPhotoTools.h"
#include "lighting/photo/SpectroPhoto.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolTable.h"
#include "support/AwayShare.h"
#include "support/SlowShare.h"
#include "support/TestEnv.h"
#include "support/WindowBeat.h"

#include "PhotoFixtures.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <linux/fuse.h>
#include <cmath>

namespace {

const QString kRange = "Les composantes doivent être comprises entre 0 et 255";
// QChar(10) is a plain line feed. The comparison is exact, so a carriage return added to the
// window's message would fail it.
const QString kNoCct = QString("Couleur trop éloignée d'un rayonnement de corps noir.") + QChar(10) +
                       "Il n'est pas possible de calculer la température de couleur.";
const QString kAutoWb = QString("La photo a été prise en balance des blancs automatique.") + QChar(10) +
                        "Il n'est pas possible de calculer la température de couleur.";

QColor Back(QLabel* l)
{
    return l->palette().color(QPalette::Window);
}

// Settings the window accepts: f/8, 1/60 s and ISO 100, for which the tests expect an illuminance
// of 1 244. Tests that need a refusal call this first and then overwrite one tag. The uint16_t
// cast matters, since Exiv2 chooses the stored type from the C++ type and the ISO tag is a short.
void GoodExposure(Exiv2::ExifData& d)
{
    PhotoFixtures::Neutral(d);
    d["Exif.Photo.FNumber"] = Exiv2::URational(8, 1);
    d["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 60);
    d["Exif.Photo.ISOSpeedRatings"] = uint16_t(100);
}

} // namespace

// Two inputs lead to the same figures: a photograph, whose averaged colour is written into the R,
// G and B boxes, and numbers typed there. The Analysing flag keeps typing from computing while a
// photograph's analysis is under way or stopped. Messages are answered in advance through Dialogs,
// and what was shown is then read back from its list.
class TestSpectroPhoto : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterPhotoTools(); }
    void init();
    void cleanup();

    void opensFromTheLauncher();
    void typedComponents_data();
    void typedComponents();
    void componentsOutOfRange_data();
    void componentsOutOfRange();
    void emptyComponentBecomesZero();
    void blackHasNoChromaticity();
    void tinyComponentsReadAsTheirColour_data();
    void tinyComponentsReadAsTheirColour();
    void typingWaitsForTheBlackBody_data();
    void typingWaitsForTheBlackBody();

    void photographIsAnalysed();
    void whiteBalanceChoiceAnalysesAgain();
    void brightPhotographIsRefusedByTheFigures();
    void automaticWhiteBalanceStopsTheAnalysis();
    void refusedExposureShowsNoFigure();
    void invalidPictureIsRefused_data();
    void invalidPictureIsRefused();
    void wholePictureIsAnalysed_data();
    void wholePictureIsAnalysed();
    void tooWidePictureHasNoRegion();
    void cancelChangesNothing();
    void fluxFollowsTheTankAndOutlivesAClosing();
    void exposureListSwapsItsHeight();
    void aPhotoOnAShareIsReadOnce();
    void closingLeavesAReadHeldByAShare();
    void aPhotoThatCannotBeReadIsToldWhy_data();
    void aPhotoThatCannotBeReadIsToldWhy();

private:
    // Without a tag writer the photograph carries no EXIF data, which the window accepts as a
    // normal photograph.
    QString Photo(const QString& name, const QImage& img,
                  const std::function<void(Exiv2::ExifData&)>& exif = {});
    void Choose(const QString& path);
    SpectroPhoto* w = nullptr;
};

void TestSpectroPhoto::init()
{
    TestEnv::Fresh();
    ResetToolWindows();
    w = qobject_cast<SpectroPhoto*>(ToolWindowByName("SpectroPhoto"));
    QVERIFY(w);
    w->LoadForm();
}

void TestSpectroPhoto::cleanup()
{
    // A queued answer that no dialog took would mean that an expected message was never shown.
    QCOMPARE(Dialogs::Pending(), 0);
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
    w = nullptr;
}

QString TestSpectroPhoto::Photo(const QString& name, const QImage& img,
                                const std::function<void(Exiv2::ExifData&)>& exif)
{
    const QString path = TestEnv::Root() + "/" + name;
    // The extension picks the format: BMP where a test needs exact colours, JPEG where it needs
    // EXIF tags. The name may hold a subfolder, which has to exist already.
    PhotoFixtures::SavePicture(path, img, name.endsWith(".bmp") ? "BMP" : "JPG");
    // An empty std::function tests as false. The tags are added to the finished file, so the
    // picture has to be saved first.
    if (exif)
        PhotoFixtures::WriteExif(path, exif);
    return path;
}

void TestSpectroPhoto::Choose(const QString& path)
{
    // Queued before the click, which opens the file dialog and handles its result before
    // returning.
    Dialogs::Answer(path);
    w->LoadPhoto->click();
}

void TestSpectroPhoto::opensFromTheLauncher()
{
    QCOMPARE(ToolWindow(13), w);
    QVERIFY(w->windowTitle().startsWith("Spectro-Photomètre - "));
    QCOMPARE(w->Wbal->count(), 3);
    // The middle entry, index 1, is the default. It is the setting under which a photograph's
    // colours come out unchanged.
    QCOMPARE(w->Wbal->currentText(), QString("6.500K"));
    QVERIFY(w->KR->text().isEmpty());
    QVERIFY(w->DomSample->isHidden());
    // Nothing is computed at load, and nothing asked.
    QVERIFY(Dialogs::ShownList().empty());
    QCOMPARE(w->PL->Image.size(), QSize(475, 534));
}

void TestSpectroPhoto::typedComponents_data()
{
    QTest::addColumn<QStringList>("rgb");
    // The order here must match the list of boxes read in typedComponents(), since the two lists
    // are compared position by position.
    QTest::addColumn<QStringList>("figures"); // KX KY KZ KXx KYy KT Tp KH KS KL
    QTest::addColumn<QString>("dominant");    // "" hidden
    QTest::addColumn<QString>("message");
    // The first three figures are shares of a whole: 0.313 + 0.329 + 0.358 = 1. With no saturation
    // there is no dominant hue, so the label stays hidden.
    QTest::newRow("white") << QStringList{"255", "255", "255"}
                           << QStringList{"0.313", "0.329", "0.358", "0.313", "0.329",
                                          "6 499", "2%",    " 0°",   " 0%",   " 100%"}
                           << ""
                           << "";
    // Same proportions as white, so the coordinates and the temperature are identical; the
    // lightness is the one figure that drops.
    QTest::newRow("grey") << QStringList{"128", "128", "128"}
                          << QStringList{"0.313", "0.329", "0.358", "0.313", "0.329",
                                         "6 499", "2%",    " 0°",   " 0%",   " 49%"}
                          << ""
                          << "";
    QTest::newRow("orange") << QStringList{"255", "128", "0"}
                            << QStringList{"0.476", "0.460", "0.064", "0.476", "0.460",
                                           "2 737", "1%",    " 30°",  " 100%", " 49%"}
                            << "Teinte dominante : Orange"
                            << "";
    // A pure primary lies too far from the black body. The coordinates and hue are still shown,
    // while the two temperature figures turn to "?" and a message explains why.
    QTest::newRow("red") << QStringList{"255", "0", "0"}
                         << QStringList{"0.640", "0.330", "0.030", "0.640", "0.330",
                                        "?",     "?",     " 0°",   " 100%", " 49%"}
                         << "Teinte dominante : Rouge" << kNoCct;
    QTest::newRow("green") << QStringList{"0", "255", "0"}
                           << QStringList{"0.300", "0.600", "0.100", "0.300", "0.600",
                                          "?",     "?",     " 118°", " 100%", " 49%"}
                           << "Teinte dominante : Vert" << kNoCct;
    QTest::newRow("blue") << QStringList{"0", "0", "255"}
                          << QStringList{"0.150", "0.060", "0.790", "0.150", "0.060",
                                         "?",     "?",     " 238°", " 100%", " 49%"}
                          << "Teinte dominante : Bleu" << kNoCct;
}

void TestSpectroPhoto::typedComponents()
{
    QFETCH(QStringList, rgb);
    QFETCH(QStringList, figures);
    QFETCH(QString, dominant);
    QFETCH(QString, message);
    // Each keystroke recomputes once the three boxes hold a number; the last box gets its whole
    // text at once so that the figures and the message are those of the colour itself.
    Ui::Type(w->KR, rgb[0]);
    Ui::Type(w->KG, rgb[1]);
    // Two filled boxes out of three must not trigger a calculation or a message.
    QVERIFY(Dialogs::ShownList().empty());
    // A standing answer rather than a single one, because the number of messages is not what this
    // test fixes.
    Dialogs::AnswerAll(vbOK);
    const size_t before = Dialogs::ShownList().size();
    w->KB->setText(rgb[2]);
    QStringList shown;
    for (QLineEdit* b : {w->KX, w->KY, w->KZ, w->KXx, w->KYy, w->KT, w->Tp, w->KH, w->KS, w->KL})
        shown << b->text();
    QCOMPARE(shown, figures);
    QVERIFY(w->KN->text().isEmpty());
    QCOMPARE(w->DomSample->isVisible(), !dominant.isEmpty());
    if (!dominant.isEmpty())
        QCOMPARE(w->DomSample->text(), dominant);
    QCOMPARE(Back(w->Sample), QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt()));
    if (message.isEmpty()) {
        QCOMPARE(Dialogs::ShownList().size(), before);
    } else {
        // Compared with "greater than" because the last message matters here, not how often it
        // came up. The message-free colours, in contrast, must add none at all.
        QVERIFY(Dialogs::ShownList().size() > before);
        QCOMPARE(Dialogs::LastText(), message);
        // A colour without a temperature is a piece of information, not a mistake in the input,
        // hence the milder style than for a value out of range.
        QCOMPARE(Dialogs::ShownList().back().style, int(vbInformation));
    }
    Dialogs::Clear();
}

void TestSpectroPhoto::componentsOutOfRange_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("R 255") << 0 << "255" << false;
    // The limit applies to the value as typed: 255.4 is refused although it would round to 255.
    QTest::newRow("R 255.4") << 0 << "255.4" << true;
    QTest::newRow("G 256") << 1 << "256" << true;
    QTest::newRow("B 256") << 2 << "256" << true;
    QTest::newRow("B -1") << 2 << "-1" << true;
    // 9E999 is beyond the largest double, about 1.8E308, so it must end as a normal range refusal
    // and not as a conversion error.
    QTest::newRow("G beyond a double") << 1 << "9E999" << true;
}

void TestSpectroPhoto::componentsOutOfRange()
{
    QFETCH(int, box);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    Dialogs::AnswerAll(vbOK);
    // A valid grey fills the figures first. Otherwise, finding them empty after a refusal would
    // prove nothing.
    Ui::Type(w->KR, "200");
    Ui::Type(w->KG, "200");
    Ui::Type(w->KB, "200");
    // Drops what the typing above may have shown, then gives the standing answer again for the
    // change under test.
    Dialogs::Clear();
    Dialogs::AnswerAll(vbOK);
    QLineEdit* boxes[3] = {w->KR, w->KG, w->KB};
    boxes[box]->setText(text);
    // The emptiness test comes first because there may be no last text to read. A message other
    // than the range one does not count as a refusal.
    const bool shown = !Dialogs::ShownList().empty() && Dialogs::LastText() == kRange;
    QCOMPARE(shown, refused);
    if (refused) {
        QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
        QVERIFY(w->KXx->text().isEmpty());
    } else {
        QVERIFY(!w->KXx->text().isEmpty());
    }
    Dialogs::Clear();
}

void TestSpectroPhoto::emptyComponentBecomesZero()
{
    Ui::Type(w->KR, "100");
    Ui::Type(w->KG, "90");
    // (100, 90, 80) gets a temperature without a message, so no answer is queued until the colour
    // is changed below.
    w->KB->setText("80");
    Dialogs::AnswerAll(vbOK); // (100, 0, 80) is too far from a black body
    Ui::Clear(w->KG);
    // The window writes the 0 into the emptied box itself and computes with it, so the figures
    // stay in step with what the boxes show.
    QCOMPARE(w->KG->text(), QString("0"));
    QCOMPARE(w->KXx->text(), QString("0.347"));
    QCOMPARE(Dialogs::LastText(), kNoCct);
    Dialogs::Clear();
}

void TestSpectroPhoto::typingWaitsForTheBlackBody_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("white") << "255" << "";
    // (255, 255, 25) stays far from the black body once typing stops, so it must speak, but a
    // single time.
    QTest::newRow("yellow") << "25" << kNoCct;
}

void TestSpectroPhoto::typingWaitsForTheBlackBody()
{
    // On the way to 255, "2" and "25" are far from a black body: no box opens under the keys, and
    // the colour settled on speaks once.
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Ui::Type(w->KR, "255");
    Ui::Type(w->KG, "255");
    // From here on, the list holds what the third box causes and nothing else.
    Dialogs::Clear();
    w->KB->setFocus();
    // With the content selected, the first key replaces it instead of adding to it.
    w->KB->selectAll();
    Ui::Keys(w->KB, typed);
    // Checked before the pause: the colour is still unsettled and the message must not have opened
    // yet.
    QVERIFY(Dialogs::ShownList().empty());
    QCOMPARE(w->KB->text(), typed);
    if (!message.isEmpty())
        Dialogs::Answer(vbOK);
    Ui::Pause();
    QCOMPARE(Dialogs::Texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // The typed text must survive the message: a box that took the focus or rewrote the field
    // would change it.
    QCOMPARE(w->KB->text(), typed);
    Dialogs::Clear();
}

void TestSpectroPhoto::blackHasNoChromaticity()
{
    Ui::Type(w->KR, "0");
    Ui::Type(w->KG, "0");
    Ui::Type(w->KB, "0");
    QCOMPARE(Back(w->Sample), QColor(0, 0, 0));
    // The coordinates are ratios to a sum, which is zero for black. The window leaves them empty,
    // and unlike a colour far from the black body, black raises no message.
    for (QLineEdit* b : {w->KX, w->KY, w->KZ, w->KXx, w->KYy, w->KT})
        QVERIFY(b->text().isEmpty());
    QVERIFY(Dialogs::ShownList().empty());
}

void TestSpectroPhoto::tinyComponentsReadAsTheirColour_data()
{
    QTest::addColumn<QStringList>("rgb");
    QTest::addColumn<QStringList>("larger"); // the same proportions, within the doubles' normal range
    QTest::addColumn<bool>("temperature");
    // 5e-324 is the smallest positive double, and the next one, 1e-323, is twice as large.
    // Multiplying such a value by a fraction can round it to zero, so a sum can vanish although
    // the colour is not black. Even 1e-308 is below the normal range, which starts near 2.2e-308.
    QTest::newRow("red 5e-324") << QStringList{"5e-324", "0", "0"} << QStringList{"1e-300", "0", "0"} << false;
    QTest::newRow("red 1e-323") << QStringList{"1e-323", "0", "0"} << QStringList{"1e-300", "0", "0"} << false;
    QTest::newRow("red 5e-320") << QStringList{"5e-320", "0", "0"} << QStringList{"1e-300", "0", "0"} << false;
    QTest::newRow("red 1e-310") << QStringList{"1e-310", "0", "0"} << QStringList{"1e-300", "0", "0"} << false;
    QTest::newRow("red 1e-308") << QStringList{"1e-308", "0", "0"} << QStringList{"1e-300", "0", "0"} << false;
    QTest::newRow("blue 5e-324") << QStringList{"0", "0", "5e-324"} << QStringList{"0", "0", "1e-300"} << false;
    QTest::newRow("grey 5e-324") << QStringList{"5e-324", "5e-324", "5e-324"}
                                 << QStringList{"1e-300", "1e-300", "1e-300"} << true;
    // The comparison with 128 shows that size plays no part: the figures compared here depend on
    // the proportions alone.
    QTest::newRow("grey 1e-320") << QStringList{"1e-320", "1e-320", "1e-320"}
                                 << QStringList{"128", "128", "128"} << true;
    QTest::newRow("orange 1e-323, 5e-324") << QStringList{"1e-323", "5e-324", "0"}
                                           << QStringList{"2e-300", "1e-300", "0"} << true;
    // Counted in steps of the smallest double, these are 5, 3 and 1, hence the larger colour (5,
    // 3, 1). The decimal texts suggest slightly different proportions, but the stored values are
    // what counts.
    QTest::newRow("orange 2.5e-323, 1.5e-323") << QStringList{"2.5e-323", "1.5e-323", "5e-324"}
                                               << QStringList{"5", "3", "1"} << true;
    // 1e-310 is about 2e13 times the smallest double, so the red has no visible weight and the
    // colour reads as (0, 1, 1).
    QTest::newRow("red 5e-324 beside a tiny grey") << QStringList{"5e-324", "1e-310", "1e-310"}
                                                   << QStringList{"0", "1", "1"} << false;
}

void TestSpectroPhoto::tinyComponentsReadAsTheirColour()
{
    // Components typed so small that the primaries' sums vanish are still a colour: the window reads
    // them as the same colour typed larger, with its temperature or its refusal, never an error.
    QFETCH(QStringList, rgb);
    QFETCH(QStringList, larger);
    QFETCH(bool, temperature);
    Dialogs::AnswerAll(vbOK);
    // Green and blue first, then red key by key: what shows is what the last colour's pause shows.
    const auto typed = [this](const QStringList& components) {
        Ui::Type(w->KG, components[1]);
        Ui::Type(w->KB, components[2]);
        // On the second call, green and blue are typed while the first colour's red is still in
        // its box. Messages about that mixture are dropped here, so that they do not enter the
        // comparison.
        Dialogs::Clear();
        Dialogs::AnswerAll(vbOK);
        Ui::Type(w->KR, components[0]);
        QStringList shown;
        for (QLineEdit* b : {w->KX, w->KY, w->KZ, w->KXx, w->KYy, w->KT, w->Tp})
            shown << b->text();
        // The messages are appended to the figures, so one comparison covers both.
        return shown << Dialogs::Texts();
    };
    const QStringList tiny = typed(rgb);
    // Checked before the comparison: an error that closed the window would otherwise show up as a
    // mere difference in texts.
    QVERIFY2(w->IsLoaded() && w->isVisible(), qPrintable(tiny.join(" | ")));
    QCOMPARE(tiny, typed(larger));
    // Position 5 is KT in the list above; "?" stands there when no temperature could be found.
    QCOMPARE(tiny.at(5) != "?", temperature);
    QCOMPARE(tiny.contains(kNoCct), !temperature);
    Dialogs::Clear();
}

void TestSpectroPhoto::photographIsAnalysed()
{
    const QString path =
        Photo("board.jpg", PhotoFixtures::Uniform(1500, 1000, QColor(200, 180, 160)), GoodExposure);
    Choose(path);
    // JPEG keeps a uniform colour to a unit or so.
    QVERIFY(std::abs(Val(w->KR->text()) - 200) <= 2);
    QVERIFY(std::abs(Val(w->KG->text()) - 180) <= 2);
    QVERIFY(std::abs(Val(w->KB->text()) - 160) <= 2);
    // Fewer than the 468 x 312 = 146016 pixels displayed, because the analysed region leaves a
    // margin around it.
    QCOMPARE(w->Sample->text(), QString("Pixels analysés :  82720"));
    QCOMPARE(w->KF->text(), QString(" 8"));
    QCOMPARE(w->KV->text(), QString(" 60"));
    QCOMPARE(w->KISO->text(), QString(" 100"));
    QCOMPARE(w->KE->text(), QString("1 244"));
    QVERIFY(!w->KT->text().isEmpty());
    // The flag must be back to false at the end of an analysis, or typing would no longer compute.
    QVERIFY(!w->Analysing);
    QCOMPARE(w->PhotoWidth, 468);
    QCOMPARE(w->PhotoHeight, 312);
    // The region is white on the screen, the margin keeps the photograph.
    QCOMPARE(w->Photo2->Image.pixel(200, 150), qRgb(255, 255, 255));
    // The photograph's red is about 200, so a value below 230 tells it apart from the whitened
    // region.
    QVERIFY(qRed(w->Photo2->Image.pixel(20, 290)) < 230);
    QVERIFY(Dialogs::ShownList().size() == 1); // the file dialog only
}

void TestSpectroPhoto::whiteBalanceChoiceAnalysesAgain()
{
    // A BMP keeps the colour exactly, which allows whole figures to be compared. The leading
    // spaces come from Str().
    Choose(Photo("board.bmp", PhotoFixtures::Uniform(1500, 1000, QColor(200, 180, 160))));
    QCOMPARE(QStringList({w->KR->text(), w->KG->text(), w->KB->text()}),
             QStringList({" 200", " 180", " 160"}));
    // Changing the choice runs the analysis again without a new file. Red rises from 200 to 206
    // and blue falls from 160 to 158.
    w->Wbal->setCurrentIndex(0);
    QCOMPARE(QStringList({w->KR->text(), w->KG->text(), w->KB->text()}),
             QStringList({" 206", " 185", " 158"}));
    // The same count as for the first analysis. Together with the colours, it shows that the
    // photograph is read again, not the screen copy whose region was painted white.
    QCOMPARE(w->Sample->text(), QString("Pixels analysés :  82720"));
    // Returning to the default gives the first figures back, so a correction is applied to the
    // photograph and does not build on the previous result.
    w->Wbal->setCurrentIndex(1);
    QCOMPARE(QStringList({w->KR->text(), w->KG->text(), w->KB->text()}),
             QStringList({" 200", " 180", " 160"}));
}

void TestSpectroPhoto::brightPhotographIsRefusedByTheFigures()
{
    // Chosen before loading, so that the first analysis already applies it: a white of 255 becomes
    // 263 in red and 262 in green, beyond the range.
    w->Wbal->setCurrentIndex(0);
    Dialogs::Answer(Photo("white.jpg", PhotoFixtures::Uniform(300, 200, Qt::white), GoodExposure));
    Dialogs::Answer(vbOK);
    w->LoadPhoto->click();
    QCOMPARE(QStringList({w->KR->text(), w->KG->text(), w->KB->text()}),
             QStringList({" 263", " 262", " 252"}));
    QCOMPARE(Dialogs::LastText(), kRange);
    QCOMPARE(Back(w->Sample), QColor(255, 255, 252)); // a channel above 255 shows as 255
}

void TestSpectroPhoto::automaticWhiteBalanceStopsTheAnalysis()
{
    Dialogs::Answer(
        Photo("auto.jpg", PhotoFixtures::Uniform(300, 200, QColor(90, 90, 90)), [](Exiv2::ExifData& d) {
            // The order matters: the white balance is overwritten after the neutral settings. In
            // EXIF, 0 means automatic.
            GoodExposure(d);
            d["Exif.Photo.WhiteBalance"] = uint16_t(0);
        }));
    Dialogs::Answer(vbOK);
    w->LoadPhoto->click();
    QCOMPARE(Dialogs::LastText(), kAutoWb);
    QCOMPARE(Dialogs::ShownList().back().style, int(vbInformation));
    // The illuminance is there, the colour is not, and typing does not compute until a new analysis.
    QCOMPARE(w->KE->text(), QString("1 244"));
    QVERIFY(w->KR->text().isEmpty());
    // The flag stays true after this refusal, since the analysis was stopped before it wrote a
    // colour.
    QVERIFY(w->Analysing);
    Ui::Type(w->KR, "255");
    QVERIFY(w->KXx->text().isEmpty());
    QVERIFY(w->ExifList->findItems("White Balance = Auto : 0", Qt::MatchExactly).size() == 1);

    // The next photograph, in manual white balance, is analysed normally.
    Choose(Photo("manual.bmp", PhotoFixtures::Uniform(300, 200, QColor(200, 180, 160))));
    QCOMPARE(w->KR->text(), QString(" 200"));
    // A full analysis clears the flag left by the refused photograph.
    QVERIFY(!w->Analysing);
}

void TestSpectroPhoto::refusedExposureShowsNoFigure()
{
    Dialogs::Answer(
        Photo("bias.jpg", PhotoFixtures::Uniform(300, 200, QColor(200, 180, 160)), [](Exiv2::ExifData& d) {
            GoodExposure(d);
            // The exposure bias can be negative, so it is a signed Rational, unlike the URational
            // aperture and time.
            d["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-7, 10);
        }));
    Dialogs::Answer(vbOK);
    w->LoadPhoto->click();
    QCOMPARE(Dialogs::LastText(),
             QString("La photo a été prise avec une compensation d'exposition.") + QChar(10) +
                 "Il n'est pas possible de calculer l'éclairement ni la température de couleur.");
    QVERIFY(w->KE->text().isEmpty());
    // The averaged colour is shown all the same, but with a compensated exposure neither the
    // coordinates nor the temperature are derived from it.
    QVERIFY(!w->KR->text().isEmpty()); // analysed, but no figure
    QVERIFY(w->KXx->text().isEmpty());
    QVERIFY(w->KT->text().isEmpty());
}

void TestSpectroPhoto::invalidPictureIsRefused_data()
{
    // The shared rows have to declare the two columns before more rows can be added to them.
    PhotoFixtures::DamagedPictureRows();
    QTest::newRow("JPEG headers only")
        << "bad.jpg" << QByteArray::fromHex("FFD8FFE000104A46494600010100000100010000FFDB");
    QTest::newRow("damaged EXIF block")
        << "bad.jpg"
        << QByteArray::fromHex("FFD8FFE100284578696600004D4D002A00000008FFFF011200"
                               "03000000010001000000000000FFD9");
}

// Nothing is analysed: the figures of the photograph shown before stay, and so does the picture.
void TestSpectroPhoto::invalidPictureIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    Choose(Photo("good.bmp", PhotoFixtures::Uniform(300, 200, QColor(200, 180, 160))));
    // Taken while a good photograph is on show, so that staying unchanged differs from being
    // empty.
    const QStringList before = {w->KR->text(), w->KG->text(), w->KB->text(), w->KT->text()};
    QCOMPARE(before[0], QString(" 200"));
    const QImage shown = w->Photo2->Image;
    const QString bad = TestEnv::Root() + "/" + name;
    TestEnv::WriteBytes(bad, bytes);
    // With the first dialog forgotten, a count of two means the file choice and one message.
    Dialogs::Clear();
    Dialogs::Answer(bad);
    Dialogs::Answer(vbOK);
    w->LoadPhoto->click();
    QCOMPARE(Dialogs::ShownList().size(), size_t(2));
    QCOMPARE(Dialogs::LastText(), QString("Fichier image invalide"));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    QVERIFY(w->isVisible()); // never the error reporter
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE((QStringList{w->KR->text(), w->KG->text(), w->KB->text(), w->KT->text()}), before);
    QVERIFY(w->Photo2->Image == shown);
}

void TestSpectroPhoto::wholePictureIsAnalysed_data()
{
    PhotoFixtures::WholePictureRows();
}

void TestSpectroPhoto::wholePictureIsAnalysed()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = TestEnv::Root() + "/" + name;
    TestEnv::WriteBytes(path, bytes);
    Choose(path);
    // Asked first, so that a refused file is reported as such and not as a wrong colour.
    QVERIFY(!PhotoFixtures::Refused());
    // A JPEG's colours move by a unit or two; nothing like the grey of a cut file.
    QVERIFY2(std::abs(Val(w->KR->text()) - 200) <= 2 && std::abs(Val(w->KG->text()) - 180) <= 2 &&
                 std::abs(Val(w->KB->text()) - 160) <= 2,
             qPrintable(w->KR->text() + w->KG->text() + w->KB->text()));
}

void TestSpectroPhoto::tooWidePictureHasNoRegion()
{
    Ui::Type(w->KR, "10");
    Ui::Type(w->KG, "20");
    w->KB->setText("30");
    // The strip is eight times as wide as it is high, which leaves no region to average. No
    // message is expected, and the typed colour and its figures stay.
    Choose(Photo("strip.bmp", PhotoFixtures::Uniform(1200, 150, QColor(200, 180, 160))));
    QCOMPARE(w->KR->text(), QString("10"));
    QVERIFY(!w->KXx->text().isEmpty());
    // A picture one pixel wide and tall: painted less than a pixel wide, rows without points.
    Choose(Photo("needle.bmp", PhotoFixtures::Uniform(1, 600, QColor(200, 180, 160))));
    QCOMPARE(w->KR->text(), QString("10"));
    // A width below one pixel is kept as 0 and not raised to 1, so code that uses PhotoWidth has
    // to cope with zero.
    QCOMPARE(w->PhotoWidth, 0);
}

void TestSpectroPhoto::cancelChangesNothing()
{
    Choose(Photo("board.jpg", PhotoFixtures::Uniform(300, 200, QColor(200, 180, 160)), GoodExposure));
    const int lines = w->ExifList->count();
    const QString red = w->KR->text();
    // Without this check, comparing the number of lines after the cancelled dialog could pass on
    // an empty list.
    QVERIFY(lines > 0);
    Choose(QString());
    QCOMPARE(w->ExifList->count(), lines);
    QCOMPARE(w->KR->text(), red);
}

void TestSpectroPhoto::fluxFollowsTheTankAndOutlivesAClosing()
{
    Choose(Photo("board.jpg", PhotoFixtures::Uniform(300, 200, QColor(200, 180, 160)), GoodExposure));
    Ui::Type(w->KLo, "150");
    Ui::Type(w->KLa, "60");
    // 150 cm by 60 cm is 0.9 m², and 1 244.16 lux over it gives about 1 120, shown rounded to
    // hundreds as 1.100.
    QCOMPARE(w->KP->text(), QString(" 1.100"));
    QVERIFY(w->KEff->text().isEmpty());
    Ui::Type(w->KW, "250");
    // 1 120 divided by 250 is about 4.5 and is shown as 4. Emptying the divisor afterwards keeps
    // this figure instead of dividing by zero.
    QCOMPARE(w->KEff->text(), QString(" 4"));
    Ui::Clear(w->KW);
    QCOMPARE(w->KEff->text(), QString(" 4"));
    // Figures too large to show whole say so.
    Ui::Type(w->KW, "1E-300");
    QCOMPARE(w->KEff->text(), QString("?"));
    Ui::Type(w->KLo, "1E300");
    QCOMPARE(w->KP->text(), QString("?"));
    Ui::Type(w->KLo, "150");
    QCOMPARE(w->KP->text(), QString(" 1.100"));

    // A photograph without ISO empties the illuminance but keeps the earlier one for the flux.
    Choose(
        Photo("noiso.jpg", PhotoFixtures::Uniform(300, 200, QColor(200, 180, 160)), [](Exiv2::ExifData& d) {
            // This writer starts from the neutral settings, not from GoodExposure(), so that no
            // ISO value is set.
            PhotoFixtures::Neutral(d);
            d["Exif.Photo.FNumber"] = Exiv2::URational(4, 1);
        }));
    QVERIFY(w->KE->text().isEmpty());
    // The same window object is closed and loaded again. Its boxes start empty, but the
    // illuminance of the first photograph is still held, so new lengths are enough to get a flux.
    w->UnloadForm();
    w->LoadForm();
    QVERIFY(w->KP->text().isEmpty());
    Ui::Type(w->KLo, "100");
    Ui::Type(w->KLa, "100");
    QCOMPARE(w->KP->text(), QString(" 1.200")); // 1 244.16 lux over 1 m²
    QVERIFY(!QFile::exists(w->ToolParameterFile()));
}

void TestSpectroPhoto::exposureListSwapsItsHeight()
{
    Choose(Photo("board.jpg", PhotoFixtures::Uniform(300, 200, QColor(200, 180, 160)), GoodExposure));
    const int design = w->ExifList->height();
    QListWidgetItem* item = w->ExifList->item(0);
    // Item views take mouse events on their viewport, and visualItemRect() is given in the
    // viewport's coordinates.
    QTest::mouseClick(w->ExifList->viewport(), Qt::LeftButton, {},
                      w->ExifList->visualItemRect(item).center());
    // The first click stretches the list down to the lower edge of PL. The 1 is added because
    // QRect::bottom() is one less than top plus height.
    QCOMPARE(w->ExifList->geometry().bottom() + 1, w->PL->geometry().bottom() + 1);
    // A click only switches the height, so the line must not stay selected.
    QVERIFY(w->ExifList->selectedItems().isEmpty());
    // The item's rectangle is asked for again because the list has changed size since the first
    // click.
    QTest::mouseClick(w->ExifList->viewport(), Qt::LeftButton, {},
                      w->ExifList->visualItemRect(item).center());
    QCOMPARE(w->ExifList->height(), design);
}

// The slots defined below are already declared in the class, so they run with the others even
// though their bodies follow the main function.
PELVARION_TEST_MAIN(TestSpectroPhoto)
#include "test_spectrophoto.moc"

// A photo on a NAS: the file is read once, through the files' helper, and its exposure data come from
// the bytes read, never from a second opening of the path on the window's thread (a share that stops
// right after the picture was read would freeze every window there, beyond a kill).
void TestSpectroPhoto::aPhotoOnAShareIsReadOnce()
{
    const QString nas = TestEnv::Root() + "/nas";
    const QString disk = TestEnv::Root() + "/disk";
    QVERIFY(QDir().mkpath(nas));
    QVERIFY(QDir().mkpath(disk));
    // Written to the plain folder before the share is set up, so that requests from making the
    // photograph are not counted.
    Photo("disk/board.jpg", PhotoFixtures::Uniform(600, 400, QColor(200, 180, 160)), GoodExposure);
    SlowShare share(nas, disk, std::chrono::milliseconds(20));
    // A machine that cannot provide the share skips the test instead of failing it.
    if (!share.Answering())
        QSKIP(qPrintable(share.Refusal()));
    // Atomic because the request callback need not run on the test's thread.
    std::atomic<bool> closed{false};
    std::atomic<int> after{0};
    share.OnRequest([&](uint32_t opcode) {
        // The count is tested before the flag is set, so the release that closes the file is not
        // counted itself. A second opening of the path would send further requests and raise the
        // count above zero.
        if (closed)
            ++after;
        if (opcode == FUSE_RELEASE)
            closed = true;
    });
    Choose(nas + "/board.jpg");
    // Proves that the file really was opened and closed through the share; otherwise a count of
    // zero would mean nothing.
    QVERIFY(closed);
    QCOMPARE(after.load(), 0);
    QCOMPARE(w->KF->text(), QString(" 8"));
    QCOMPARE(w->KV->text(), QString(" 60"));
    QCOMPARE(w->KISO->text(), QString(" 100"));
    QVERIFY(std::abs(Val(w->KR->text()) - 200) <= 2);
    QVERIFY(Dialogs::ShownList().size() == 1); // the file dialog only
    // The callback holds references to the two atomics, which are declared after the share and so
    // destroyed before it. It is removed while they still exist.
    share.OnRequest({});
}

// The NAS holding the photo stops answering as it is chosen: the please-wait shows, and the keeper's
// closing of the window ends the wait at once; the read is left to its bound, in the helper.
void TestSpectroPhoto::closingLeavesAReadHeldByAShare()
{
    const QString nas = TestEnv::Root() + "/nas";
    QVERIFY(QDir().mkpath(nas));
    // The photograph is placed in the folder before the share takes it over, as nothing could be
    // written there once it stops answering.
    Photo("nas/board.jpg", PhotoFixtures::Uniform(300, 200, QColor(200, 180, 160)), GoodExposure);
    AwayShare share(nas, false);
    if (!share.Mounted())
        QSKIP(qPrintable(share.Refusal()));
    share.Watch();
    // Choose() does not return until loading ends, so the closing has to be scheduled beforehand.
    // It fires from the event loop that runs during the wait, and having the window as context
    // cancels it if the window is destroyed first.
    QTimer::singleShot(300, w, [this] { w->close(); });
    {
        // Nor on the thread left reading it.
        WindowBeat beat;
        Choose(nas + "/board.jpg");
        // The closing comes after 300 ms, so being held for a whole second would mean that the
        // window's thread was blocked on the read.
        QVERIFY2(beat.LongestHeld() < std::chrono::seconds(1),
                 "the window waited on a thread held by the share");
    }
    // Checked before BringBack(), while the share is still silent: the window must have closed
    // without its help.
    QVERIFY2(!share.Held(), "the window's closing waited on the share");
    QVERIFY(!w->isVisible());
    QVERIFY(w->KR->text().isEmpty());
    QCOMPARE(Dialogs::ShownList().size(), size_t(1)); // the file dialog only: nothing told once closed
    share.BringBack();
}

void TestSpectroPhoto::aPhotoThatCannotBeReadIsToldWhy_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("told");
    // The first row keeps the path but takes its server away; the second keeps the folder
    // reachable but names a file that is not there.
    QTest::newRow("a NAS whose server is gone") << "dead" << "n'est plus accessible.";
    QTest::newRow("a file removed since") << "missing" << "n'existe plus.";
}

// A photo that could not be read is no invalid picture: the keeper is told why, and the window keeps
// what it showed.
void TestSpectroPhoto::aPhotoThatCannotBeReadIsToldWhy()
{
    QFETCH(QString, where);
    QFETCH(QString, told);
    Choose(Photo("board.jpg", PhotoFixtures::Uniform(300, 200, QColor(200, 180, 160)), GoodExposure));
    const QString red = w->KR->text();
    const QString nas = TestEnv::Root() + "/nas";
    QVERIFY(QDir().mkpath(nas));
    // Its red is 20 against 200 for the photograph on show, so an accidental read would be visible
    // in the red box.
    Photo("nas/board.jpg", PhotoFixtures::Uniform(300, 200, QColor(20, 180, 160)), GoodExposure);
    // Stays empty for the missing file, which needs no share; the last lines therefore test it
    // before use.
    std::unique_ptr<AwayShare> share;
    if (where == "dead") {
        share = std::make_unique<AwayShare>(nas, true);
        if (!share->Mounted())
            QSKIP(qPrintable(share->Refusal()));
    }
    const QString path = nas + (where == "missing" ? "/gone.jpg" : "/board.jpg");
    // The first photograph's file dialog is already in the list, so the messages are counted from
    // here.
    const size_t before = Dialogs::ShownList().size();
    Dialogs::Answer(path);
    Dialogs::Answer(vbOK);
    w->LoadPhoto->click();
    const auto shown = Dialogs::ShownList();
    QCOMPARE(shown.size(), before + 2); // the file dialog, and why the photo was not read
    const QString text = shown.back().text;
    // The message must name the path in the platform's own notation, then end with the reason for
    // the row.
    QVERIFY2(text.startsWith("La photo " + QDir::toNativeSeparators(path)), qPrintable(text));
    QVERIFY2(text.endsWith(told), qPrintable(text));
    QVERIFY(!text.contains("invalide"));
    QCOMPARE(w->KR->text(), red);
    if (share)
        share->BringBack();
}
