// The spectrum colour-temperature window through its mouse protocol, on spectrum pictures we draw.

#include "lighting/photo/RegisterPhotoTools.h"
#include "lighting/photo/SpectroCCT.h"
#include "lighting/photo/spectrum.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include "PhotoFixtures.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// The expected wording is spelled out here because the window does not hand it over, unlike
// SpectroCCT::DragInstruction(), which the tests compare with directly.
const QString kRightFirst = "Cliquez d'abord avec le bouton DROIT sur l'arrière-plan du graphique.";

// Reads the palette's Window role, where the swatch label is expected to carry its colour. A
// colour given by a style sheet instead would not show up here.
QColor Back(QLabel* l)
{
    return l->palette().color(QPalette::Window);
}

} // namespace

// Each test starts from a newly created window. A picture is drawn, saved and loaded through a
// file dialog answered in advance. A right press then samples the background, a left drag from
// bottom left to top right frames the spectrum, and the release gives the temperature or a
// refusal. Tests that stop earlier in that sequence check what the window shows at that point.
class TestSpectroCct : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterPhotoTools(); }
    void init();
    void cleanup();

    void opensFromTheLauncher();
    void pictureIsFitted_data();
    void pictureIsFitted();
    void blankGraphGivesTheFlatColour();
    void drawnSpectrumThroughTheMouse();
    void leftPressBeforeTheBackgroundIsRefused();
    void wrongWayDragIsRefused_data();
    void wrongWayDragIsRefused();
    void secondPictureStartsAgain();
    void invalidPicture_data();
    void invalidPicture();
    void wholePictureIsShown_data();
    void wholePictureIsShown();

private:
    QString Picture(const QImage& img);
    void Load(const QString& path);
    void Drag(QPoint from, QPoint to);
    SpectroCCT* w = nullptr;
};

void TestSpectroCct::init()
{
    TestEnv::Fresh();
    ResetToolWindows();
    // The lookup gives a null pointer if the name is unknown or the window has another type. The
    // check then ends init(), and Qt Test does not run the test itself.
    w = qobject_cast<SpectroCCT*>(ToolWindowByName("SpectroCCT"));
    QVERIFY(w);
    w->LoadForm();
}

void TestSpectroCct::cleanup()
{
    // An answer still queued here means that a dialog the test expected never opened.
    QCOMPARE(Dialogs::Pending(), 0);
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
    w = nullptr;
}

QString TestSpectroCct::Picture(const QImage& img)
{
    // The counter gives a new name at each call (spectrum1.png, spectrum2.png), so a second load
    // never reads a file written by the first. PNG is lossless, which the exact pixel comparisons
    // rely on.
    static int n = 0;
    const QString path = TestEnv::Root() + QString("/spectrum%1.png").arg(++n);
    img.save(path);
    return path;
}

void TestSpectroCct::Load(const QString& path)
{
    // The answer has to be queued first, because click() runs the whole loading before it returns.
    // An empty path stands for a cancelled dialog.
    Dialogs::Answer(path);
    w->LoadPhoto->click();
}

void TestSpectroCct::Drag(QPoint from, QPoint to)
{
    // Press and release are real events, but the moves go straight to the handler because QTest
    // takes whole-pixel points. From (50, 250) to (450, 20) the handler gets (250, 135), then
    // (450.7, 20.7), so fractional positions are covered too.
    QTest::mousePress(w->Graph, Qt::LeftButton, {}, from);
    w->Graph_MouseMove(1, (from.x() + to.x()) / 2.0, (from.y() + to.y()) / 2.0);
    w->Graph_MouseMove(1, to.x() + 0.7, to.y() + 0.7);
    QTest::mouseRelease(w->Graph, Qt::LeftButton, {}, to);
}

void TestSpectroCct::opensFromTheLauncher()
{
    QCOMPARE(ToolWindow(22), w);
    QVERIFY(w->windowTitle().startsWith("Spectro-CCT - "));
    QVERIFY(w->Graph->isVisible());
    QVERIFY(w->Instruction->isHidden());
    QCOMPARE(w->PL->Image.size(), QSize(372, 418));
    // Closing straight after opening must leave no parameter file behind.
    w->UnloadForm();
    QVERIFY(!QFile::exists(w->ToolParameterFile()));
}

void TestSpectroCct::pictureIsFitted_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("drawn");
    // The scale is the smaller of 976 / width and 416 / height. For 200 x 200 that is 2.08,
    // limited by the height; for 800 x 200 it is 1.22, limited by the width, giving 976 x 244.
    QTest::newRow("square") << QSize(200, 200) << QSize(416, 416);
    QTest::newRow("four times as wide") << QSize(800, 200) << QSize(976, 244);
}

void TestSpectroCct::pictureIsFitted()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, drawn);
    QImage img(picture, QImage::Format_RGB32);
    img.fill(QColor(10, 20, 30));
    Load(Picture(img));
    // The graph keeps its full size whatever the picture's proportions; what the picture does not
    // cover is white.
    QCOMPARE(w->Graph->size(), QSize(976, 416));
    const QImage& g = w->Graph->Image;
    QCOMPARE(g.pixel(drawn.width() - 1, drawn.height() - 1), qRgb(10, 20, 30));
    // One of the two sides fills the graph, and reading one pixel past it would fall outside the
    // image, hence the guards.
    if (drawn.width() < g.width())
        QCOMPARE(g.pixel(drawn.width(), 0), qRgb(255, 255, 255));
    if (drawn.height() < g.height())
        QCOMPARE(g.pixel(0, drawn.height()), qRgb(255, 255, 255));
    QCOMPARE(w->Instruction->text(),
             QString("Cliquez avec le bouton droit sur l'arrière-plan du graphique."));
    QVERIFY(w->Sample->isHidden());
}

void TestSpectroCct::blankGraphGivesTheFlatColour()
{
    QImage img(500, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    Load(Picture(img));
    QTest::mousePress(w->Graph, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(w->Instruction->text(), SpectroCCT::DragInstruction());
    QVERIFY(w->BackSet);
    Drag(QPoint(50, 250), QPoint(450, 20));
    // Every column stops at its bottom pixel: the same colour as an even spectrum.
    QCOMPARE(Back(w->Sample), QColor(255, 183, 161));
    QVERIFY(w->Sample->isVisible());
    // Str() puts a space before a positive number, and the temperature is rounded to hundreds, so
    // the text ends in two zeros.
    QVERIFY(w->Sample->text().startsWith("\r\n "));
    QVERIFY(w->Sample->text().endsWith("00K"));
    QVERIFY(w->Graph->isHidden());
    QVERIFY(w->Graph2->isVisible());
    QVERIFY(w->Instruction->isHidden());
    // The working picture is back without its trace, and the chart has its mark.
    QCOMPARE(w->Graph2->Image.pixel(300, 200), qRgb(255, 255, 255));
    QVERIFY(w->PL->Image != SpectroCCT::ChartPicture());
    // The single dialog is the file choice: a flat graph raises no message.
    QVERIFY(Dialogs::ShownList().size() == 1);
}

void TestSpectroCct::drawnSpectrumThroughTheMouse()
{
    // A blue-heavy lamp: a tall block over 400-500 nm and a low one over the rest, frame 400-700 nm
    // from x 100 to 400 (one pixel per nanometre), axis at y 250, top at y 50.
    QImage img(500, 300, QImage::Format_RGB32);
    img.fill(QColor(250, 250, 250));
    {
        QPainter p(&img);
        p.fillRect(QRect(100, 50, 100, 200), QColor(30, 60, 160));
        p.fillRect(QRect(200, 200, 200, 50), QColor(30, 60, 160));
    }
    Load(Picture(img));
    // Drawn 416 / 300 times larger: the frame lies at (139, 347) to (555, 69) on the screen.
    const QImage shown = w->Graph->Image;
    QTest::mousePress(w->Graph, Qt::RightButton, {}, QPoint(20, 20));
    QCOMPARE(w->BackRef[0], 250);
    Drag(QPoint(139, 347), QPoint(555, 69));

    // The same sums, column by column, from the stretched picture.
    const int back[3] = {250, 250, 250};
    // The rectangle is the drag turned into left, top, width and height: 555 - 139 = 416 and 347 -
    // 69 = 278. As the sums use the same Spectrum functions as reference, this checks the frame
    // and background the window passes on, not the colour arithmetic.
    const QImage working = Spectrum::WorkingPicture(shown, QRect(139, 69, 416, 278));
    const Spectrum::Sums s = Spectrum::ScanColumns(working, back);
    const Spectrum::Result r = Spectrum::Finish(s);
    QVERIFY(r.valid && r.cctFound);
    QVERIFY2(r.cct > 8000, qPrintable(QString::number(r.cct))); // bluish
    // The swatch is packed with red in the low byte, then green, then blue, so it is taken apart
    // before being compared with a QColor.
    QCOMPARE(Back(w->Sample), QColor(r.swatch & 255, (r.swatch >> 8) & 255, (r.swatch >> 16) & 255));
    QCOMPARE(w->Sample->text(), "\r\n" + Str(r.roundedCct) + "K");
}

void TestSpectroCct::leftPressBeforeTheBackgroundIsRefused()
{
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    Load(Picture(img));
    // The message box opens inside the press, so its answer must already be waiting.
    Dialogs::Answer(vbOK);
    QTest::mousePress(w->Graph, Qt::LeftButton, {}, QPoint(10, 90));
    QCOMPARE(Dialogs::LastText(), kRightFirst);
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    // The release then does nothing.
    QTest::mouseRelease(w->Graph, Qt::LeftButton, {}, QPoint(150, 10));
    QVERIFY(w->Graph->isVisible());
    Dialogs::Answer(vbOK);
    // The middle button gets the same refusal as the left one while no background is set.
    QTest::mousePress(w->Graph, Qt::MiddleButton, {}, QPoint(10, 90));
    QCOMPARE(Dialogs::LastText(), kRightFirst);
}

void TestSpectroCct::wrongWayDragIsRefused_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    // Screen y grows downwards, so a proper frame needs a larger x and a smaller y at its end.
    // This row breaks both conditions; the level drag has no height, and the click has neither
    // width nor height.
    QTest::newRow("top right to bottom left") << QPoint(400, 50) << QPoint(100, 250);
    QTest::newRow("level") << QPoint(100, 250) << QPoint(400, 250);
    QTest::newRow("a click") << QPoint(100, 250) << QPoint(100, 250);
}

void TestSpectroCct::wrongWayDragIsRefused()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QImage img(500, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    Load(Picture(img));
    const QImage before = w->Graph->Image;
    QTest::mousePress(w->Graph, Qt::RightButton, {}, QPoint(5, 5));
    Dialogs::Answer(vbOK);
    Drag(from, to);
    QCOMPARE(Dialogs::LastText(), SpectroCCT::DragInstruction());
    QVERIFY(w->Graph->isVisible());
    QVERIFY(w->Sample->isHidden());
    QCOMPARE(w->Graph->Image, before); // the band is gone
    // A proper drag still works afterwards.
    Drag(QPoint(100, 250), QPoint(400, 50));
    QVERIFY(w->Sample->isVisible());
}

void TestSpectroCct::secondPictureStartsAgain()
{
    QImage img(500, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    Load(Picture(img));
    QTest::mousePress(w->Graph, Qt::RightButton, {}, QPoint(5, 5));
    Drag(QPoint(100, 250), QPoint(400, 50));
    QVERIFY(w->Graph->isHidden());
    Load(Picture(img));
    QVERIFY(w->Graph->isVisible());
    QVERIFY(w->Sample->isHidden());
    // The background belongs to the picture it was sampled on, so a new picture must ask for it
    // again and also get back a chart without the earlier mark.
    QVERIFY(!w->BackSet);
    QCOMPARE(w->PL->Image, SpectroCCT::ChartPicture());
    // Cancelling only wipes the chart.
    Load(QString());
    QVERIFY(w->Graph->isVisible());
}

void TestSpectroCct::invalidPicture_data()
{
    // The shared rows must also declare the "name" and "bytes" columns, because the row added
    // below fills them in that order.
    PhotoFixtures::DamagedPictureRows();
    QTest::newRow("bitmap header only") << "bad.bmp" << QByteArray("BM but nothing else");
}

// The spectrum on show stays as it was, without its marks; nothing is digitised from the file.
void TestSpectroCct::invalidPicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QImage spectrum(400, 300, QImage::Format_RGB32);
    spectrum.fill(Qt::white);
    Load(Picture(spectrum));
    const QImage shown = w->Graph->Image;
    const QString bad = TestEnv::Root() + "/" + name;
    TestEnv::WriteBytes(bad, bytes);
    // Forgets the first load's dialog, so that the count of two below is the file choice and the
    // message.
    Dialogs::Clear();
    // The answers are used in the order the dialogs open: the path first, then the button of the
    // message.
    Dialogs::Answer(bad);
    Dialogs::Answer(vbOK);
    w->LoadPhoto->click();
    QCOMPARE(Dialogs::ShownList().size(), size_t(2));
    QCOMPARE(Dialogs::LastText(), QString("Fichier image invalide"));
    QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    QVERIFY(w->isVisible());
    QVERIFY(w->Graph->Image == shown);
    QVERIFY(!w->BackSet);
}

void TestSpectroCct::wholePictureIsShown_data()
{
    PhotoFixtures::WholePictureRows();
}

void TestSpectroCct::wholePictureIsShown()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = TestEnv::Root() + "/" + name;
    TestEnv::WriteBytes(path, bytes);
    Load(path);
    QVERIFY(!PhotoFixtures::Refused());
    QVERIFY(w->Instruction->isVisible() || !w->Instruction->text().isEmpty());
    // The tolerance of 2 absorbs the small colour shifts of lossy formats.
    const QRgb at = w->Graph->Image.pixel(10, 10);
    QVERIFY(std::abs(qRed(at) - 200) <= 2 && std::abs(qBlue(at) - 160) <= 2);
}

// The class with Q_OBJECT is declared in this source file, so its moc file has to be included
// after it, or the meta-object would be missing at link time.
PELVARION_TEST_MAIN(TestSpectroCct)
#include "test_spectrocct.moc"
