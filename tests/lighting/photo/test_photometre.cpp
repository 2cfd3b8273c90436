// The photometer as a user meets it: a chart photograph we draw, right clicks for the references,
// value boxes clicked and typed, rectangles dragged on the patches and the cuvette.

#include "lighting/photo/Photometre.h"
#include "lighting/photo/RegisterPhotoTools.h"
#include "shell/core/Globals.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include "PhotoFixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

namespace {

// 600 × 400: white and black references on the left, two grey patches at the top right, the
// cuvette below them. Shown 489 × 326 at the design size (0.815 of it).
QImage Chart(int patch1, int patch2, int cuvette, QColor white = Qt::white, QColor black = Qt::black)
{
    QImage img(600, 400, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 200, 200, white);
    p.fillRect(0, 200, 200, 200, black);
    p.fillRect(200, 0, 200, 200, QColor(patch1, patch1, patch1));
    p.fillRect(400, 0, 200, 200, QColor(patch2, patch2, patch2));
    p.fillRect(200, 200, 400, 200, QColor(cuvette, cuvette, cuvette));
    return img;
}

} // namespace

class TestPhotometre : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterPhotoTools(); }
    void init();
    void cleanup();

    void opensFromTheLauncher();
    void readsTheKit_data();
    void readsTheKit();
    void levelCorrectionFromTheReferences();
    void clickWithoutDragMeasuresNothing();
    void pressDuringTheSweepStopsItAfterItsRow();
    void secondPhotographKeepsTheChartValues();
    void invalidPictureIsRefused_data();
    void invalidPictureIsRefused();
    void wholePictureIsRead_data();
    void wholePictureIsRead();
    void cameraSizedPhotoOpens();
    void windowNeverNarrowerThanThePanel();
    void photographKeepsItsAspect();
    void stripTallerThanTheScreenFitsIt();
    void stripLongerThanTheKeptSideOpens_data();
    void stripLongerThanTheKeptSideOpens();
    void valueBoxIsCleaned();
    void tabGoesFromChartValueToChartValue();

private:
    void Open(const QImage& img);
    void References();
    void Measure(int row, const QString& value, QRect onScreen);
    Photometre* w = nullptr;
};

void TestPhotometre::init()
{
    TestEnv::Fresh();
    ResetToolWindows();
    w = qobject_cast<Photometre*>(ToolWindowByName("Photometre"));
    QVERIFY(w);
    w->LoadForm();
}

void TestPhotometre::cleanup()
{
    QCOMPARE(Dialogs::Pending(), 0);
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
    w = nullptr;
}

void TestPhotometre::Open(const QImage& img)
{
    static int n = 0;
    const QString path = TestEnv::Root() + QString("/kit%1.png").arg(++n);
    img.save(path);
    Dialogs::Answer(path);
    w->OpenFile->click();
}

void TestPhotometre::References()
{
    QTest::mousePress(w->Photo2, Qt::RightButton, {}, QPoint(80, 80));
    QTest::mousePress(w->Photo2, Qt::RightButton, {}, QPoint(80, 245));
    QVERIFY(w->WhiteSet && w->BlackSet);
}

void TestPhotometre::Measure(int row, const QString& value, QRect onScreen)
{
    QTest::mouseClick(w->Taux[row], Qt::LeftButton);
    QCOMPARE(w->CurrentRow, row);
    if (!value.isEmpty())
        Ui::Type(w->Taux[row], value);
    QTest::mousePress(w->Photo2, Qt::LeftButton, {}, onScreen.topLeft());
    w->Photo2_MouseMove(1, onScreen.right(), onScreen.bottom());
    QTest::mouseRelease(w->Photo2, Qt::LeftButton, {}, onScreen.bottomRight());
}

void TestPhotometre::opensFromTheLauncher()
{
    QCOMPARE(ToolWindow(18), w);
    QVERIFY(w->windowTitle().startsWith("Photomètre - "));
    QVERIFY(w->TSL[1]->isChecked());
    QCOMPARE(w->PhotoAspect, 1.5);
    QCOMPARE(w->HueNames[31].name, QString("Bleu Phthalo"));
    w->UnloadForm();
    QVERIFY(!QFile::exists(w->ToolParameterFile()));
}

void TestPhotometre::readsTheKit_data()
{
    QTest::addColumn<int>("cuvette");
    QTest::addColumn<QString>("value");
    // Patches at 40 % and 60 % lightness with values 1 and 2.
    QTest::newRow("50 %") << 128 << "1.5";
    QTest::newRow("70 %") << 179 << "2.5";
    QTest::newRow("30 %") << 77 << "0.5";
}

void TestPhotometre::readsTheKit()
{
    QFETCH(int, cuvette);
    QFETCH(QString, value);
    Open(Chart(102, 153, cuvette));
    References();
    w->TSL[3]->click();
    Measure(1, "1", QRect(QPoint(190, 40), QPoint(300, 120)));
    QCOMPARE(w->KL[1]->text(), QString(" 40%"));
    Measure(2, "2", QRect(QPoint(350, 40), QPoint(460, 120)));
    QCOMPARE(w->KL[2]->text(), QString(" 60%"));
    Measure(0, "", QRect(QPoint(200, 200), QPoint(450, 300)));
    QCOMPARE(w->Taux[0]->text(), value);
    QVERIFY(w->Sample[0]->text().startsWith("Pixels analysés :  25351\n")); // 251 × 101 points
    // Grey patches are equal on saturation: nothing to read there.
    w->TSL[1]->click();
    QVERIFY(w->Taux[0]->text().isEmpty());
    w->TSL[3]->click();
    QCOMPARE(w->Taux[0]->text(), value);
    QVERIFY(Dialogs::ShownList().size() == 1);
}

void TestPhotometre::levelCorrectionFromTheReferences()
{
    Open(Chart(10, 100, 130, QColor(250, 250, 250), QColor(10, 12, 14)));
    QTest::mousePress(w->Photo2, Qt::RightButton, {}, QPoint(80, 80));
    // One reference: no correction yet.
    QCOMPARE(w->Photo2->Image.pixel(250, 80), qRgb(10, 10, 10));
    QCOMPARE(w->Sample[2]->palette().color(QPalette::Window), QColor(250, 250, 250));
    QTest::mousePress(w->Photo2, Qt::RightButton, {}, QPoint(80, 245));
    QCOMPARE(w->Sample[1]->palette().color(QPalette::Window), QColor(10, 12, 14));
    QCOMPARE(w->Photo2->Image.pixel(250, 80), qRgb(0, 0, 0));
    QCOMPARE(w->Photo2->Image.pixel(400, 80), qRgb(96, 96, 96)); // (100 - 10) × 1.0625 = 95.625
    // Both set: further right presses are ignored.
    const QImage before = w->Photo2->Image;
    QTest::mousePress(w->Photo2, Qt::RightButton, {}, QPoint(400, 80));
    QCOMPARE(w->Photo2->Image, before);
    // Resizing draws the photograph again from the loaded picture and corrects it once.
    w->resize(w->width() + 40, w->height() + 40);
    QCOMPARE(w->Photo2->Image.pixel(250, 80), qRgb(0, 0, 0));
    QCOMPARE(w->Photo2->Image.pixel(420, 80), qRgb(96, 96, 96));
}

void TestPhotometre::clickWithoutDragMeasuresNothing()
{
    Open(Chart(102, 153, 128));
    QTest::mouseClick(w->Taux[1], Qt::LeftButton);
    QTest::mouseClick(w->Photo2, Qt::LeftButton, {}, QPoint(250, 80));
    QVERIFY(w->KL[1]->text().isEmpty());
    // A drag from the lower right to the upper left measures the same points.
    QTest::mousePress(w->Photo2, Qt::LeftButton, {}, QPoint(300, 120));
    w->Photo2_MouseMove(1, 190, 40);
    QTest::mouseRelease(w->Photo2, Qt::LeftButton, {}, QPoint(190, 40));
    QCOMPARE(w->KL[1]->text(), QString(" 40%"));
    QVERIFY(w->Sample[0]->text().startsWith("Pixels analysés :  8991\n")); // 111 × 81
}

void TestPhotometre::pressDuringTheSweepStopsItAfterItsRow()
{
    Open(Chart(102, 153, 128));
    QTest::mouseClick(w->Taux[1], Qt::LeftButton);
    QTest::mousePress(w->Photo2, Qt::LeftButton, {}, QPoint(190, 40));
    w->Photo2_MouseMove(1, 300, 120);
    // A press waiting in the queue is handled between the first row's pixels and the next row.
    QMouseEvent* press = new QMouseEvent(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10),
                                         w->Photo2->mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                                         Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::postEvent(w->Photo2, press);
    QTest::mouseRelease(w->Photo2, Qt::LeftButton, {}, QPoint(300, 120));
    QVERIFY2(w->Sample[0]->text().startsWith("Pixels analysés :  111\n"), qPrintable(w->Sample[0]->text()));
    QCOMPARE(w->KL[1]->text(), QString(" 40%"));
}

void TestPhotometre::secondPhotographKeepsTheChartValues()
{
    Open(Chart(102, 153, 128));
    References();
    w->TSL[3]->click();
    Measure(1, "1", QRect(QPoint(190, 40), QPoint(300, 120)));
    Measure(2, "2", QRect(QPoint(350, 40), QPoint(460, 120)));
    Measure(0, "", QRect(QPoint(200, 200), QPoint(450, 300)));
    Dialogs::Answer(QString());
    w->OpenFile->click(); // cancelled: everything stays
    QCOMPARE(w->Taux[0]->text(), QString("1.5"));
    QVERIFY(w->WhiteSet);
    Open(Chart(102, 153, 128));
    QVERIFY(!w->WhiteSet && !w->BlackSet);
    QVERIFY(w->Taux[0]->text().isEmpty());
    QVERIFY(w->KL[1]->text().isEmpty());
    QCOMPARE(w->Taux[1]->text(), QString("1"));
    QCOMPARE(w->Taux[2]->text(), QString("2"));
    // The cuvette counts as not measured until it is measured again.
    w->TSL[3]->click();
    QVERIFY(w->Taux[0]->text().isEmpty());
}

void TestPhotometre::invalidPictureIsRefused_data()
{
    PhotoFixtures::DamagedPictureRows();
}

// The photograph on show and its references stay; nothing is read from the refused file.
void TestPhotometre::invalidPictureIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QImage kit(400, 300, QImage::Format_RGB32);
    kit.fill(Qt::white);
    Open(kit);
    const QImage shown = w->LoadedPicture();
    const QString bad = TestEnv::Root() + "/" + name;
    TestEnv::WriteBytes(bad, bytes);
    Dialogs::Clear();
    Dialogs::Answer(bad);
    Dialogs::Answer(vbOK);
    w->OpenFile->click();
    QCOMPARE(Dialogs::ShownList().size(), size_t(2));
    QCOMPARE(Dialogs::LastText(), QString("Fichier image invalide"));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    QVERIFY(w->isVisible());
    QVERIFY(w->LoadedPicture() == shown);
}

void TestPhotometre::wholePictureIsRead_data()
{
    PhotoFixtures::WholePictureRows();
}

void TestPhotometre::wholePictureIsRead()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = TestEnv::Root() + "/" + name;
    TestEnv::WriteBytes(path, bytes);
    Dialogs::Answer(path);
    w->OpenFile->click();
    QVERIFY(!PhotoFixtures::Refused());
    QCOMPARE(w->LoadedPicture().size(), QSize(600, 400));
    // The bottom right corner is the photograph's, not a decoder's grey filling.
    const QRgb corner = w->LoadedPicture().pixel(599, 399);
    QVERIFY(std::abs(qRed(corner) - 200) <= 2 && std::abs(qBlue(corner) - 160) <= 2);
}

// A 24-megapixel photograph, as a common camera takes it, still opens: kept at 2048 pixels across.
void TestPhotometre::cameraSizedPhotoOpens()
{
    const QString path =
        PhotoFixtures::SavePicture(TestEnv::Root() + "/camera.jpg",
                                   PhotoFixtures::Uniform(6000, 4000, QColor(200, 180, 160)), "JPG", 90);
    Dialogs::Answer(path);
    w->OpenFile->click();
    QVERIFY(!PhotoFixtures::Refused());
    QCOMPARE(w->LoadedPicture().size(), QSize(2048, 1365));
    const QRgb corner = w->LoadedPicture().pixel(2047, 1364);
    QVERIFY(std::abs(qRed(corner) - 200) <= 2 && std::abs(qBlue(corner) - 160) <= 2);
}

void TestPhotometre::windowNeverNarrowerThanThePanel()
{
    w->resize(200, w->height());
    QCOMPARE(w->width(), w->Frame->width() + w->MarginW);
    QVERIFY(w->Photo2->width() >= w->Frame->width() - 1);
    QCOMPARE(w->Frame->y(), w->Photo2->y() + w->Photo2->height());
}

void TestPhotometre::photographKeepsItsAspect()
{
    QImage img(4000, 3000, QImage::Format_RGB32);
    img.fill(QColor(90, 120, 150));
    Open(img);
    QCOMPARE(w->PhotoAspect, 4.0 / 3.0);
    // A wide window: as high as the room allows and 4/3 as wide.
    w->resize(1400, 700);
    const double ratio = double(w->Photo2->width()) / w->Photo2->height();
    QVERIFY2(std::abs(ratio - 4.0 / 3.0) < 0.01, qPrintable(QString::number(ratio)));
    QCOMPARE(w->Photo2->height(), w->height() - w->MarginH);
    // A narrow one: as wide as the room.
    w->resize(600, 1200);
    QCOMPARE(w->Photo2->width(), w->width() - w->MarginW);
    QCOMPARE(w->Frame->y(), w->Photo2->y() + w->Photo2->height());
    // The loaded picture is kept reduced, not at the camera's size.
    QVERIFY(w->LoadedPicture().width() <= 2048);
}

// A strip of 3 x 301 pixels asked for a window some 60 000 pixels high, redrawn at every step: the
// window froze. It stays within the screen, the strip shown narrower than the panel.
void TestPhotometre::stripTallerThanTheScreenFitsIt()
{
    QImage img(3, 301, QImage::Format_RGB32);
    img.fill(QColor(200, 180, 160));
    Open(img);
    QCOMPARE(w->PhotoAspect, 3.0 / 301.0);
    const int tallest = w->screen()->availableGeometry().height();
    QVERIFY2(w->height() <= tallest, qPrintable(QString::number(w->height())));
    QVERIFY(w->Photo2->height() <= tallest);
    QCOMPARE(w->Frame->y(), w->Photo2->y() + w->Photo2->height());
    // The window goes on working: a wide photograph afterwards is laid out as before.
    QImage wide(600, 400, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    Open(wide);
    QCOMPARE(w->PhotoAspect, 1.5);
    QVERIFY(w->Photo2->width() >= w->Frame->width() - 1);
}

void TestPhotometre::stripLongerThanTheKeptSideOpens_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("kept");
    QTest::newRow("1 x 3000") << QSize(1, 3000) << QSize(1, 2048);
    QTest::newRow("3000 x 1") << QSize(3000, 1) << QSize(2048, 1);
}

// A strip longer than the photometer keeps is kept a pixel across, not none: it opens with the
// pixels Qt's reader gives at that size, as the other windows open it, and is shown.
void TestPhotometre::stripLongerThanTheKeptSideOpens()
{
    QFETCH(QSize, size);
    QFETCH(QSize, kept);
    const QByteArray bytes = PhotoFixtures::Jpeg(
        PhotoFixtures::Textured(size.width(), size.height(), QColor(90, 140, 210)), false);
    const QString path = TestEnv::Root() + "/bande.jpg";
    TestEnv::WriteBytes(path, bytes);
    Dialogs::Clear();
    Dialogs::Answer(path);
    const QSize before = w->size();
    w->OpenFile->click();
    QVERIFY(!PhotoFixtures::Refused());
    // Shown, a pixel across at least, in the window as it was: a strip narrower than a pixel at the
    // screen's height was drawn nowhere in a window grown to the screen's height.
    QVERIFY2(w->Photo2->width() >= 1 && w->Photo2->height() >= 1,
             qPrintable(QString("%1 x %2").arg(w->Photo2->width()).arg(w->Photo2->height())));
    QCOMPARE(w->size(), before);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(kept);
    QCOMPARE(w->LoadedPicture(), reader.read().convertToFormat(QImage::Format_RGB32));
}

void TestPhotometre::valueBoxIsCleaned()
{
    QTest::mouseClick(w->Taux[1], Qt::LeftButton);
    QCOMPARE(w->Taux[1]->palette().color(QPalette::Base), QColor(255, 255, 0));
    Ui::Type(w->Taux[1], "2,5");
    QCOMPARE(w->Taux[1]->text(), QString("2.5"));
    Ui::Type(w->Taux[1], "a1b");
    QCOMPARE(w->Taux[1]->text(), QString("1"));
}

// The keeper types the first chart value, Tab, the second: each lands in its own box, none is lost in
// the grey figures under them.
void TestPhotometre::tabGoesFromChartValueToChartValue()
{
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    Ui::Type(w->Taux[1], "1.5");
    QTest::keyClick(w->Taux[1], Qt::Key_Tab);
    QCOMPARE(w->focusWidget(), w->Taux[2]);
    QTest::keyClicks(w->focusWidget(), "2");
    Ui::Pause();
    QCOMPARE(w->Taux[1]->text(), QString("1.5"));
    QCOMPARE(w->Taux[2]->text(), QString("2"));
    for (int i = 0; i < 3; ++i)
        for (QLineEdit* grey : {w->KS[i], w->KH[i], w->KL[i]})
            QVERIFY(grey->text().isEmpty());
}

PELVARION_TEST_MAIN(TestPhotometre)
#include "test_photometre.moc"
