// The photo tools' heavy steps: a 24-megapixel photograph opened by the windows (one scan and
// progressive) beside one plain libjpeg decode of the whole picture, Qt's reader and ImageMagick
// decoding the same file in the same run; the region averaged beside ImageMagick doing the same
// region's mean; the peak memory and time of a load, real 24- and 50-megapixel photographs beside
// files made to cost the decoder the most; a keystroke in a colour box, the scan of a 1 000-pixel-wide
// spectrum picture, and the photometer's level correction after a resize.

#include "PhotoCost.h"
#include "lighting/photo/JpegWriter.h"
#include "lighting/photo/PhotoFixtures.h"
#include "lighting/photo/Photometre.h"
#include "lighting/photo/SpectroPhoto.h"
#include "lighting/photo/photoanalysis.h"
#include "lighting/photo/picturefile.h"
#include "lighting/photo/spectrum.h"
#include "lighting/photo/testkit.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace {

using PhotoCost::InAChild;
using PhotoCost::LoadCost;

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A 6000 × 4000 photograph of a lit board with some texture, so the decoder has real work; saved by
// Qt's writer at quality 90 in one scan (4:2:0), or progressive.
QString BigPhoto(bool progressive = false)
{
    static QTemporaryDir dir;
    static QString paths[2];
    QString& path = paths[progressive ? 1 : 0];
    if (path.isEmpty()) {
        QImage img(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                line[x] = qRgb(180 + (x * 7 + y) % 50, 170 + (x + y * 3) % 40, 150 + (x ^ y) % 30);
        }
        path = dir.path() +
               (progressive ? QStringLiteral("/board-progressive.jpg") : QStringLiteral("/board.jpg"));
        TestEnv::WriteBytes(path, PhotoFixtures::Jpeg(img, progressive));
    }
    return path;
}

const char* ScanLabel(const benchmark::State& state)
{
    return state.range(0) ? "progressive" : "one scan";
}

// The reference: a plain libjpeg decode of the whole picture.
void BM_PlainLibjpegDecode(benchmark::State& state)
{
    const QByteArray bytes = TestEnv::ReadBytes(BigPhoto(state.range(0) != 0));
    for (auto _ : state)
        PhotoCost::PlainLibjpegDecode(bytes);
    state.SetLabel(ScanLabel(state));
}
BENCHMARK(BM_PlainLibjpegDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole picture, decoded once for a caller that wants it at its full size.
void BM_WholePhotoDecoded(benchmark::State& state)
{
    const QString path = BigPhoto(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(Photo::ReadWholePicture(path));
    state.SetLabel(ScanLabel(state));
}
BENCHMARK(BM_WholePhotoDecoded)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The analysis windows' load: the file read, checked and decoded to the picture box of the
// spectro-photometer.
void BM_PhotoLoadedForAnalysis(benchmark::State& state)
{
    const QString path = BigPhoto(state.range(0) != 0);
    for (auto _ : state) {
        float ratio = 0;
        QSize painted;
        benchmark::DoNotOptimize(Photo::LoadFittedPicture(path, QSize(468, 391), ratio, painted));
    }
    state.SetLabel(ScanLabel(state));
}
BENCHMARK(BM_PhotoLoadedForAnalysis)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The photometer's "Ouvrir une photo": the file chosen, read, decoded to at most 2 048 pixels a side,
// fitted and shown in its window.
void BM_PhotometreOpensAPhoto(benchmark::State& state)
{
    const QString path = BigPhoto(state.range(0) != 0);
    TestEnv::Fresh();
    Photometre w;
    w.LoadForm();
    for (auto _ : state) {
        Dialogs::Answer(path);
        w.OpenFile->click();
    }
    benchmark::DoNotOptimize(w.LoadedPicture().constBits());
    w.UnloadForm();
    state.SetLabel(ScanLabel(state));
}
BENCHMARK(BM_PhotometreOpensAPhoto)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Qt's reader alone at the analysis's size: what the windows' second decoding cost when the data was
// checked first by a decoding of its own.
void BM_QtReaderAtTheAnalysisSize(benchmark::State& state)
{
    const QByteArray bytes = TestEnv::ReadBytes(BigPhoto(state.range(0) != 0));
    for (auto _ : state) {
        QByteArray data = bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        reader.setScaledSize(QSize(468, 312));
        reader.setQuality(100);
        benchmark::DoNotOptimize(reader.read());
    }
    state.SetLabel(ScanLabel(state));
}
BENCHMARK(BM_QtReaderAtTheAnalysisSize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ImageMagick decoding the whole file to raw RGB, thrown away: a subprocess per iteration, so its time
// includes starting the program (a few milliseconds; "convert -version" alone is timed beside it).
void BM_ImageMagickDecodeSubprocess(benchmark::State& state)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) {
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    const QStringList args =
        state.range(1) ? QStringList{QStringLiteral("-version")}
                       : QStringList{BigPhoto(state.range(0) != 0), QStringLiteral("rgb:/dev/null")};
    for (auto _ : state) {
        QProcess p;
        p.start(convert, args);
        p.waitForFinished(120000);
        if (p.exitCode() != 0) {
            state.SkipWithError("convert failed");
            return;
        }
    }
    state.SetLabel(state.range(1) ? "convert -version alone" : ScanLabel(state));
}
BENCHMARK(BM_ImageMagickDecodeSubprocess)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

void BM_LoadAndAveragePhoto(benchmark::State& state)
{
    const QString path = BigPhoto();
    for (auto _ : state) {
        float ratio = 0;
        QSize painted;
        QImage img = Photo::LoadFittedPicture(path, QSize(468, 391), ratio, painted);
        const Photo::ColourSums s = Photo::RegionSums(img, Photo::AnalysisRegion(painted), true);
        benchmark::DoNotOptimize(s.r);
    }
}
BENCHMARK(BM_LoadAndAveragePhoto)->Unit(benchmark::kMillisecond);

// A progressive JPEG of a few hundred bytes announcing 15 000 × 16 000 pixels, refused: the time it
// takes and how much the process's peak memory grew (the decoder would hold 700 MB for it).
void BM_RefuseThinProgressiveJpeg(benchmark::State& state)
{
    const QByteArray bytes = PhotoFixtures::Announcing(
        PhotoFixtures::Jpeg(PhotoFixtures::Uniform(16, 16, QColor(128, 128, 128)), true), 15000, 16000);
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/annonce.jpg");
    TestEnv::WriteBytes(path, bytes);
    const long before = PeakKilobytes();
    for (auto _ : state) {
        float ratio = 0;
        QSize painted;
        benchmark::DoNotOptimize(Photo::LoadFittedPicture(path, QSize(468, 391), ratio, painted));
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["peak_growth_MB"] = double(PeakKilobytes() - before) / 1024;
}
BENCHMARK(BM_RefuseThinProgressiveJpeg)->Unit(benchmark::kMillisecond);

// The files of the memory and time bench: real photographs beside files made to cost the decoder the
// most, each as the three windows load it.
struct CostlyFile {
    const char* label;
    std::function<QByteArray()> make;
};

QByteArray Uniform66MpWithinBounds()
{
    // 8 000 × 8 300 (4:2:0): 199 MB of coefficients, just under the budget, in a progression of 19
    // scans reading the blocks 12 times, the most the bound admits: the DC of every component, then
    // 16 scans of one luma coefficient (each two thirds of the blocks) and one scan for each chroma
    // component.
    std::vector<jpeg_scan_info> scans{{3, {0, 1, 2, 0}, 0, 0, 0, 0}};
    for (int k = 1; k <= 16; ++k)
        scans.push_back({1, {0, 0, 0, 0}, k, k == 16 ? 63 : k, 0, 0});
    scans.push_back({1, {1, 0, 0, 0}, 1, 63, 0, 0});
    scans.push_back({1, {2, 0, 0, 0}, 1, 63, 0, 0});
    return PhotoFixtures::LibJpeg(PhotoFixtures::Uniform(8000, 8300, QColor(128, 128, 128)),
                                  {PhotoFixtures::JpegColour::Rgb, 2, 2, false, 0, false, scans});
}

const std::vector<CostlyFile>& CostlyFiles()
{
    using namespace PhotoFixtures;
    static const std::vector<CostlyFile> files = {
        {"real 24 MP, one scan", [] { return TestEnv::ReadBytes(BigPhoto(false)); }},
        {"real 24 MP, progressive", [] { return TestEnv::ReadBytes(BigPhoto(true)); }},
        {"real 50 MP, progressive", [] { return Jpeg(Textured(8660, 5774, QColor(200, 180, 160)), true); }},
        {"progressive announcing 10000 x 10000, zeros after its scans (refused)",
         [] {
             return MoreData(Announcing(Jpeg(Uniform(16, 16, QColor(128, 128, 128)), true), 10000, 10000),
                             1250 * 1250 * 3 / 8);
         }},
        {"progressive announcing 8000 x 8300, zeros after its scans (refused)",
         [] {
             return MoreData(Announcing(Jpeg(Uniform(16, 16, QColor(128, 128, 128)), true), 8000, 8300),
                             1000 * 1038 * 3 / 8);
         }},
        {"uniform 66 MP, 19 scans reading the blocks 12 times", Uniform66MpWithinBounds},
        {"uniform 24 MP, 190 scans (refused)",
         [] {
             return LibJpeg(Uniform(6000, 4000, QColor(128, 128, 128)),
                            {JpegColour::Rgb, 1, 1, false, 0, false, SpectralScans(63)});
         }},
    };
    return files;
}

// Each file loaded as the analysis windows load it and as the photometer keeps it, in a child
// process: its peak memory growth and time. The real photographs set the scale; the made files
// stay within 300 MB and about twice a real photograph's load.
void BM_PhotoLoadCost(benchmark::State& state)
{
    const CostlyFile& file = CostlyFiles()[std::size_t(state.range(0))];
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/costly%1.jpg").arg(state.range(0));
    if (!QFile::exists(path))
        TestEnv::WriteBytes(path, file.make());
    LoadCost analysis, kept;
    for (auto _ : state) {
        analysis = InAChild([&] {
            float ratio = 0;
            QSize painted;
            return !Photo::LoadFittedPicture(path, QSize(468, 391), ratio, painted).isNull();
        });
        kept = InAChild([&] {
            return !Photo::ReadWholePicture(path, [](const QSize& full, QSize& scaled) {
                        if (std::max(full.width(), full.height()) > 2048)
                            scaled = full.scaled(2048, 2048, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
                        return true;
                    }).isNull();
        });
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
    state.counters["analysis_peak_MB"] = analysis.peakGrowthMB;
    state.counters["analysis_s"] = analysis.seconds;
    state.counters["kept_peak_MB"] = kept.peakGrowthMB;
    state.counters["kept_s"] = kept.seconds;
    state.counters["opened"] = analysis.opened && kept.opened ? 1 : 0;
    state.SetLabel(file.label);
}
BENCHMARK(BM_PhotoLoadCost)->DenseRange(0, 6)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same region of the full photograph, averaged by ImageMagick: 6000 / 468 × 46 = 590 pixels of
// margin, as our region's.
void BM_ImageMagickRegionMean(benchmark::State& state)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) {
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    const QString path = BigPhoto();
    const QStringList args = {path,
                              QStringLiteral("-crop"),
                              QStringLiteral("4820x2820+590+590"),
                              QStringLiteral("-scale"),
                              QStringLiteral("1x1"),
                              QStringLiteral("txt:")};
    for (auto _ : state) {
        QProcess p;
        p.start(convert, args);
        p.waitForFinished(60000);
        benchmark::DoNotOptimize(p.readAllStandardOutput());
    }
}
BENCHMARK(BM_ImageMagickRegionMean)->Unit(benchmark::kMillisecond);

// One keystroke in a colour box: every figure, the chart redrawn with its marks.
void BM_ColourBoxKeystroke(benchmark::State& state)
{
    TestEnv::Fresh();
    Dialogs::AnswerAll(1);
    SpectroPhoto w;
    w.LoadForm();
    w.KR->setText(QStringLiteral("200"));
    w.KG->setText(QStringLiteral("180"));
    int i = 0;
    for (auto _ : state)
        w.KB->setText(i++ % 2 ? QStringLiteral("160") : QStringLiteral("161"));
    w.UnloadForm();
}
BENCHMARK(BM_ColourBoxKeystroke)->Unit(benchmark::kMillisecond);

void BM_SpectrumScan1000(benchmark::State& state)
{
    QImage graph(1000, 420, QImage::Format_RGB32);
    graph.fill(QColor(250, 250, 250));
    {
        QPainter p(&graph);
        for (int x = 0; x < 1000; ++x)
            p.fillRect(x, 410 - (x * 37) % 380, 1, (x * 37) % 380, QColor(40, 80, 200));
    }
    const int back[3] = {250, 250, 250};
    for (auto _ : state) {
        const QImage working = Spectrum::WorkingPicture(graph, QRect(0, 10, 1000, 400));
        const Spectrum::Result r = Spectrum::Finish(Spectrum::ScanColumns(working, back));
        benchmark::DoNotOptimize(r.x);
    }
}
BENCHMARK(BM_SpectrumScan1000)->Unit(benchmark::kMillisecond);

// The photometer redraws and corrects its photograph at every resize step of a large window.
void BM_LevelCorrection(benchmark::State& state)
{
    QImage shown(1200, 800, QImage::Format_RGB32);
    shown.fill(QColor(120, 130, 140));
    const TestKit::Levels levels = TestKit::LevelsFrom({250, 250, 250}, {10, 12, 14});
    for (auto _ : state) {
        QImage copy = shown;
        TestKit::CorrectPicture(copy, levels);
        benchmark::DoNotOptimize(copy.bits());
    }
}
BENCHMARK(BM_LevelCorrection)->Unit(benchmark::kMillisecond);

} // namespace
