// The colour of a photograph without a window: hue names, where the photograph is painted and
// which region is averaged, the white balance, the colour figures, and the exposure data read from
// photographs we make and tag ourselves.

#include "lighting/photo/colourfigures.h"
#include "lighting/photo/exposure.h"
#include "lighting/photo/huenames.h"
#include "lighting/photo/jpegdata.h"
#include "lighting/photo/photoanalysis.h"
#include "lighting/photo/picturefile.h"
#include "shell/core/Numeric.h"
#include "shell/formulas/Colour.h"
#include "support/ChildRun.h"
#include "support/TestEnv.h"

#include "PhotoFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <array>
#include <cmath>

using namespace Photo;

// Qt Test pairs each function with the slot of the same name ending in _data, which fills its
// table of rows. Most tests call the photo functions directly on small made pictures; those about
// refused files go through RefusedUndecoded(), which runs the row again in a separate process to
// measure its memory.
class TestPhotoColour : public QObject {
    Q_OBJECT
private slots:
    // Runs before each row too, so the pictures written under the test folder by one row are not
    // what the next one reads.
    void init() { TestEnv::Fresh(); }

    void hueEntries_data();
    void hueEntries();
    void hueTableColoursAndNames();

    void fitAndRegion_data();
    void fitAndRegion();
    void whiteBalancedMean_data();
    void whiteBalancedMean();
    void pointsOutsideThePictureReadWhite();
    void fittedLoadingOfAPicture();
    void picturesNoCameraMakesAreNotDecoded_data();
    void picturesNoCameraMakesAreNotDecoded();
    void cameraSizes_data();
    void cameraSizes();
    void aCameraSizedPhotoOpens_data();
    void aCameraSizedPhotoOpens();
    void dataTooShortForThePicture_data();
    void dataTooShortForThePicture();
    void dataTheDecoderRunsOutOf_data();
    void dataTheDecoderRunsOutOf();
    void warningsOfAWholePicture_data();
    void warningsOfAWholePicture();

    void colourFigures_data();
    void colourFigures();
    void triangleCorners();

    void exposureFromFiles_data();
    void exposureFromFiles();
    void unreadableFilesHaveNoExposure_data();
    void unreadableFilesHaveNoExposure();
    void listLines();
    void hundredsDotted_data();
    void hundredsDotted();
};

// Entries stand 7.5 degrees apart and the nearest one is taken: 116.24 / 7.5 is 15.499 and gives
// 15, while 116.25 / 7.5 is 15.5 and gives 16. From 356.25 on, the result is 48, a second red
// entry that closes the circle, so the table needs 49 entries and no wrap to 0.
void TestPhotoColour::hueEntries_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0.0 << 0 << "Rouge";
    QTest::newRow("3.74") << 3.74 << 0 << "Rouge";
    QTest::newRow("3.75 half-way goes up") << 3.75 << 1 << "Rouge écarlate";
    QTest::newRow("30") << 30.0 << 4 << "Orange";
    QTest::newRow("116.24") << 116.24 << 15 << "Vert sève";
    QTest::newRow("116.25") << 116.25 << 16 << "Vert";
    QTest::newRow("118.5") << 118.5 << 16 << "Vert";
    QTest::newRow("240") << 240.0 << 32 << "Bleu";
    QTest::newRow("300") << 300.0 << 40 << "Magenta";
    QTest::newRow("352.5") << 352.5 << 47 << "Rouge amarante";
    QTest::newRow("356.25 red again") << 356.25 << 48 << "Rouge";
    QTest::newRow("359") << 359.0 << 48 << "Rouge";
}

void TestPhotoColour::hueEntries()
{
    QFETCH(double, hue);
    QFETCH(int, entry);
    QFETCH(QString, name);
    QCOMPARE(HueEntry(hue), entry);
    // The index is used directly in the table, which ties the numbering of HueEntry() to the order
    // of the names.
    QCOMPARE(BuildHueNameTable()[entry].name, name);
}

void TestPhotoColour::hueTableColoursAndNames()
{
    const HueNameTable t = BuildHueNameTable();
    // Red sits in the low byte and blue in the high one, the reverse of the order in a QRgb, so
    // the two kinds of value cannot be compared directly.
    auto rgb = [](int r, int g, int b) { return r + 256 * g + 65536 * b; };
    QCOMPARE(t[0].colour, rgb(255, 0, 0));
    // Channels are cut to whole numbers, not rounded: at 30 degrees green is half of 255, 127.5,
    // and gives 127. At entry 15, 112.5 degrees, red is 7.5 / 60 of 255, 31.875, and gives 31.
    QCOMPARE(t[4].colour, rgb(255, 127, 0));
    QCOMPARE(t[8].colour, rgb(255, 255, 0));
    QCOMPARE(t[15].colour, rgb(31, 255, 0));
    QCOMPARE(t[16].colour, rgb(0, 255, 0));
    QCOMPARE(t[25].colour, rgb(0, 223, 255));
    QCOMPARE(t[32].colour, rgb(0, 0, 255));
    QCOMPARE(t[39].colour, rgb(223, 0, 255));
    QCOMPARE(t[47].colour, rgb(255, 0, 31));
    // The last entry repeats the first, in colour here and in name in the hue rows, so hues just
    // below 360 read as red.
    QCOMPARE(t[48].colour, t[0].colour);
    QCOMPARE(t[31].name, QString("Bleu Phthalo"));
    QCOMPARE(t[19].name, QString("Vert d'eau"));
    QCOMPARE(t[38].name, QString("Mûre"));
    // Dark swatches get white text, light ones black.
    QCOMPARE(ContrastTextColour(t[32].colour), 0xFFFFFF);
    QCOMPARE(ContrastTextColour(t[8].colour), 0);
    // Every colour has one channel full and one off.
    for (const HueName& e : t) {
        // Unpacks the channels in the order rgb() packed them. A full channel together with an
        // empty one means a fully saturated hue at middle lightness.
        const int c[3] = {e.colour & 255, (e.colour >> 8) & 255, (e.colour >> 16) & 255};
        QVERIFY(std::max({c[0], c[1], c[2]}) == 255 && std::min({c[0], c[1], c[2]}) == 0);
        QVERIFY(!e.name.isEmpty());
    }
}

void TestPhotoColour::fitAndRegion_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("painted");
    // The rectangle is built from two corner points, both included, which also lets it hold a
    // region whose right or bottom lies before its left or top.
    QTest::addColumn<QRect>("region"); // left, top, right, bottom as x, y, width-1... see below
    QTest::addColumn<qlonglong>("points");
    // Box 468 × 391.
    QTest::newRow("landscape 3:2") << QSize(3000, 2000) << QSize(468, 312)
                                   << QRect(QPoint(47, 47), QPoint(422, 266)) << 82720LL;
    // The height limits this one: 391 × 0.75 is 293.25, painted 293 wide. With m = 29 the region
    // is 235 columns by 333 rows.
    QTest::newRow("portrait 3:4") << QSize(300, 400) << QSize(293, 391)
                                  << QRect(QPoint(30, 30), QPoint(264, 362)) << 235LL * 333;
    // The margin comes from the width, so a picture 78 high has its last row, 32, above its first,
    // 47. The count must then be 0, not 376 times a negative number of rows.
    QTest::newRow("very wide: no row")
        << QSize(6000, 1000) << QSize(468, 78) << QRect(QPoint(47, 47), QPoint(422, 32)) << 0LL;
    // The painted width, 391 / 2000, is cut to 0. The region then goes from column 1 to column 0
    // and holds nothing, although it has 391 rows.
    QTest::newRow("very tall: no column")
        << QSize(1, 2000) << QSize(0, 391) << QRect(QPoint(1, 1), QPoint(0, 391)) << 0LL;
}

void TestPhotoColour::fitAndRegion()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, painted);
    QFETCH(QRect, region);
    QFETCH(qlonglong, points);
    // The ratio is width over height in single precision, the form in which LoadFittedPicture()
    // also hands it back.
    const float ratio = static_cast<float>(picture.width()) / static_cast<float>(picture.height());
    QCOMPARE(FitInBox(QSize(468, 391), ratio), painted);
    const Region r = AnalysisRegion(painted);
    QCOMPARE(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)), region);
    QCOMPARE(r.Points(), points);
}

void TestPhotoColour::whiteBalancedMean_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("balance");
    QTest::addColumn<QList<double>>("mean");
    // The balance is an index into the white balance table. Each channel has its own factor:
    // 6.000K raises red and green and lowers blue, 6.500K leaves the colour as it is, and 7.000K
    // does the reverse of the first. The means come back as whole numbers.
    QTest::newRow("6.000K") << QColor(200, 180, 160) << 0 << QList<double>{206, 185, 158};
    QTest::newRow("6.500K") << QColor(200, 180, 160) << 1 << QList<double>{200, 180, 160};
    QTest::newRow("7.000K") << QColor(200, 180, 160) << 2 << QList<double>{194, 175, 162};
    // Means are not held to 255. Code that turns them into a displayable colour has to expect a
    // value such as 263.
    QTest::newRow("white 6.000K beyond 255") << QColor(255, 255, 255) << 0 << QList<double>{263, 262, 252};
}

void TestPhotoColour::whiteBalancedMean()
{
    QFETCH(QColor, colour);
    QFETCH(int, balance);
    QFETCH(QList<double>, mean);
    // The picture already has its painted size, so the region is the 82720 points of the landscape
    // row in fitAndRegion_data().
    QImage painted = PhotoFixtures::Uniform(468, 312, colour);
    const Region region = AnalysisRegion(painted.size());
    // The last argument asks for the points to be whitened as they are read. The sums must hold
    // the colour from before that, or the mean would come out white.
    const ColourSums sums = RegionSums(painted, region, true);
    QCOMPARE(sums.count, 82720LL);
    std::array<double, 3> m;
    QVERIFY(BalancedMean(sums, WhiteBalanceTable()[balance], m));
    QCOMPARE(QList<double>({m[0], m[1], m[2]}), mean);
    // The region was painted white as it was read, and only the region.
    QCOMPARE(painted.pixel(47, 47), qRgb(255, 255, 255));
    QCOMPARE(painted.pixel(422, 266), qRgb(255, 255, 255));
    // These three points touch the region on its left, right and lower sides. An error of one in a
    // bound would whiten one of them or leave a corner above unpainted.
    QCOMPARE(painted.pixel(46, 47), colour.rgb());
    QCOMPARE(painted.pixel(423, 266), colour.rgb());
    QCOMPARE(painted.pixel(47, 267), colour.rgb());
}

void TestPhotoColour::pointsOutsideThePictureReadWhite()
{
    // A region reaching past the picture's edge (a picture of a few pixels) counts white there.
    QImage tiny = PhotoFixtures::Uniform(5, 5, Qt::black);
    const Region region = AnalysisRegion(QSize(5, 5)); // m = 0: x and y 1..5, column and row 5 outside
    const ColourSums s = RegionSums(tiny, region, false);
    QCOMPARE(s.count, 25LL);
    // The picture has columns and rows 0 to 4, so 4 × 4 of the 25 points fall inside and add
    // nothing, being black. The other 9 count as white, 255 each.
    QCOMPARE(s.r, 9.0 * 255);
    // No points: no mean, never a division by zero.
    std::array<double, 3> m{};
    // The refusal is the return value, so callers have to test it before they use the mean.
    QVERIFY(!BalancedMean(ColourSums{}, WhiteBalanceTable()[1], m));
}

void TestPhotoColour::fittedLoadingOfAPicture()
{
    const QString jpg = PhotoFixtures::SavePicture(TestEnv::Root() + "/p.jpg",
                                                   PhotoFixtures::Uniform(1500, 1000, QColor(200, 180, 160)));
    float ratio = 0;
    QSize painted;
    const QImage img = LoadFittedPicture(jpg, QSize(468, 391), ratio, painted);
    QCOMPARE(painted, QSize(468, 312));
    QCOMPARE(img.size(), painted);
    // The ratio is that of the file, 1500 / 1000, handed back with the painted size through the
    // reference arguments.
    QCOMPARE(ratio, 1.5f);
    const QRgb c = img.pixel(200, 150);
    // JPEG compression loses a little, so each channel may differ by 2 from the colour that was
    // saved.
    QVERIFY(std::abs(qRed(c) - 200) <= 2 && std::abs(qGreen(c) - 180) <= 2 && std::abs(qBlue(c) - 160) <= 2);

    const QString bad = TestEnv::Root() + "/bad.jpg";
    TestEnv::WriteBytes(bad, QByteArray("\xFF\xD8\xFF\xE0 not really a photograph", 36));
    QVERIFY(LoadFittedPicture(bad, QSize(468, 391), ratio, painted).isNull());
    QVERIFY(LoadFittedPicture(TestEnv::Root() + "/missing.jpg", QSize(468, 391), ratio, painted).isNull());
}

namespace {

// The file as the photo windows read it before they ask for its exposure data.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, the same as an empty file. The row for a
    // missing photograph relies on this, since reading its exposure data must then find nothing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


// The most memory the process has held so far, in megabytes.
// The resident peak, as the kernel keeps it for this process (getrusage's figure also keeps the peak
// of threads that have ended, and cannot be brought down).
long PeakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line gives the figure in kilobytes after its label, six characters long, and before its
    // unit. Dividing by 1024 cuts to whole megabytes: 204800 kB gives 200.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

// Brings the peak down to what the process holds now: whatever the start and the table of cases
// raised it to hides nothing of what the case itself allocates.
bool ResetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // The write goes into the buffer of QFile first, so its count alone proves little; the kernel
    // acts once flush() has handed the byte over, and the result of that is tested too.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush();
}

// Set in this program started again to run one case alone.
constexpr char kAlone[] = "PELVARION_PHOTO_CASE_ALONE";

// The picture, written as `name`, is refused by both loaders without its decoder being prepared,
// and the process grows by less than `megabytes` meanwhile. An earlier case (a camera-sized photo
// opened) leaves freed memory a wrong allocation could reuse unseen and a peak higher than it would
// reach, so the case is run again in a process of its own, where nothing came before, and measured
// there from a peak brought down to what that process holds.
bool RefusedUndecoded(const QString& name, const QByteArray& bytes, long megabytes)
{
    // The variable is what stops the recursion: the first process finds it unset, starts the
    // second and returns its verdict without measuring; the second finds it set and goes on to the
    // measurement below.
    if (!qEnvironmentVariableIsSet(kAlone)) {
        QProcess alone;
        alone.setProcessEnvironment(ChildRun::Environment(kAlone));
        alone.setProcessChannelMode(QProcess::MergedChannels);
        // Function and row are joined by a colon, the form in which a Qt Test program accepts a
        // single row on its command line. The second process therefore builds the same table and
        // comes back to this function with the same bytes.
        alone.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(QTest::currentTestFunction()) + u':' +
                     QString::fromUtf8(QTest::currentDataTag())});
        // A bound only a fault reaches, on a loaded machine.
        const bool ended = alone.waitForFinished(180000);
        // The exit code of a Qt Test program is its number of failures, so 0 means the row passed.
        // The status and the code have a meaning only once the process has ended, hence the order
        // of the conditions; a crash counts as a failure.
        const bool passed = ended && alone.exitStatus() == QProcess::NormalExit && alone.exitCode() == 0;
        if (!passed)
            qWarning("the case run alone:\n%s", alone.readAll().constData());
        return passed;
    }
    // The file is written before the peak is brought down, so the cost of making and writing it is
    // part of the starting figure and not of the growth.
    const QString path = TestEnv::Root() + "/" + name;
    TestEnv::WriteBytes(path, bytes);
    if (!ResetPeak())
        qWarning("the peak could not be brought down: the figure holds what came before");
    const long before = PeakMegabytes();
    bool prepared = false;
    // The callback is called when the decoder is about to be set up. It notes that and returns
    // true, which would let decoding go on, so a refusal cannot come from the callback. The
    // picture is read by the left operand, so the flag is up to date when the right one is tested.
    if (!ReadWholePicture(path, [&](const QSize&, QSize&) { return prepared = true; }).isNull() || prepared)
        return false;
    float ratio = 0;
    QSize painted;
    // This loader is given no callback, so for it the proof that nothing was decoded is the memory
    // measured next, which covers both loads.
    if (!LoadFittedPicture(path, QSize(468, 391), ratio, painted).isNull())
        return false;
    const long grown = PeakMegabytes() - before;
    if (grown >= megabytes)
        qWarning("%ld MB", grown);
    return grown < megabytes;
}

} // namespace

void TestPhotoColour::picturesNoCameraMakesAreNotDecoded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    PhotoFixtures::OversizedPictureRows();
}

// Refused from their announced size alone: the decoder is never set up, and the process does not
// grow by the gigabytes the decoder would hold for them.
void TestPhotoColour::picturesNoCameraMakesAreNotDecoded()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // If the file check already found the file broken, the refusal would say nothing about size.
    // This makes sure the announced size is the reason left.
    QVERIFY(!WholePictureFormat(bytes, name).isEmpty()); // whole files of their kind
    QVERIFY2(RefusedUndecoded(name, bytes, 200), qPrintable(QTest::currentDataTag()));
}

// The accepted sizes go up to 241 megapixels and the refused ones start at 663, so the limit may
// lie anywhere between without failing a row.
void TestPhotoColour::cameraSizes_data()
{
    QTest::addColumn<QSize>("announced");
    QTest::addColumn<bool>("decoded");
    QTest::newRow("24 megapixels") << QSize(6000, 4000) << true;
    QTest::newRow("the largest sensor, 151 megapixels") << QSize(14204, 10652) << true;
    QTest::newRow("merged shots of one camera, 241 megapixels") << QSize(19008, 12672) << true;
    QTest::newRow("a tall strip of 663 megapixels") << QSize(10240, 64798) << false;
    QTest::newRow("30000 x 30000") << QSize(30000, 30000) << false;
    // The product of the sides, about 4.29 thousand million, is more than a 32-bit int holds, so
    // the count of pixels needs a wider type to be compared with a limit.
    QTest::newRow("the largest JPEG") << QSize(65535, 65535) << false;
    QTest::newRow("no width") << QSize(0, 400) << false;
    // A default QSize is -1 by -1, whose product is a positive 1. The sides have to be tested one
    // by one for this row to be refused.
    QTest::newRow("no size") << QSize() << false;
}

void TestPhotoColour::cameraSizes()
{
    QFETCH(QSize, announced);
    // QTEST fetches the expected value from the named column itself, which is why that column has
    // no QFETCH here.
    QTEST(CameraSized(announced), "decoded");
}

// These rows are the counterpart of the refusals: limits on size, data and memory must still let
// ordinary large photographs through. Progressive files are the costly kind, because their
// coefficients arrive over several scans and have to be kept for the whole picture.
void TestPhotoColour::aCameraSizedPhotoOpens_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("detail");
    QTest::addColumn<bool>("progressive");
    QTest::newRow("uniform") << QSize(6000, 4000) << false << false;
    QTest::newRow("with detail") << QSize(6000, 4000) << true << false;
    QTest::newRow("with detail, progressive") << QSize(6000, 4000) << true << true;
    // The decoder holds 150 MB for its coefficients, within its budget.
    QTest::newRow("50 megapixels with detail, progressive") << QSize(8660, 5774) << true << true;
}

// A photograph of a 24- or 50-megapixel camera opens, fitted to its box, and its region averages to
// its colour.
void TestPhotoColour::aCameraSizedPhotoOpens()
{
    QFETCH(QSize, size);
    QFETCH(bool, detail);
    QFETCH(bool, progressive);
    const QColor colour(200, 180, 160);
    const QString path = TestEnv::Root() + "/camera.jpg";
    // Detail makes the coded data much longer than a flat colour does. The uniform row shows that
    // a large picture with little data for its size is still accepted.
    TestEnv::WriteBytes(
        path, PhotoFixtures::Jpeg(detail ? PhotoFixtures::Textured(size.width(), size.height(), colour)
                                         : PhotoFixtures::Uniform(size.width(), size.height(), colour),
                                  progressive));
    float ratio = 0;
    QSize painted;
    QString refusal;
    QImage img = LoadFittedPicture(path, QSize(468, 391), ratio, painted, &refusal);
    // Checked before the picture itself, so that a failure prints the reason the loader gave
    // instead of a wrong size.
    QCOMPARE(refusal, QString());
    // The 50 megapixel size has a ratio of 1.4998, not quite 1.5, but 468 divided by it is 312.03,
    // so all rows are painted at the same size.
    QCOMPARE(painted, QSize(468, 312));
    QCOMPARE(img.size(), painted);
    const ColourSums sums = RegionSums(img, AnalysisRegion(painted), false);
    // Guards the three divisions that follow.
    QVERIFY(sums.count > 0);
    const std::array<double, 3> mean = {sums.r / sums.count, sums.g / sums.count, sums.b / sums.count};
    // The tolerance of 3 covers compression, scaling and the texture, whose variations have to
    // cancel out over the region.
    QVERIFY2(std::abs(mean[0] - 200) <= 3 && std::abs(mean[1] - 180) <= 3 && std::abs(mean[2] - 160) <= 3,
             qPrintable(QString("%1 %2 %3").arg(mean[0]).arg(mean[1]).arg(mean[2])));
}

void TestPhotoColour::dataTooShortForThePicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    PhotoFixtures::ThinPictureRows();
}

// A size a camera may make, announced by a file whose data cannot hold it: refused by the file
// check, the decoder never set up, and the process does not grow by the hundreds of megabytes the
// decoder would hold for it.
void TestPhotoColour::dataTooShortForThePicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // The three checks that follow set the case up: the file is tiny, its header is readable and
    // announces 240 megapixels, and that size alone would be accepted. What is left to refuse it
    // is the lack of data.
    QVERIFY(bytes.size() < 1000);
    QBuffer buffer(&bytes);
    QCOMPARE(QImageReader(&buffer, "jpeg").size(), QSize(15000, 16000));
    QVERIFY(CameraSized(QSize(15000, 16000)));
    QVERIFY(WholePictureFormat(bytes, name).isEmpty());
    // Given a bit of coded data for each block of three full-size components, the same file is whole.
    const qsizetype bitABlock = 15000 / 8 * 16000 / 8 * 3 / 8;
    // The added byte is not FF, which in JPEG data would announce a marker and could end the coded
    // data early.
    QVERIFY(!WholePictureFormat(PhotoFixtures::MoreData(bytes, bitABlock, '\x55'), name).isEmpty());
    // The bound is 50 megabytes, tighter than the 200 allowed for oversized pictures, although
    // this size passes CameraSized() and is stopped by the file check.
    QVERIFY2(RefusedUndecoded(name, bytes, 50), qPrintable(QTest::currentDataTag()));
}

void TestPhotoColour::dataTheDecoderRunsOutOf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    PhotoFixtures::DataCutPictureRows();
}

// Whole to the file check, but the decoder finds the data missing as it decodes it: refused.
void TestPhotoColour::dataTheDecoderRunsOutOf()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // The file check judges by structure and length and accepts these files, so the refusals below
    // have to come from decoding.
    QCOMPARE(WholePictureFormat(bytes, name), QByteArray("jpeg"));
    // The empty callback leaves the decoder free to proceed. The direct call and the one that goes
    // through the file check first must agree, so a picture with a missing part is not handed on
    // by either.
    QVERIFY(DecodeJpeg(bytes, {}).isNull());
    QVERIFY(DecodeWholePicture(bytes, name).isNull());
}

// The opposite side of dataTheDecoderRunsOutOf(): data too many must not be treated like data
// missing. Refusing on any warning would pass that test and fail the row of stray bytes here.
void TestPhotoColour::warningsOfAWholePicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray jpeg =
        PhotoFixtures::Jpeg(PhotoFixtures::Textured(600, 400, QColor(200, 180, 160)), false);
    QTest::newRow("whole") << jpeg;
    QTest::newRow("progressive") << PhotoFixtures::Jpeg(
        PhotoFixtures::Textured(600, 400, QColor(200, 180, 160)), true);
    // Some cameras leave bytes between the last block's data and the end marker; the decoder warns
    // of them, and the picture is whole.
    QTest::newRow("stray bytes before the end marker") << PhotoFixtures::MoreData(jpeg, 64);
    // The zeros come after the picture has ended, so a check that expects the end marker in the
    // last two bytes would wrongly refuse this file.
    QTest::newRow("a trailer after the end marker") << jpeg + QByteArray(64, '\0');
}

void TestPhotoColour::warningsOfAWholePicture()
{
    QFETCH(QByteArray, bytes);
    // The decoder is tried alone first; if only the second call fails, the fault lies in the file
    // check or in the choice of format.
    QCOMPARE(DecodeJpeg(bytes, {}).size(), QSize(600, 400));
    const QImage img = DecodeWholePicture(bytes, "photo.jpg");
    QCOMPARE(img.size(), QSize(600, 400));
}

void TestPhotoColour::colourFigures_data()
{
    QTest::addColumn<QList<double>>("rgb");
    QTest::addColumn<bool>("chromaticity");
    QTest::addColumn<QString>("xy"); // KXx, KYy as shown
    QTest::addColumn<int>("cct");    // whole kelvin, 0 when none
    QTest::addColumn<double>("precision");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("l");
    QTest::addColumn<int>("entry"); // -1: not saturated enough
    // Saturation and lightness run from 0 to 239, cut to whole numbers: full red has a lightness
    // of half of 239, 119.5, shown as 119. White has hue 0 like red, so it is the entry of -1, not
    // the hue, that says there is no dominant colour.
    QTest::newRow("white") << QList<double>{255, 255, 255} << true << "0.313 0.329" << 6499 << 0.0186 << 0
                           << 0 << 239 << -1;
    // Grey has the chromaticity and temperature of white, because both depend on the proportions
    // of the channels; only the lightness changes, from 239 to 119.
    QTest::newRow("grey") << QList<double>{128, 128, 128} << true << "0.313 0.329" << 6499 << 0.0186 << 0 << 0
                          << 119 << -1;
    // The hue is 128 / 255 of 60 degrees, 30.1, and 30.1 / 7.5 is 4.02, hence entry 4. This is the
    // one saturated colour of the table that still has a colour temperature.
    QTest::newRow("orange") << QList<double>{255, 128, 0} << true << "0.476 0.460" << 2737 << 0.0052 << 20
                            << 239 << 119 << 4;
    QTest::newRow("red") << QList<double>{255, 0, 0} << true << "0.640 0.330" << 0 << 0.0 << 0 << 239 << 119
                         << 0;
    QTest::newRow("green") << QList<double>{0, 255, 0} << true << "0.300 0.600" << 0 << 0.0 << 79 << 239
                           << 119 << 16;
    QTest::newRow("blue") << QList<double>{0, 0, 255} << true << "0.150 0.060" << 0 << 0.0 << 159 << 239
                          << 119 << 32;
    QTest::newRow("magenta") << QList<double>{255, 0, 255} << true << "0.321 0.154" << 0 << 0.0 << 201 << 239
                             << 119 << 40;
    // The blue of 20 brings the hue back to 355.3 degrees; divided by 7.5 this is 47.4, so entry
    // 47 and not yet the closing red of 48.
    QTest::newRow("red touch of blue")
        << QList<double>{255, 0, 20} << true << "0.577 0.296" << 0 << 0.0 << 237 << 239 << 119 << 47;
    // With all channels at zero there is no sum to divide by, so no chromaticity. The test stops
    // after checking that, and the remaining columns of this row are not compared.
    QTest::newRow("black") << QList<double>{0, 0, 0} << false << "" << 0 << 0.0 << 0 << 0 << 0 << -1;
}

void TestPhotoColour::colourFigures()
{
    QFETCH(QList<double>, rgb);
    QFETCH(bool, chromaticity);
    QFETCH(QString, xy);
    QFETCH(int, cct);
    QFETCH(double, precision);
    QFETCH(int, h);
    QFETCH(int, s);
    QFETCH(int, l);
    QFETCH(int, entry);
    const ColourFigures f = ComputeColourFigures(rgb[0], rgb[1], rgb[2]);
    QCOMPARE(f.chromaticity, chromaticity);
    if (!chromaticity)
        return;
    // Compared as the text shown, with three decimals, so smaller differences do not matter.
    QCOMPARE(FormatNumber(f.xc, "0.000") + " " + FormatNumber(f.yc, "0.000"), xy);
    QCOMPARE(f.cctFound, cct != 0);
    // Temperature and precision have a meaning only when one was found; for the other rows the
    // zeros in the table are placeholders.
    if (cct) {
        QCOMPARE(int(std::lround(f.cct)), cct);
        QVERIFY2(std::abs(f.precision - precision) < 0.0002, qPrintable(QString::number(f.precision)));
    }
    QCOMPARE(f.h, h);
    QCOMPARE(f.s, s);
    QCOMPARE(f.l, l);
    QCOMPARE(f.dominant, entry >= 0);
    // The entry is read only when a dominant colour was found. For grey tones nothing is required
    // of it.
    if (entry >= 0)
        QCOMPARE(f.entry, entry);
}

void TestPhotoColour::triangleCorners()
{
    const auto c = TriangleCorners();
    // The corners are the red, green and blue chromaticities of colourFigures_data() placed on the
    // chart, at 519 pixels per unit across and 520 upwards from the origin. Red, 0.640 and 0.330,
    // gives 41 + 332.16 = 373.16 and 486 - 171.6 = 314.40.
    const QPointF expected[3] = {{373.16, 314.40}, {196.70, 174.00}, {118.85, 454.80}};
    for (int k = 0; k < 3; ++k) {
        QVERIFY(std::abs(c[k].x() - expected[k].x()) < 0.01);
        QVERIFY(std::abs(c[k].y() - expected[k].y()) < 0.01);
    }
    // The vertical axis is turned over: the origin of the chart is near the bottom, and a larger y
    // gives a smaller pixel row.
    QCOMPARE(ChartPoint(0, 0), QPointF(41, 486));
}

using ExifFill = std::function<void(Exiv2::ExifData&)>;
// Test tables store their cells through the meta-type system of Qt. Declaring the function type
// there lets a row carry the code that tags its photograph.
Q_DECLARE_METATYPE(ExifFill)

void TestPhotoColour::exposureFromFiles_data()
{
    QTest::addColumn<ExifFill>("fill");
    QTest::addColumn<QString>("kf");
    QTest::addColumn<QString>("kv");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<double>("lux"); // 0: no illuminance
    QTest::addColumn<bool>("autoWb");
    QTest::addColumn<QStringList>("refusals");
    using namespace PhotoFixtures;
    const QString mode = "La photo n'a pas été prise en mode d'exposition automatique.";
    const QString bias = "La photo a été prise avec une compensation d'exposition.";
    const QString prog = "La photo n'a pas été prise en programme normal.";
    // The fill starts from the neutral tags and then sets its own, so a row differs from the
    // others just by what it names. The illuminance is 32.4 × N² × V / ISO, V being the inverse of
    // the time: 32.4 × 31.36 × 125 / 200 = 635.04.
    QTest::newRow("f/5.6 1/125 ISO 200") << ExifFill([](Exiv2::ExifData& d) {
        Neutral(d);
        d["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
        d["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 125);
        d["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
    }) << " 5.6"
                                         << " 125"
                                         << " 200" << 635.04 << false << QStringList();
    QTest::newRow("f/8 1/60 ISO 100") << ExifFill([](Exiv2::ExifData& d) {
        Neutral(d);
        d["Exif.Photo.FNumber"] = Exiv2::URational(8, 1);
        d["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 60);
        d["Exif.Photo.ISOSpeedRatings"] = uint16_t(100);
    }) << " 8"
                                      << " 60"
                                      << " 100" << 1244.16 << false << QStringList();
    // An aperture value of 5 means N² = 2 to the power 5, so N is 5.657, shown as 5.7, and a
    // shutter value of 6.965784 means 2 to that power, 125. The illuminance, 1296, needs the exact
    // N; the rounded 5.7 would give about 1316.
    QTest::newRow("APEX values only") << ExifFill([](Exiv2::ExifData& d) {
        Neutral(d);
        d["Exif.Photo.ApertureValue"] = Exiv2::URational(5, 1);
        d["Exif.Photo.ShutterSpeedValue"] = Exiv2::Rational(6965784, 1000000);
        d["Exif.Photo.ISOSpeedRatings"] = uint16_t(100);
    }) << " 5.7"
                                      << " 125"
                                      << " 100" << 32.4 * 32 * 125.0000 / 100 << false << QStringList();
    // The two tags disagree on purpose: 5.7 comes from the aperture value, where the f-number
    // would have shown 5.6. The speed has no tag and shows as 0.
    QTest::newRow("aperture value wins over f-number") << ExifFill([](Exiv2::ExifData& d) {
        Neutral(d);
        d["Exif.Photo.ApertureValue"] = Exiv2::URational(5, 1);
        d["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
    }) << " 5.7"
                                                       << " 0"
                                                       << "" << 0.0 << false << QStringList();
    QTest::newRow("no ISO: no illuminance") << ExifFill([](Exiv2::ExifData& d) {
        Neutral(d);
        d["Exif.Photo.FNumber"] = Exiv2::URational(4, 1);
        d["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 30);
    }) << " 4"
                                            << " 30"
                                            << "" << 0.0 << false << QStringList();
    // An ISO of 0 that was read shows as 0, while a missing one stays an empty text. Neither may
    // be used as a divisor, so both give no illuminance.
    QTest::newRow("ISO 0: no illuminance") << ExifFill([](Exiv2::ExifData& d) {
        Neutral(d);
        d["Exif.Photo.FNumber"] = Exiv2::URational(4, 1);
        d["Exif.Photo.ISOSpeedRatings"] = uint16_t(0);
    }) << " 4"
                                           << " 0"
                                           << " 0" << 0.0 << false << QStringList();
    // Automatic white balance spoils the colour, not the exposure. It is reported in its own flag,
    // without a refusal, and the figures match those of the first row.
    QTest::newRow("automatic white balance still gives lux") << ExifFill([](Exiv2::ExifData& d) {
        Neutral(d);
        d["Exif.Photo.WhiteBalance"] = uint16_t(0);
        d["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
        d["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 125);
        d["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
    }) << " 5.6"
                                                             << " 125"
                                                             << " 200" << 635.04 << true << QStringList();
    // The ISO is still read and shown for a refused photograph; it is the refusal, not a lack of
    // ISO, that withholds the illuminance.
    QTest::newRow("manual exposure mode") << ExifFill([](Exiv2::ExifData& d) {
        Neutral(d);
        d["Exif.Photo.ExposureMode"] = uint16_t(1);
        d["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
    }) << " 0"
                                          << " 0"
                                          << " 200" << 0.0 << false << QStringList{mode};
    // A compensation is refused in either direction, so this row and the next have opposite signs;
    // a test for values above 0 would let this one through.
    QTest::newRow("bias -0.7") << ExifFill([](Exiv2::ExifData& d) {
        Neutral(d);
        d["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-7, 10);
    }) << " 0"
                               << " 0"
                               << "" << 0.0 << false << QStringList{bias};
    QTest::newRow("bias 0.3") << ExifFill([](Exiv2::ExifData& d) {
        Neutral(d);
        d["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(3, 10);
    }) << " 0"
                              << " 0"
                              << "" << 0.0 << false << QStringList{bias};
    // In EXIF, program 0 means that the camera did not define one, which is no proof of a wrong
    // setting, so it is not refused.
    QTest::newRow("program 0 accepted") << ExifFill([](Exiv2::ExifData& d) {
        Neutral(d);
        d["Exif.Photo.ExposureProgram"] = uint16_t(0);
    }) << " 0"
                                        << " 0"
                                        << "" << 0.0 << false << QStringList();
    QTest::newRow("manual program") << ExifFill([](Exiv2::ExifData& d) {
        Neutral(d);
        d["Exif.Photo.ExposureProgram"] = uint16_t(1);
    }) << " 0"
                                    << " 0"
                                    << "" << 0.0 << false << QStringList{prog};
    // Refusals add up instead of stopping at the first. EXIF entries are sorted by tag number,
    // which puts the program before the bias and the bias before the mode, and the messages must
    // follow that order.
    QTest::newRow("aperture priority and bias, in the file's order") << ExifFill([](Exiv2::ExifData& d) {
        Neutral(d);
        d["Exif.Photo.ExposureProgram"] = uint16_t(3);
        d["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(1, 1);
        d["Exif.Photo.ExposureMode"] = uint16_t(1);
    }) << " 0"
                                                                     << " 0"
                                                                     << "" << 0.0 << false
                                                                     << QStringList{prog, bias, mode};
}

void TestPhotoColour::exposureFromFiles()
{
    QFETCH(ExifFill, fill);
    QFETCH(QString, kf);
    QFETCH(QString, kv);
    QFETCH(QString, iso);
    QFETCH(double, lux);
    QFETCH(bool, autoWb);
    QFETCH(QStringList, refusals);
    const QString path =
        PhotoFixtures::SavePicture(TestEnv::Root() + "/e.jpg", PhotoFixtures::Uniform(60, 40, Qt::white));
    // The tags are written into a real file and read back from its bytes, so the row covers the
    // reading as well as the interpretation.
    PhotoFixtures::WriteExif(path, fill);
    const ExposureReading r = InterpretExposure(ReadExifProperties(FileBytes(path)));
    QCOMPARE(FNumberText(r.n), kf);
    QCOMPARE(SpeedText(r.v), kv);
    QCOMPARE(r.iso, iso);
    QCOMPARE(r.autoWhiteBalance, autoWb);
    QCOMPARE(r.refusals, refusals);
    QCOMPARE(r.rejected, !refusals.isEmpty());
    const double isoValue = Val(r.iso);
    // The condition under which an illuminance may be computed: an ISO above 0, since it divides,
    // and no refusal. Val() turns an empty ISO text into 0, so a missing tag needs no separate
    // test.
    const bool gives = isoValue > 0 && !r.rejected;
    QCOMPARE(gives, lux != 0);
    // The function is called only when the condition holds. The tolerance of 0.05 allows for
    // values given as rounded fractions in the tags, such as the shutter value.
    if (gives)
        QVERIFY2(std::abs(PhotoIlluminance(r.n, r.v, isoValue) - lux) < 0.05,
                 qPrintable(QString::number(PhotoIlluminance(r.n, r.v, isoValue))));
}

void TestPhotoColour::unreadableFilesHaveNoExposure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("bitmap") << "plain.bmp" << QByteArray();
    QTest::newRow("missing") << "none.jpg" << QByteArray();
    QTest::newRow("text") << "notes.jpg" << QByteArray("hello");
    // A JPEG whose EXIF block claims more than it holds.
    QTest::newRow("damaged EXIF") << "cut.jpg"
                                  << QByteArray::fromHex(
                                         "FFD8FFE100284578696600004D4D002A00000008FFFF0112000300000001"
                                         "0001000000000000FFD9");
}

void TestPhotoColour::unreadableFilesHaveNoExposure()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = TestEnv::Root() + "/" + name;
    // The bitmap and the missing file both have empty bytes in the table, so the name decides: the
    // bitmap is made here, and for the missing one nothing is written.
    if (name.endsWith(".bmp"))
        PhotoFixtures::SavePicture(path, PhotoFixtures::Uniform(30, 20, Qt::gray), "BMP");
    else if (!bytes.isEmpty())
        TestEnv::WriteBytes(path, bytes);
    const ExposureReading r = InterpretExposure(ReadExifProperties(FileBytes(path)));
    // Nothing found gives zeros and an empty ISO, without an exception reaching the caller.
    QCOMPARE(FNumberText(r.n), QString(" 0"));
    QCOMPARE(SpeedText(r.v), QString(" 0"));
    QVERIFY(r.iso.isEmpty());
    // A file without exposure data is not a refused photograph: no setting was found to object to.
    QVERIFY(!r.rejected);
}

// Here the lines are compared whole, since contains() on a list looks for an equal entry and not
// for a part of one. Spacing and punctuation count, and they differ from one line to the next.
void TestPhotoColour::listLines()
{
    const QString path =
        PhotoFixtures::SavePicture(TestEnv::Root() + "/l.jpg", PhotoFixtures::Uniform(60, 40, Qt::white));
    PhotoFixtures::WriteExif(path, [](Exiv2::ExifData& d) {
        d["Exif.Photo.ColorSpace"] = uint16_t(65535);
        d["Exif.Photo.WhiteBalance"] = uint16_t(0);
        d["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
    });
    const QStringList lines = InterpretExposure(ReadExifProperties(FileBytes(path))).lines;
    QVERIFY2(lines.contains("ExifColorSpace unknown : 65535"), qPrintable(lines.join('|')));
    QVERIFY(lines.contains("White Balance = Auto : 0"));
    QVERIFY(lines.contains("ExifFNumber : 5.6"));
    // The same file is tagged again with the other value of each setting, so both wordings are
    // covered: 1 is sRGB and manual, against 65535 and 0 above.
    PhotoFixtures::WriteExif(path, [](Exiv2::ExifData& d) {
        d["Exif.Photo.ColorSpace"] = uint16_t(1);
        d["Exif.Photo.WhiteBalance"] = uint16_t(1);
    });
    const QStringList again = InterpretExposure(ReadExifProperties(FileBytes(path))).lines;
    QVERIFY(again.contains("ExifColorSpace : sRGB : 1"));
    QVERIFY(again.contains("White Balance : Manual : 1"));
}

// The value is rounded to the nearest hundred before the point is put in: 949 gives 900 and needs
// no point, while 950 gives 1000 and does. The text starts with a space, where a minus sign would
// stand.
void TestPhotoColour::hundredsDotted_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("949") << 949.0 << " 900";
    QTest::newRow("950 goes up") << 950.0 << " 1.000";
    QTest::newRow("1119.744") << 1119.744 << " 1.100";
    QTest::newRow("12300") << 12300.0 << " 12.300";
    // The value rounds to 1234600 and gets a single point before its last three digits; the
    // thousands are not grouped further.
    QTest::newRow("one point only") << 1234567.0 << " 1234.600";
}

void TestPhotoColour::hundredsDotted()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(HundredsDotted(value), text);
}

PELVARION_TEST_MAIN(TestPhotoColour)
#include "test_photocolour.moc"
