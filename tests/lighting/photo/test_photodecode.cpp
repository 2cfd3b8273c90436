// A photograph decoded once, by the JPEG decoder watched for its data missing or damaged: for every
// kind of JPEG cameras and editors write, the pictures, and so every figure the photo windows read
// from them, are those Qt's reader gave when the windows decoded through it; and the windows show the
// busy pointer while a photograph loads, taking it down however the load ends.

#include "lighting/photo/Photometre.h"
#include "lighting/photo/RegisterPhotoTools.h"
#include "lighting/photo/SpectroCCT.h"
#include "lighting/photo/SpectroPhoto.h"
#include "lighting/photo/jpegdata.h"
#include "lighting/photo/photoanalysis.h"
#include "lighting/photo/picturefile.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/files/Door.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/ChildRun.h"
#include "support/TestEnv.h"

#include "JpegWriter.h"
#include "PhotoFixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QScopeGuard>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace Photo;

namespace {

// Where a row's stray bytes are put in.
constexpr int kNone = 0, kBetweenSegments = 1, kBeforeTheEnd = 2;

// Qt's reader on the bytes, as the windows set it up before: `scaled` (when valid) asked of it, and
// the quality the analyses gave it (-1: left at its default, as the photometer left it).
QImage QtRead(const QByteArray& bytes, const QSize& scaled = {}, int quality = -1,
              bool autoTransformOff = false)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (autoTransformOff)
        reader.setAutoTransform(false);
    if (scaled.isValid())
        reader.setScaledSize(scaled);
    if (quality >= 0)
        reader.setQuality(quality);
    return reader.read();
}

QSize AnnouncedSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

// The picture an analysis window painted in a box of `box` pixels when it decoded through Qt.
QImage QtFitted(const QByteArray& bytes, QSize box, QSize& painted)
{
    const QSize full = AnnouncedSize(bytes);
    painted = FitInBox(box, static_cast<float>(full.width()) / static_cast<float>(full.height()));
    QImage img = QtRead(bytes, painted, 100, true);
    if (img.size() != painted)
        img = img.scaled(painted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img.convertToFormat(QImage::Format_RGB32);
}

// The photometer's picture when it decoded through Qt: at most 2 048 pixels a side.
QImage QtKept(const QByteArray& bytes)
{
    const QSize full = AnnouncedSize(bytes);
    const QSize scaled =
        std::max(full.width(), full.height()) > 2048 ? full.scaled(2048, 2048, Qt::KeepAspectRatio) : QSize();
    return QtRead(bytes, scaled).convertToFormat(QImage::Format_RGB32);
}

// "Pixels analysés" and the mean at each white balance, as the analysis reads them from a painted
// picture.
QList<double> Figures(QImage painted)
{
    const ColourSums sums = RegionSums(painted, AnalysisRegion(painted.size()), false);
    QList<double> figures{double(sums.count)};
    for (const WhiteBalance& wb : WhiteBalanceTable()) {
        std::array<double, 3> mean{};
        if (BalancedMean(sums, wb, mean))
            figures << mean[0] << mean[1] << mean[2];
    }
    return figures;
}

void GoodExposure(Exiv2::ExifData& d)
{
    PhotoFixtures::Neutral(d);
    d["Exif.Photo.FNumber"] = Exiv2::URational(8, 1);
    d["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 60);
    d["Exif.Photo.ISOSpeedRatings"] = uint16_t(100);
}

// A photograph of a lit board, larger than the photometer keeps, with detail in every channel.
const QImage& Board()
{
    static const QImage board = PhotoFixtures::Textured(2601, 1733, QColor(200, 180, 160));
    return board;
}

// A smooth photograph: a grey gradient across 1 600 × 1 200 pixels, which Qt's writer saves at
// quality 90 in 39 KB, a byte and a third for each 8 × 8 block.
const QImage& SmoothGradient()
{
    static const QImage gradient = [] {
        QImage img(1600, 1200, QImage::Format_RGB32);
        QPainter painter(&img);
        QLinearGradient ramp(0, 0, 1600, 1200);
        ramp.setColorAt(0, QColor(56, 56, 56));
        ramp.setColorAt(1, QColor(152, 152, 152));
        painter.fillRect(img.rect(), ramp);
        painter.end();
        return img.convertToFormat(QImage::Format_Grayscale8);
    }();
    return gradient;
}

// A photograph of fine detail in every channel, the same at every run: a fractal plasma of 1 600 ×
// 1 200 pixels, each channel a midpoint displacement of its own around a warm grey. Saved at quality 90
// with its colour at full resolution, as ImageMagick saves from that quality on, it takes 415 KB,
// 14 bytes for each 8 × 8 pixels.
const QImage& Plasma()
{
    static const QImage plasma = [] {
        constexpr int kSide = 2049; // 2^11 + 1 points a side, the picture in its top left corner
        const std::array<int, 3> grey = {160, 150, 140};
        QImage img(1600, 1200, QImage::Format_RGB32);
        img.fill(Qt::black);
        std::vector<float> level(std::size_t(kSide) * kSide);
        const auto at = [&level](int x, int y) -> float& {
            return level[std::size_t(y) * kSide + std::size_t(x)];
        };
        for (int channel = 0; channel < 3; ++channel) {
            QRandomGenerator random(quint32(3 + channel));
            const auto shift = [&random](float scale) {
                return float(random.generateDouble() - 0.5) * scale;
            };
            for (const int y : {0, kSide - 1})
                for (const int x : {0, kSide - 1})
                    at(x, y) = float(random.generateDouble());
            float scale = 1;
            for (int step = kSide - 1; step > 1; step /= 2, scale *= 0.69f) {
                const int half = step / 2;
                for (int y = half; y < kSide; y += step)
                    for (int x = half; x < kSide; x += step) {
                        const float corners = at(x - half, y - half) + at(x + half, y - half) +
                                              at(x - half, y + half) + at(x + half, y + half);
                        at(x, y) = corners / 4 + shift(scale);
                    }
                for (int y = 0; y < kSide; y += half)
                    for (int x = (y / half) % 2 == 0 ? half : 0; x < kSide; x += step) {
                        float sum = 0;
                        int count = 0;
                        for (const auto& [dx, dy] : {std::pair(-half, 0), {half, 0}, {0, -half}, {0, half}})
                            if (x + dx >= 0 && x + dx < kSide && y + dy >= 0 && y + dy < kSide) {
                                sum += at(x + dx, y + dy);
                                ++count;
                            }
                        at(x, y) = sum / float(count) + shift(scale);
                    }
            }
            double mean = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    mean += at(x, y);
            mean /= double(img.width()) * img.height();
            for (int y = 0; y < img.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    line[x] |= QRgb(std::clamp(
                                   grey[std::size_t(channel)] + int((at(x, y) - float(mean)) * 255), 0, 255))
                               << (16 - 8 * channel);
            }
        }
        return img;
    }();
    return plasma;
}

// Holds the window's read of the photograph at `path`: the door in force takes the file as one lying
// on a share (read whole through the door, not opened by the window's reader), and `whileRead` runs on
// the thread reading it, before its bytes come, while the window waits.
class HeldRead final : public Files::Door {
public:
    HeldRead(const QString& path, std::function<void()> whileRead)
        : path_(path), whileRead_(std::move(whileRead)), real_(Files::PutInForce(this))
    {
    }
    // The load the window gave up on may still be reading through this door: it outlives that read.
    ~HeldRead() override
    {
        if (!Files::TakeOutOfForce(this, real_, std::chrono::seconds(60)))
            qFatal("A photograph's read outlived its test by a minute");
    }
    HeldRead(const HeldRead&) = delete;
    HeldRead& operator=(const HeldRead&) = delete;
    // Whether the window read the file at all.
    bool Read() const { return read_; }

    FileOutcome Read(const QString& path, QByteArray& bytes, int milliseconds, qint64 mostBytes) override
    {
        if (path == path_ && !read_.exchange(true))
            whileRead_();
        return real_->Read(path, bytes, milliseconds, mostBytes);
    }
    bool LiesAway(const QString& path) override { return path == path_ || real_->LiesAway(path); }
    FileOutcome Look(const QString& path, PathFacts& facts) override { return real_->Look(path, facts); }
    FileOutcome List(const QString& folder, QList<FolderEntry>& entries, const QString& suffix) override
    {
        return real_->List(folder, entries, suffix);
    }
    FileOutcome Write(const QString& path, const QByteArray& bytes, const Files::WriteOptions& options) override
    {
        return real_->Write(path, bytes, options);
    }
    FileOutcome MakeFolder(const QString& folder) override { return real_->MakeFolder(folder); }
    FileOutcome Remove(const QString& path) override { return real_->Remove(path); }
    FileOutcome Rename(const QString& from, const QString& to) override { return real_->Rename(from, to); }
    FileOutcome RemoveTree(const QString& path) override { return real_->RemoveTree(path); }
    FileOutcome MakeWritable(const QString& path) override { return real_->MakeWritable(path); }
    FileOutcome HoldsFiles(const QString& folder, bool& holds) override { return real_->HoldsFiles(folder, holds); }
    QString LinkLeadsTo(const QString& path) override { return real_->LinkLeadsTo(path); }
    LinkEnd LinkLeadsNowhere(const QString& path) override { return real_->LinkLeadsNowhere(path); }
    bool StandsAsLink(const QString& path) override { return real_->StandsAsLink(path); }

private:
    QString path_;
    std::function<void()> whileRead_;
    Files::Door* real_;
    std::atomic<bool> read_{false};
};

// The bytes this program has read from files so far, as the kernel counts them.
qint64 BytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/io");
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

QPushButton* LoadButton(QWidget* window)
{
    if (auto* s = qobject_cast<SpectroPhoto*>(window))
        return s->LoadPhoto;
    if (auto* c = qobject_cast<SpectroCCT*>(window))
        return c->LoadPhoto;
    return qobject_cast<Photometre*>(window)->OpenFile;
}

// The pointer the program shows over every window: its shape, or -1 when none is set.
int OverridePointer()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? int(c->shape()) : -1;
}

// Every way the windows read the photograph at `path` (its `bytes`) gives Qt's pixels: the analyses'
// boxes (the spectro-photometer's and the spectro-CCT's), the photometer's kept picture and the whole
// picture; and the spectro-photometer shows the figures Qt's pixels give.
void SeenAsQtSeesIt(const QString& path, const QByteArray& bytes, int format)
{
    const QString name = QFileInfo(path).fileName();
    const QImage whole = DecodeWholePicture(bytes, name);
    QCOMPARE(int(whole.format()), format);
    QCOMPARE(whole, QtRead(bytes));

    for (const QSize box : {QSize(468, 391), QSize(976, 416)}) {
        QSize painted, qtPainted;
        float ratio = 0;
        const QImage fitted = LoadFittedPicture(path, box, ratio, painted);
        const QImage qtFitted = QtFitted(bytes, box, qtPainted);
        QCOMPARE(painted, qtPainted);
        QCOMPARE(fitted, qtFitted);
        QCOMPARE(Figures(fitted), Figures(qtFitted));
    }

    auto* photometre = qobject_cast<Photometre*>(ToolWindowByName("Photometre"));
    photometre->LoadForm();
    Dialogs::Answer(path);
    photometre->OpenFile->click();
    QCOMPARE(photometre->LoadedPicture(), QtKept(bytes));

    auto* spectro = qobject_cast<SpectroPhoto*>(ToolWindowByName("SpectroPhoto"));
    spectro->LoadForm();
    Dialogs::Answer(path);
    spectro->LoadPhoto->click();
    QVERIFY(!PhotoFixtures::Refused());
    QSize painted;
    const QList<double> qt = Figures(QtFitted(bytes, spectro->Photo2->size(), painted));
    QCOMPARE(spectro->Sample->text(), "Pixels analysés : " + Str(qt[0]));
    QCOMPARE(QStringList({spectro->KR->text(), spectro->KG->text(), spectro->KB->text()}),
             QStringList({Str(qt[4]), Str(qt[5]), Str(qt[6])})); // the neutral balance, the window's first
}

} // namespace

class TestPhotoDecode : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterPhotoTools(); }
    void init();
    void cleanup();

    void samePicturesAndFiguresAsQtsReader_data();
    void samePicturesAndFiguresAsQtsReader();
    void everyValidPhotoOpens_data();
    void everyValidPhotoOpens();
    void refusedForItsSizeOrStructure_data();
    void refusedForItsSizeOrStructure();
    void memoryFollowsWhatTheFileHolds_data();
    void memoryFollowsWhatTheFileHolds();
    void largeProgressivePhotoAtFullColourOpens();
    void flatProgressivePhotoAtFullColourOpens();
    void paddingIsRefusedUnread_data();
    void paddingIsRefusedUnread();
    void largeBitmapOpens();
    void refusedBeforeItIsRead_data();
    void refusedBeforeItIsRead();
    void dataMissingIsRefusedAtEverySize_data();
    void dataMissingIsRefusedAtEverySize();
    void dataDamagedIsRefused_data();
    void dataDamagedIsRefused();
    void busyPointerWhileAPhotoLoads_data();
    void busyPointerWhileAPhotoLoads();
    void windowTurnsWhileAPhotoLoadsAndClosingAbandonsIt_data();
    void windowTurnsWhileAPhotoLoadsAndClosingAbandonsIt();
    void onlyARegularFileIsReadAsAPhoto_data();
    void onlyARegularFileIsReadAsAPhoto();
};

void TestPhotoDecode::init()
{
    TestEnv::Fresh();
    ResetToolWindows();
}

void TestPhotoDecode::cleanup()
{
    QCOMPARE(Dialogs::Pending(), 0);
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
    QCOMPARE(OverridePointer(), -1);
}

void TestPhotoDecode::samePicturesAndFiguresAsQtsReader_data()
{
    using namespace PhotoFixtures;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("orientation"); // EXIF orientation written in, 0: none
    QTest::addColumn<int>("format");      // of the whole picture
    const QImage& board = Board();
    const int rgb = QImage::Format_RGB32;
    const int grey = QImage::Format_Grayscale8;
    QTest::newRow("one scan 4:2:0, Qt's writer") << "board.jpg" << Jpeg(board, false) << 0 << rgb;
    QTest::newRow("progressive 4:2:0, Qt's writer") << "board.jpg" << Jpeg(board, true) << 0 << rgb;
    QTest::newRow("one scan 4:4:4") << "board.jpg" << LibJpeg(board, {JpegColour::Rgb, 1, 1}) << 0 << rgb;
    QTest::newRow("progressive 4:4:4")
        << "board.jpg" << LibJpeg(board, {JpegColour::Rgb, 1, 1, true}) << 0 << rgb;
    QTest::newRow("one scan 4:2:2") << "board.jpg" << LibJpeg(board, {JpegColour::Rgb, 2, 1}) << 0 << rgb;
    QTest::newRow("restart markers") << "board.jpg" << LibJpeg(board, {JpegColour::Rgb, 2, 2, false, 7}) << 0
                                     << rgb;
    QTest::newRow("EXIF rotated a quarter turn") << "board.jpg" << Jpeg(board, false) << 6 << rgb;
    QTest::newRow("EXIF mirrored and rotated, progressive") << "board.jpg" << Jpeg(board, true) << 7 << rgb;
    QTest::newRow("greyscale") << "board.jpg" << Jpeg(board.convertToFormat(QImage::Format_Grayscale8), false)
                               << 0 << grey;
    QTest::newRow("greyscale progressive")
        << "board.jpg" << Jpeg(board.convertToFormat(QImage::Format_Grayscale8), true) << 0 << grey;
    QTest::newRow("CMYK, Adobe's inverted inks")
        << "board.jpg" << LibJpeg(board, {JpegColour::Cmyk, 1, 1}) << 0 << rgb;
    QTest::newRow("YCCK, Adobe's inverted inks, progressive")
        << "board.jpg" << LibJpeg(board, {JpegColour::Ycck, 2, 2, true}) << 0 << rgb;
    // Smaller than the boxes: decoded whole and enlarged.
    QTest::newRow("smaller than its box")
        << "small.jpg" << Jpeg(board.copy(0, 0, 301, 203), false) << 0 << rgb;
    // Qt still reads these.
    QTest::newRow("bitmap") << "board.bmp" << Encoded(board.copy(0, 0, 1201, 803), "BMP") << 0 << rgb;
    QTest::newRow("PNG") << "board.png" << Encoded(board.copy(0, 0, 1201, 803), "PNG") << 0 << rgb;
}

// Every kind of JPEG cameras and editors write, and the bitmaps and PNGs Qt reads, are seen as Qt's
// reader sees them.
void TestPhotoDecode::samePicturesAndFiguresAsQtsReader()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, orientation);
    QFETCH(int, format);
    const QString path = TestEnv::Root() + "/" + name;
    TestEnv::WriteBytes(path, bytes);
    if (name.endsWith(".jpg")) {
        PhotoFixtures::WriteExif(path, [&](Exiv2::ExifData& d) {
            GoodExposure(d);
            if (orientation)
                d["Exif.Image.Orientation"] = uint16_t(orientation);
        });
        bytes = TestEnv::ReadBytes(path);
    }
    if (orientation) {
        QBuffer buffer(&bytes);
        QVERIFY(QImageReader(&buffer).transformation() != QImageIOHandler::TransformationNone);
    }

    SeenAsQtSeesIt(path, bytes, format);
}

void TestPhotoDecode::everyValidPhotoOpens_data()
{
    using namespace PhotoFixtures;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("stray"); // put in once the exposure data is written
    QTest::addColumn<int>("count"); // of stray bytes before the end marker
    QTest::addColumn<int>("format");
    const int rgb = QImage::Format_RGB32;
    const QByteArray board = Jpeg(Board(), false);
    QTest::newRow("a stray byte between two segments") << board << kBetweenSegments << 0 << rgb;
    QTest::newRow("a stray byte between two segments, progressive")
        << Jpeg(Board(), true) << kBetweenSegments << 0 << rgb;
    const QImage photo = Textured(1600, 1200, QColor(90, 150, 200));
    QTest::newRow("16 stray bytes before its end marker") << Jpeg(photo, false) << kBeforeTheEnd << 16 << rgb;
    QTest::newRow("16 stray bytes before its end marker, progressive")
        << Jpeg(photo, true) << kBeforeTheEnd << 16 << rgb;
    // Stray bytes that are more than a block of a smooth or a finely detailed photograph holds, and
    // were refused for it.
    const QByteArray smooth = Jpeg(SmoothGradient(), false);
    QTest::newRow("a smooth gradient, 4 stray bytes before its end marker")
        << smooth << kBeforeTheEnd << 4 << int(QImage::Format_Grayscale8);
    QTest::newRow("a smooth gradient, 16 stray bytes before its end marker")
        << smooth << kBeforeTheEnd << 16 << int(QImage::Format_Grayscale8);
    QTest::newRow("a fractal plasma at full colour, 16 stray bytes before its end marker")
        << LibJpeg(Plasma(), {JpegColour::Rgb, 1, 1}) << kBeforeTheEnd << 16 << rgb;
    // A couple of hundred bytes, a fraction of a bit for each block.
    const QByteArray arithmeticUniform =
        LibJpeg(Uniform(640, 480, QColor(200, 180, 160)), {JpegColour::Rgb, 2, 2, false, 0, true});
    if (arithmeticUniform.size() > 300)
        qFatal("the arithmetic-coded picture of one colour takes %d bytes", int(arithmeticUniform.size()));
    QTest::newRow("arithmetic-coded, one colour") << arithmeticUniform << kNone << 0 << rgb;
    QTest::newRow("arithmetic-coded, progressive, one colour")
        << LibJpeg(Uniform(640, 480, QColor(90, 140, 210)), {JpegColour::Rgb, 1, 1, true, 0, true}) << kNone
        << 0 << rgb;
    QTest::newRow("arithmetic-coded photograph")
        << LibJpeg(Board(), {JpegColour::Rgb, 2, 2, false, 0, true}) << kNone << 0 << rgb;
}

// Whole photographs that were refused: the quirks of stray bytes the decoder only warns of, between
// two segments or after the last scan's data, and the arithmetic codes that need less than a bit for
// a block. Each gives every window the picture and the figures Qt's reader gives.
void TestPhotoDecode::everyValidPhotoOpens()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, stray);
    QFETCH(int, count);
    QFETCH(int, format);
    const QString path = TestEnv::Root() + "/photo.jpg";
    TestEnv::WriteBytes(path, bytes);
    PhotoFixtures::WriteExif(path, GoodExposure);
    bytes = TestEnv::ReadBytes(path);
    if (stray != kNone) {
        bytes = stray == kBetweenSegments ? PhotoFixtures::StrayByte(bytes)
                                          : PhotoFixtures::StrayBytesBeforeItsEnd(bytes, count);
        TestEnv::WriteBytes(path, bytes);
    }
    SeenAsQtSeesIt(path, bytes, format);
}

void TestPhotoDecode::refusedForItsSizeOrStructure_data()
{
    using namespace PhotoFixtures;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    // Files of a few hundred kilobytes announcing 10 000 × 10 000 pixels, given a byte of data for each
    // eight blocks of `components` full-size components after their scans (as much as the file check
    // asks of a Huffman-coded JPEG), which their first scans do not hold: the decoder would hold every
    // coefficient of the picture before it finds the data missing.
    const auto announcing = [](const QByteArray& jpeg, int components) {
        return MoreData(Announcing(jpeg, 10000, 10000), 1250 * 1250 * components / 8, '\x55');
    };
    const QImage grey = Uniform(16, 16, QColor(128, 128, 128));
    const QString size =
        QStringLiteral("Photo refusée pour sa taille : la lire demanderait %1 Mo de mémoire, "
                       "plus que les %2 Mo permis.");
    QTest::newRow("progressive, announcing 10000 x 10000")
        << announcing(Jpeg(grey, true), 2) << size.arg(300).arg(200);
    QTest::newRow("a scan for each component, announcing 10000 x 10000")
        << announcing(LibJpeg(grey, {JpegColour::Rgb,
                                     2,
                                     2,
                                     false,
                                     0,
                                     false,
                                     {{1, {0, 0, 0, 0}, 0, 63, 0, 0},
                                      {1, {1, 0, 0, 0}, 0, 63, 0, 0},
                                      {1, {2, 0, 0, 0}, 0, 63, 0, 0}}}),
                      2)
        << size.arg(300).arg(200);
    QTest::newRow("four inks, progressive, announcing 10000 x 10000")
        << announcing(LibJpeg(grey, {JpegColour::Cmyk, 1, 1, true}), 4) << size.arg(800).arg(200);
    // Arithmetic codes need no bit for a block: a few hundred bytes are a whole file.
    const QByteArray arithmetic =
        Announcing(LibJpeg(grey, {JpegColour::Rgb, 2, 2, true, 0, true}), 10000, 10000);
    QVERIFY(arithmetic.size() < 1000);
    QTest::newRow("arithmetic-coded, progressive, a few hundred bytes announcing 10000 x 10000")
        << arithmetic << size.arg(300).arg(200);
    // Legal progressions of a small photograph that make the decoder read its blocks again and again.
    const QImage photo = Board().copy(0, 0, 640, 480);
    QTest::newRow("190 scans") << LibJpeg(photo, {JpegColour::Rgb, 1, 1, false, 0, false, SpectralScans(63)})
                               << QStringLiteral(
                                      "Photo refusée pour sa structure : elle est écrite en 190 passes, "
                                      "plus que les 100 qu'un appareil ou un logiciel de photo écrit au "
                                      "plus.");
    QTest::newRow("94 scans reading the blocks 32 times")
        << LibJpeg(photo, {JpegColour::Rgb, 1, 1, false, 0, false, SpectralScans(31)})
        << QStringLiteral(
               "Photo refusée pour sa structure : ses 94 passes relisent l'image plus de 12 fois, plus "
               "qu'un appareil ou un logiciel de photo.");
}

// Past the decoder's memory budget or the bound on its passes, a whole photograph is refused at once,
// before the decoder holds anything of its size, and every photo window tells the keeper why.
void TestPhotoDecode::refusedForItsSizeOrStructure()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    QCOMPARE(WholePictureFormat(bytes, "photo.jpg"), QByteArray("jpeg"));
    QString refusal;
    QVERIFY(DecodeWholePicture(bytes, "photo.jpg", {}, &refusal).isNull());
    QCOMPARE(refusal, why);
    const QString path = TestEnv::Root() + "/photo.jpg";
    TestEnv::WriteBytes(path, bytes);
    for (const char* tool : {"SpectroPhoto", "SpectroCCT", "Photometre"}) {
        ToolForm* window = ToolWindowByName(tool);
        window->LoadForm();
        Dialogs::Clear();
        Dialogs::Answer(path);
        Dialogs::Answer(vbOK);
        LoadButton(window)->click();
        // Too large a photograph is no invalid file.
        QCOMPARE(Dialogs::LastText(),
                 why.startsWith("Photo refusée pour sa taille") ? why : "Fichier image invalide\n" + why);
        QCOMPARE(Dialogs::ShownList().back().style, int(vbExclamation));
    }
}

void TestPhotoDecode::dataMissingIsRefusedAtEverySize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    PhotoFixtures::DataCutPictureRows();
    const QImage board = Board().copy(0, 0, 640, 480);
    for (const bool progressive : {false, true}) {
        const QByteArray jpeg =
            PhotoFixtures::LibJpeg(board, {PhotoFixtures::JpegColour::Rgb, 1, 1, progressive});
        QTest::newRow(progressive ? "progressive 4:4:4 cut in its data" : "4:4:4 cut in its data")
            << "coupe.jpg" << PhotoFixtures::CutInItsLastScan(jpeg);
    }
}

// The data of every block is read whatever size the picture is wanted at: a cut file is refused when
// decoded whole, at an eighth, or at the windows' sizes.
void TestPhotoDecode::dataMissingIsRefusedAtEverySize()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QCOMPARE(WholePictureFormat(bytes, name), QByteArray("jpeg"));
    for (const int eighths : {8, 4, 1}) {
        QSize asked;
        const QImage img = DecodeJpeg(bytes, [&](const QSize& announced, QSize& scaled) {
            scaled = announced * eighths / 8;
            asked = scaled;
            return true;
        });
        QVERIFY2(img.isNull(), qPrintable(QString::number(eighths)));
        QVERIFY(asked.isValid()); // refused in its decoding, not from its header
    }
    const QString path = TestEnv::Root() + "/" + name;
    TestEnv::WriteBytes(path, bytes);
    float ratio = 0;
    QSize painted;
    QVERIFY(LoadFittedPicture(path, QSize(468, 391), ratio, painted).isNull());
}

void TestPhotoDecode::dataDamagedIsRefused_data()
{
    using namespace PhotoFixtures;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    GarbledPictureRows();
    // What comes before the end marker of a smooth photograph, whose few stray bytes open, while it is
    // more than a writer leaves there: a row of its blocks, the scan's end the decoder never reads;
    // the end of a scan cut in its middle, which the decoder reads and runs out of; a kilobyte.
    const QByteArray smooth = Jpeg(SmoothGradient(), false);
    QTest::newRow("smooth gradient, its frame announcing a row of blocks fewer than its data holds")
        << "annonce.jpg" << Announcing(smooth, 1600, 1192);
    const qsizetype scan = smooth.lastIndexOf("\xFF\xDA"), end = smooth.size() - 2;
    QTest::newRow("smooth gradient cut in its scan, the scan's last 16 bytes put back")
        << "coupe.jpg" << smooth.left((scan + end) / 2) + smooth.mid(end - 16);
    QTest::newRow("smooth gradient, 1 000 stray bytes before its end marker")
        << "photo.jpg" << StrayBytesBeforeItsEnd(smooth, 1000);
    // Fewer bytes than a writer may leave, and half the data of a small picture.
    QTest::newRow("small picture of one colour, its frame announcing half its rows")
        << "annonce.jpg" << Announcing(Jpeg(Uniform(64, 64, QColor(40, 200, 90)), false), 64, 32);
}

// Data the decoder reads a picture out of, warning of bytes left over or of nothing at all, while it
// is not the file's picture: each was measured as a good photograph. Their structure is whole; their
// decoding refuses them, whatever size they are asked at.
void TestPhotoDecode::dataDamagedIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QCOMPARE(WholePictureFormat(bytes, name), QByteArray("jpeg"));
    for (const int eighths : {8, 1}) {
        bool prepared = false;
        const QImage img = DecodeJpeg(bytes, [&](const QSize& announced, QSize& scaled) {
            scaled = announced * eighths / 8;
            return prepared = true;
        });
        QVERIFY2(img.isNull(), qPrintable(QString::number(eighths)));
        QVERIFY(prepared);
    }
}

void TestPhotoDecode::busyPointerWhileAPhotoLoads_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    const QImage photo = Board().copy(0, 0, 900, 600);
    const QByteArray jpeg = PhotoFixtures::Jpeg(photo, true);
    const QByteArray cut = jpeg.left(jpeg.size() / 2) + "\xFF\xD9";
    const QByteArray bmp = PhotoFixtures::Encoded(photo, "BMP");
    for (const char* tool : {"SpectroPhoto", "SpectroCCT", "Photometre"}) {
        QTest::addRow("%s, a photograph", tool) << tool << "photo.jpg" << jpeg << false;
        QTest::addRow("%s, a bitmap", tool) << tool << "photo.bmp" << bmp << false;
        QTest::addRow("%s, data cut short", tool) << tool << "photo.jpg" << cut << true;
        QTest::addRow("%s, no picture", tool)
            << tool << "photo.jpg" << QByteArray("not a photograph") << true;
    }
}

// The keeper waits with the busy pointer while the file is read and decoded, and has the ordinary
// pointer back when it is shown, or to answer its refusal.
void TestPhotoDecode::busyPointerWhileAPhotoLoads()
{
    QFETCH(QString, tool);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    ToolForm* window = ToolWindowByName(tool);
    QVERIFY(window);
    window->LoadForm();
    // The file dialog comes before the load: no busy pointer over it.
    int atTheDialog = 0;
    Dialogs::Handle([&](DialogCall&) {
        atTheDialog = OverridePointer();
        return QVariant(TestEnv::Root() + "/" + name);
    });
    QList<int> atTheMessages;
    Dialogs::HandleAll([&](DialogCall& call) {
        atTheMessages << OverridePointer();
        return QVariant(call.kind == DialogKind::MessageBox ? vbOK : 0);
    });
    std::atomic<int> whileRead{0};
    TestEnv::WriteBytes(TestEnv::Root() + "/" + name, bytes);
    HeldRead file(TestEnv::Root() + "/" + name, [&] { whileRead = OverridePointer(); });
    LoadButton(window)->click();
    QVERIFY(file.Read());
    QCOMPARE(atTheDialog, -1);
    QCOMPARE(whileRead.load(), int(Qt::WaitCursor));
    QCOMPARE(PhotoFixtures::Refused(), refused);
    QCOMPARE(atTheMessages, QList<int>(atTheMessages.size(), -1));
    QCOMPARE(OverridePointer(), -1);
}

void TestPhotoDecode::windowTurnsWhileAPhotoLoadsAndClosingAbandonsIt_data()
{
    QTest::addColumn<QString>("tool");
    for (const char* tool : {"SpectroPhoto", "SpectroCCT", "Photometre"})
        QTest::newRow(tool) << tool;
}

// A large photograph took seconds on the window's own thread, the window showing nothing new all that
// time. The file is read on another thread than the window's, and the window's events turn while it
// loads: a timer of the window fires during the load, the file still being read; the keeper closes the
// window there, and the load ends with nothing shown and nothing said.
void TestPhotoDecode::windowTurnsWhileAPhotoLoadsAndClosingAbandonsIt()
{
    QFETCH(QString, tool);
    ToolForm* window = ToolWindowByName(tool);
    QVERIFY(window);
    window->LoadForm();
    const QString path = TestEnv::Root() + "/photo.jpg";
    Dialogs::Clear();
    Dialogs::Answer(path);
    std::promise<void> closed;
    std::future<void> closing = closed.get_future();
    std::atomic<bool> reading{false};
    std::atomic<pid_t> reader{0};
    TestEnv::WriteBytes(path, PhotoFixtures::Jpeg(Board().copy(0, 0, 900, 600), true));
    HeldRead file(path, [&] {
        reader = pid_t(::gettid());
        reading = true;
        // The file's bytes come once the window is closed; a window whose own thread reads them cannot
        // close, and gets them at once.
        if (reader != ::getpid()) {
            closing.wait();
            // The read goes on once the test would have ended, as a slow share's read does.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    // The window's own timer, turning until the window is reading the file.
    bool firedWhileReading = false;
    QTimer turning(window);
    QObject::connect(&turning, &QTimer::timeout, window, [&] {
        if (!reading)
            return;
        turning.stop();
        firedWhileReading = true;
        window->close();
        closed.set_value();
    });
    turning.start(0);
    LoadButton(window)->click();
    turning.stop();
    QVERIFY(file.Read());
    QVERIFY(reader != ::getpid()); // the window's own thread is the process's first
    QVERIFY(firedWhileReading);
    QVERIFY(!window->isVisible());
    for (const Dialogs::Shown& shown : Dialogs::ShownList())
        QVERIFY2(shown.kind != DialogKind::MessageBox, qPrintable(shown.text));
    if (auto* photometre = qobject_cast<Photometre*>(window))
        QVERIFY(photometre->LoadedPicture().isNull());
    if (auto* spectro = qobject_cast<SpectroPhoto*>(window))
        QVERIFY(spectro->Sample->text().isEmpty() || !spectro->Sample->text().startsWith("Pixels analysés"));
}

void TestPhotoDecode::memoryFollowsWhatTheFileHolds_data()
{
    using namespace PhotoFixtures;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why"); // empty: the photograph may be decoded
    const QImage grey = Uniform(16, 16, QColor(128, 128, 128));
    const QByteArray fullColour = LibJpeg(grey, {JpegColour::Rgb, 1, 1, true});
    const QByteArray halved = LibJpeg(grey, {JpegColour::Rgb, 2, 2, true});
    const QByteArray inks = LibJpeg(grey, {JpegColour::Cmyk, 1, 1, true});
    // The progressive photograph of that size, given that many megabytes of data in its scans.
    const auto photo = [](const QByteArray& jpeg, int width, int height, double megabytes) {
        return MoreData(Announcing(jpeg, width, height), qsizetype(megabytes * 1e6));
    };
    const QString size = QStringLiteral(
        "Photo refusée pour sa taille : la lire demanderait %1 Mo de mémoire, plus que les %2 Mo permis.");
    // A code for each block's mean, the least any picture's data holds: a bit a block.
    QTest::newRow("50 MP at full colour, a code for each block")
        << MeansCoded(fullColour, 8660, 5774, 3) << QString();
    QTest::newRow("30 MP in four inks, a code for each block")
        << MeansCoded(inks, 6708, 4472, 4) << QString();
    QTest::newRow("100 MP, colour halved both ways, a code for each block")
        << MeansCoded(halved, 12240, 8160, 3) << QString();
    QTest::newRow("100 MP at full colour, a code for each block")
        << MeansCoded(fullColour, 12240, 8160, 3) << QString();
    // Zeros after the scans, however many, are padding the decoder skips: no data, less than a bit for
    // each block. The last took 1.5 GB and was decoded as a grey picture.
    const QString invalid = QStringLiteral("Fichier image invalide");
    QTest::newRow("50 MP at full colour, 300 KB of zeros") << photo(fullColour, 8660, 5774, 0.3) << invalid;
    QTest::newRow("100 MP at full colour, 1 MB of zeros") << photo(fullColour, 12240, 8160, 1) << invalid;
    QTest::newRow("250 MP in four inks, 3 MB of zeros") << photo(inks, 19008, 13152, 3) << invalid;
    QTest::newRow("250 MP at full colour, 3 MB of zeros") << photo(fullColour, 19008, 13152, 3) << invalid;
    // A progression stopped at its first scan, the means' codes of every block in its zeros, is part of a
    // picture whose codes prove nothing of its size: it took 1.5 GB and was shown grey.
    QTest::newRow("250 MP at full colour, the means alone, 3 MB of zeros")
        << MoreData(Announcing(FirstScanOnly(fullColour), 19008, 13152), 3'000'000) << invalid;
    // Bytes after the scans that the first scan, holding no code for most blocks, does not read.
    const auto unread = [](const QByteArray& jpeg, int width, int height, double megabytes) {
        return MoreData(Announcing(jpeg, width, height), qsizetype(megabytes * 1e6), '\x55');
    };
    QTest::newRow("50 MP at full colour, 300 KB its first scan does not read")
        << unread(fullColour, 8660, 5774, 0.3) << size.arg(301).arg(200);
    QTest::newRow("100 MP at full colour, 1 MB its first scan does not read")
        << unread(fullColour, 12240, 8160, 1) << size.arg(600).arg(200);
}

// The memory the decoder may take follows the data the file holds: every photograph a camera, a
// phone or an editor writes may be decoded, up to a camera's largest, and a file announcing more than
// its data could hold, the padding after its scans left out, is refused from its header. Each is asked no
// more than its header here.
void TestPhotoDecode::memoryFollowsWhatTheFileHolds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    const bool invalid = why == QStringLiteral("Fichier image invalide");
    QCOMPARE(WholePictureFormat(bytes, "photo.jpg"), invalid ? QByteArray() : QByteArray("jpeg"));
    bool prepared = false;
    QString refusal;
    QVERIFY(DecodeWholePicture(
                bytes, "photo.jpg", [&](const QSize&, QSize&) { return !(prepared = true); }, &refusal)
                .isNull());
    QCOMPARE(refusal, invalid ? QString() : why);
    QCOMPARE(prepared, why.isEmpty());
    // The same from the file, its size standing for its data before it is read.
    const QString path = TestEnv::Root() + "/photo.jpg";
    TestEnv::WriteBytes(path, bytes);
    prepared = false;
    refusal.clear();
    QVERIFY(ReadWholePicture(
                path, [&](const QSize&, QSize&) { return !(prepared = true); }, &refusal)
                .isNull());
    QCOMPARE(prepared, why.isEmpty());
    QCOMPARE(RefusalMessage(refusal).isEmpty(), false);
    if (invalid)
        QCOMPARE(RefusalMessage(refusal), why);
    else if (!why.isEmpty())
        QVERIFY2(refusal.startsWith("Photo refusée pour sa taille") && RefusalMessage(refusal) == refusal,
                 qPrintable(refusal));
}

// A 35-megapixel photograph at full colour, progressive, as an editor exports it at its best quality:
// its coefficients take 210 MB, more than every file may have, and it was refused. It opens.
void TestPhotoDecode::largeProgressivePhotoAtFullColourOpens()
{
    using namespace PhotoFixtures;
    const QByteArray bytes =
        LibJpeg(Textured(7000, 5000, QColor(200, 180, 160)), {JpegColour::Rgb, 1, 1, true});
    const QString path = TestEnv::Root() + "/export.jpg";
    TestEnv::WriteBytes(path, bytes);
    auto* photometre = qobject_cast<Photometre*>(ToolWindowByName("Photometre"));
    photometre->LoadForm();
    Dialogs::Clear();
    Dialogs::Answer(path);
    photometre->OpenFile->click();
    QCOMPARE(Dialogs::Texts(), QStringList(Dialogs::Texts().value(0))); // the file dialog alone
    QCOMPARE(photometre->LoadedPicture().size(), QSize(2048, 1462));
}

// A flat photograph at full colour saved progressive in four scans, the first holding the mean of every
// block: its data holds about a bit a block, 210 KB for 35 megapixels whose coefficients take 210 MB, and
// it was refused for its size. It opens.
void TestPhotoDecode::flatProgressivePhotoAtFullColourOpens()
{
    using namespace PhotoFixtures;
    const std::vector<jpeg_scan_info> scans = {{3, {0, 1, 2, 0}, 0, 0, 0, 0},
                                               {1, {0, 0, 0, 0}, 1, 63, 0, 0},
                                               {1, {1, 0, 0, 0}, 1, 63, 0, 0},
                                               {1, {2, 0, 0, 0}, 1, 63, 0, 0}};
    const QRgb colour = qRgb(90, 140, 210);
    const QByteArray bytes =
        UniformLibJpeg(7000, 5000, colour, {JpegColour::Rgb, 1, 1, false, 0, false, scans, true});
    const qsizetype blocks = 875 * 625 * 3;
    if (bytes.size() > blocks / 8 + 2000)
        qFatal("the flat photograph takes %d bytes, more than a bit a block", int(bytes.size()));
    const QString path = TestEnv::Root() + "/flat.jpg";
    TestEnv::WriteBytes(path, bytes);
    auto* photometre = qobject_cast<Photometre*>(ToolWindowByName("Photometre"));
    photometre->LoadForm();
    Dialogs::Clear();
    Dialogs::Answer(path);
    photometre->OpenFile->click();
    QCOMPARE(Dialogs::Texts(), QStringList(Dialogs::Texts().value(0))); // the file dialog alone
    const QImage picture = photometre->LoadedPicture();
    QCOMPARE(picture.size(), QSize(2048, 1462));
    const QRgb seen = picture.pixel(1000, 700);
    QVERIFY2(std::abs(qRed(seen) - qRed(colour)) <= 2 && std::abs(qGreen(seen) - qGreen(colour)) <= 2 &&
                 std::abs(qBlue(seen) - qBlue(colour)) <= 2,
             qPrintable(QColor(seen).name()));
}

void TestPhotoDecode::paddingIsRefusedUnread_data()
{
    using namespace PhotoFixtures;
    QTest::addColumn<QByteArray>("start"); // a header up to its first scan's data, the rest zeros
    QTest::addColumn<qint64>("size");
    const QImage grey = Uniform(16, 16, QColor(128, 128, 128));
    const auto header = [](const QByteArray& jpeg) {
        const qsizetype scan = jpeg.indexOf("\xFF\xDA");
        return jpeg.left(scan + 2 + (quint8(jpeg[scan + 2]) << 8 | quint8(jpeg[scan + 3])));
    };
    QTest::newRow("240 MP in one scan, 1.9 GB of zeros")
        << header(Announcing(Jpeg(grey, false), 19008, 12672)) << qint64(1'900'000'000);
    QTest::newRow("240 MP progressive, 1.9 GB of zeros")
        << header(Announcing(Jpeg(grey, true), 19008, 12672)) << qint64(1'900'000'000);
}

// Zeros after a scan's data, which the decoder skips as a writer's quirk, were read whole as the data of
// the picture a header announces: 1.9 GB of them took 44 s. No flat picture's codes hold that many zeros
// in a row: such a file is refused having read a few megabytes of it, and such bytes, given whole, are
// no picture.
void TestPhotoDecode::paddingIsRefusedUnread()
{
    QFETCH(QByteArray, start);
    QFETCH(qint64, size);
    const QString path = TestEnv::Root() + "/photo.jpg";
    TestEnv::WriteBytes(path, start);
    QVERIFY(QFile::resize(path, size)); // a sparse file: the zeros take no room on the disk
    const qint64 before = BytesReadSoFar();
    QString refusal;
    QVERIFY(ReadWholePicture(path, {}, &refusal).isNull());
    QVERIFY2(BytesReadSoFar() - before < 8'000'000, qPrintable(QString::number(BytesReadSoFar() - before)));
    QCOMPARE(RefusalMessage(refusal), QStringLiteral("Fichier image invalide"));
    QCOMPARE(WholePictureFormat(start + QByteArray(4'000'000, '\0') + "\xFF\xD9", "photo.jpg"), QByteArray());
}

// A bitmap of 34 megapixels and more passed Qt's own limit for one image (128 MiB) and was refused,
// while the program's budget for a picture is 200 MB. It opens, and Qt's limit is left as it was.
void TestPhotoDecode::largeBitmapOpens()
{
    const int width = 6000, height = 5700; // 137 MB at four bytes a pixel
    QByteArray bmp =
        PhotoFixtures::Encoded(PhotoFixtures::Uniform(8, 8, QColor(128, 128, 128)), "BMP").left(54);
    const auto put32 = [&bmp](int at, quint32 v) {
        for (int k = 0; k < 4; ++k)
            bmp[at + k] = char((v >> (8 * k)) & 0xFF);
    };
    const quint32 stride = (width * 3 + 3) / 4 * 4;
    put32(2, 54 + stride * height);
    put32(18, width);
    put32(22, height);
    put32(34, stride * height);
    const QString path = TestEnv::Root() + "/photo.bmp";
    TestEnv::WriteBytes(path, bmp);
    QVERIFY(QFile::resize(path, 54 + qint64(stride) * height)); // black
    auto* photometre = qobject_cast<Photometre*>(ToolWindowByName("Photometre"));
    photometre->LoadForm();
    Dialogs::Clear();
    Dialogs::Answer(path);
    photometre->OpenFile->click();
    QCOMPARE(Dialogs::Texts(), QStringList(Dialogs::Texts().value(0))); // the file dialog alone
    QCOMPARE(photometre->LoadedPicture().size(),
             QSize(width, height).scaled(2048, 2048, Qt::KeepAspectRatio));
    // Qt's limit is raised for the program's reading alone: every other reading in the process keeps
    // Qt's own (128 MiB up to Qt 6.4, 256 MiB from 6.5), whatever ran before.
    constexpr int kQtDefaultLimit = QT_VERSION >= QT_VERSION_CHECK(6, 5, 0) ? 256 : 128;
    QCOMPARE(QImageReader::allocationLimit(), kQtDefaultLimit);
}

void TestPhotoDecode::refusedBeforeItIsRead_data()
{
    using namespace PhotoFixtures;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start"); // the file's first bytes, the rest of it zeros
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");
    const QString invalid = QStringLiteral("Fichier image invalide");
    constexpr qint64 kGigabyte = 1'000'000'000;
    QTest::newRow("a gigabyte of nothing named .jpg") << "photo.jpg" << QByteArray() << kGigabyte << invalid;
    const QByteArray small = Jpeg(Board().copy(0, 0, 64, 48), false);
    QTest::newRow("a JPEG's start, then nothing")
        << "photo.jpg" << small.left(small.indexOf("\xFF\xDB")) << kGigabyte << invalid;
    QTest::newRow("a small photograph and a gigabyte after it")
        << "photo.jpg" << small << kGigabyte << invalid;
    // Its 300 KB could hold a bit for each block: read, its zeros are found to be padding.
    QTest::newRow("progressive 50 MP at full colour, 300 KB")
        << "photo.jpg"
        << Announcing(LibJpeg(Uniform(16, 16, QColor(128, 128, 128)), {JpegColour::Rgb, 1, 1, true}), 8660,
                      5774)
        << qint64(300'000) << invalid;
    // A bitmap's header announcing 50 megapixels, 150 MB of pixels after it.
    QByteArray bmp = Encoded(Uniform(8, 8, QColor(128, 128, 128)), "BMP").left(54);
    const auto put32 = [&bmp](int at, quint32 v) {
        for (int k = 0; k < 4; ++k)
            bmp[at + k] = char((v >> (8 * k)) & 0xFF);
    };
    put32(18, 8660);
    put32(22, 5774);
    QTest::newRow("a bitmap of 50 MP")
        << "photo.bmp" << bmp << qint64(54) + 25980 * 5774
        << QStringLiteral(
               "Photo refusée pour sa taille : la lire demanderait 201 Mo de mémoire, plus que les "
               "200 Mo permis.");
}

// A file was read whole before anything of it was checked: a gigabyte named .jpg took seconds and a
// gigabyte of memory. Its start tells what it is: no picture, a picture larger than its file could
// hold or than the memory it may take, and it is refused having read a few kilobytes of it.
void TestPhotoDecode::refusedBeforeItIsRead()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    const QString path = TestEnv::Root() + "/" + name;
    TestEnv::WriteBytes(path, start);
    QVERIFY(QFile::resize(path, size)); // a sparse file: the zeros take no room on the disk
    const qint64 before = BytesReadSoFar();
    QString refusal;
    QVERIFY(ReadWholePicture(path, {}, &refusal).isNull());
    QVERIFY2(BytesReadSoFar() - before < 1'000'000, qPrintable(QString::number(BytesReadSoFar() - before)));
    QCOMPARE(RefusalMessage(refusal), message);
}

void TestPhotoDecode::onlyARegularFileIsReadAsAPhoto_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("kind");
    QTest::newRow("a pipe with no writer") << "pipe" << QStringLiteral("un tube nommé");
    QTest::newRow("a pipe fed for ever") << "fed pipe" << QStringLiteral("un tube nommé");
    QTest::newRow("/dev/zero through a link") << "zero" << QStringLiteral("un périphérique");
    QTest::newRow("a pipe through a link") << "linked pipe" << QStringLiteral("un tube nommé");
}

// A named pipe chosen as a photo held the window's wait for ever with no writer, and with one that
// writes for ever grew the program by hundreds of megabytes; /dev/zero behind a link named .jpg did the
// same in a helper, told after 30 s as a share that did not answer. Each is refused at once, the
// keeper told what stands there, and never opened: the open alone of a device acts on it (a serial
// controller's line toggles), and lets a pipe's writer go.
void TestPhotoDecode::onlyARegularFileIsReadAsAPhoto()
{
    // An open that waits for a pipe's writer hangs the case: it runs in a child within a bound.
    if (!ChildRun::InChild()) {
        QVERIFY(ChildRun::Passes());
        return;
    }
    QFETCH(QString, what);
    QFETCH(QString, kind);
    const QString path = TestEnv::Root() + "/photo.jpg";
    QProcess feeder;
    const auto stop = qScopeGuard([&feeder] {
        feeder.kill();
        feeder.waitForFinished();
    });
    const QString pipe = what == "linked pipe" ? TestEnv::Root() + "/tube" : path;
    if (what == "zero") {
        QVERIFY(QFile::link("/dev/zero", path));
    } else {
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        if (pipe != path)
            QVERIFY(QFile::link(pipe, path));
        if (what == "fed pipe") {
            feeder.start("sh", {"-c", "exec cat /dev/zero > \"$0\"", path});
            QVERIFY(feeder.waitForStarted());
        }
    }
    // Every open of the pipe is told here (the feeder's own waits for a reader to open it first).
    const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(opens >= 0);
    const auto closeOpens = qScopeGuard([opens] { ::close(opens); });
    if (what != "zero")
        QVERIFY(::inotify_add_watch(opens, QFile::encodeName(pipe).constData(), IN_OPEN) >= 0);
    QString refusal;
    QVERIFY(ReadWholePicture(path, {}, &refusal).isNull());
    char event[4096];
    QVERIFY2(::read(opens, event, sizeof event) < 0 && errno == EAGAIN, "the pipe was opened");
    QCOMPARE(RefusalMessage(refusal), "La photo " + QDir::toNativeSeparators(path) +
                                          " n'est pas un fichier ordinaire (" + kind +
                                          ") : elle ne peut pas être lue.");
}

PELVARION_TEST_MAIN(TestPhotoDecode)
#include "test_photodecode.moc"
