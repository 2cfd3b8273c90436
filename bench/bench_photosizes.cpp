// Photographs of every size a camera, a phone or an editor writes, and the files made to cost the
// decoder the most, as the photometer opens them (at most 2 048 pixels a side) and decoded whole:
// the time and the peak memory of each load beside a plain libjpeg decode of the same file in the
// same run. The pictures are made at the start, at 24, 50 and 100 megapixels, in one scan and
// progressive, with their colour halved both ways (4:2:0, a camera's) or at full resolution (4:4:4,
// an editor's export at its best quality): the photometer's load stays within 1.5 × the plain
// decode's memory.

#include "PhotoCost.h"
#include "lighting/photo/JpegWriter.h"
#include "lighting/photo/PhotoFixtures.h"
#include "lighting/photo/picturefile.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

struct Sized {
    const char* label;
    int width, height;
    bool fullColour, progressive;
};

const std::vector<Sized>& Photographs()
{
    static const std::vector<Sized> photos = [] {
        std::vector<Sized> all;
        const struct {
            const char* label;
            int width, height;
        } sizes[] = {{"24 MP", 6000, 4000}, {"50 MP", 8660, 5774}, {"100 MP", 12240, 8160}};
        for (const auto& s : sizes)
            for (const bool fullColour : {false, true})
                for (const bool progressive : {false, true})
                    all.push_back({s.label, s.width, s.height, fullColour, progressive});
        return all;
    }();
    return photos;
}

QString Label(const Sized& p)
{
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(p.label), QLatin1String(p.fullColour ? "4:4:4" : "4:2:0"),
             QLatin1String(p.progressive ? "progressive" : "one scan"));
}

// The file, made once: a photograph with detail saved by libjpeg at quality 90.
QString PhotoFile(const Sized& p)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + "/" + Label(p).replace(' ', '-') + ".jpg";
    if (!QFileInfo::exists(path))
        TestEnv::WriteBytes(
            path, PhotoFixtures::LibJpeg(PhotoFixtures::Textured(p.width, p.height, QColor(200, 180, 160)),
                                         {PhotoFixtures::JpegColour::Rgb, p.fullColour ? 1 : 2,
                                          p.fullColour ? 1 : 2, p.progressive}));
    return path;
}

bool Kept(const QString& path)
{
    return !Photo::ReadWholePicture(path, [](const QSize& full, QSize& scaled) {
                if (std::max(full.width(), full.height()) > 2048)
                    scaled = full.scaled(2048, 2048, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
                return true;
            }).isNull();
}

void Report(benchmark::State& state, const QString& path, const PhotoCost::LoadCost& plain,
            const PhotoCost::LoadCost& kept, const PhotoCost::LoadCost& whole)
{
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["plain_s"] = plain.seconds;
    state.counters["plain_peak_MB"] = plain.peakGrowthMB;
    state.counters["kept_s"] = kept.seconds;
    state.counters["kept_peak_MB"] = kept.peakGrowthMB;
    state.counters["whole_s"] = whole.seconds;
    state.counters["whole_peak_MB"] = whole.peakGrowthMB;
    state.counters["kept_vs_plain"] = plain.peakGrowthMB > 0 ? kept.peakGrowthMB / plain.peakGrowthMB : 0;
    state.counters["whole_vs_plain"] = plain.peakGrowthMB > 0 ? whole.peakGrowthMB / plain.peakGrowthMB : 0;
    // Past Qt's allocation limit for one picture (128 MB, about 32 megapixels), the whole picture is
    // refused as it always was: the windows never ask for it.
    state.counters["kept_opened"] = kept.opened ? 1 : 0;
    state.counters["whole_opened"] = whole.opened ? 1 : 0;
}

void BM_PhotoBySize(benchmark::State& state)
{
    const Sized& p = Photographs()[std::size_t(state.range(0))];
    const QString path = PhotoFile(p);
    PhotoCost::LoadCost plain, kept, whole;
    for (auto _ : state) {
        plain = PhotoCost::InAChild([&] {
            PhotoCost::PlainLibjpegDecode(TestEnv::ReadBytes(path));
            return true;
        });
        kept = PhotoCost::InAChild([&] { return Kept(path); });
        whole = PhotoCost::InAChild([&] { return !Photo::ReadWholePicture(path).isNull(); });
    }
    Report(state, path, plain, kept, whole);
    state.SetLabel(Label(p).toStdString());
}
BENCHMARK(BM_PhotoBySize)->DenseRange(0, 11)->Iterations(1)->Unit(benchmark::kMillisecond);

// A flat photograph at full colour saved progressive in four scans, the first holding every block's
// mean: about a bit a block, 294 KB for 50 megapixels whose coefficients take 300 MB.
void BM_FlatPhoto(benchmark::State& state)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + "/flat-50-MP-4-scans.jpg";
    if (!QFileInfo::exists(path)) {
        const std::vector<jpeg_scan_info> scans = {{3, {0, 1, 2, 0}, 0, 0, 0, 0},
                                                   {1, {0, 0, 0, 0}, 1, 63, 0, 0},
                                                   {1, {1, 0, 0, 0}, 1, 63, 0, 0},
                                                   {1, {2, 0, 0, 0}, 1, 63, 0, 0}};
        TestEnv::WriteBytes(path, PhotoFixtures::UniformLibJpeg(
                                      8660, 5774, qRgb(90, 140, 210),
                                      {PhotoFixtures::JpegColour::Rgb, 1, 1, false, 0, false, scans, true}));
    }
    PhotoCost::LoadCost plain, kept, whole;
    for (auto _ : state) {
        plain = PhotoCost::InAChild([&] {
            PhotoCost::PlainLibjpegDecode(TestEnv::ReadBytes(path));
            return true;
        });
        kept = PhotoCost::InAChild([&] { return Kept(path); });
        whole = PhotoCost::InAChild([&] { return !Photo::ReadWholePicture(path).isNull(); });
    }
    Report(state, path, plain, kept, whole);
    state.SetLabel("flat 50 MP 4:4:4 progressive in four scans");
}
BENCHMARK(BM_FlatPhoto)->Iterations(1)->Unit(benchmark::kMillisecond);

// Files announcing more than their data holds: each is refused, at once or as soon as its data is
// found wanting. No plain decode beside them: libjpeg would take what they announce.
struct Bomb {
    const char* label;
    std::function<QByteArray()> make;
    qint64 size = 0; // when given, the file is `make`'s bytes followed by zeros up to this size
};

const std::vector<Bomb>& Bombs()
{
    using namespace PhotoFixtures;
    static const std::vector<Bomb> bombs = {
        {"progressive 4:4:4 announcing 250 MP in 500 KB",
         [] {
             return MoreData(
                 Announcing(LibJpeg(Uniform(16, 16, QColor(128, 128, 128)), {JpegColour::Rgb, 1, 1, true}),
                            19008, 13152),
                 500'000);
         }},
        {"progressive 4:4:4 announcing 100 MP, 1.2 MB of zeros after its scans",
         [] {
             return MoreData(
                 Announcing(LibJpeg(Uniform(16, 16, QColor(128, 128, 128)), {JpegColour::Rgb, 1, 1, true}),
                            12240, 8160),
                 1'200'000);
         }},
        {"progressive 4:4:4 announcing 250 MP, its first scan alone, 3 MB of zeros",
         [] {
             const QByteArray jpeg =
                 LibJpeg(Uniform(16, 16, QColor(128, 128, 128)), {JpegColour::Rgb, 1, 1, true});
             return MoreData(Announcing(FirstScanOnly(jpeg), 19008, 13152), 3'000'000);
         }},
        {"progressive 4:4:4 announcing 250 MP, 3 MB after its scans that its first scan does not read",
         [] {
             return MoreData(
                 Announcing(LibJpeg(Uniform(16, 16, QColor(128, 128, 128)), {JpegColour::Rgb, 1, 1, true}),
                            19008, 13152),
                 3'000'000, '\x55');
         }},
        {"one scan announcing 240 MP, 1.9 GB of zeros",
         [] {
             const QByteArray jpeg =
                 Announcing(Jpeg(Uniform(16, 16, QColor(128, 128, 128)), false), 19008, 12672);
             const qsizetype scan = jpeg.indexOf("\xFF\xDA");
             return jpeg.left(scan + 2 + (quint8(jpeg[scan + 2]) << 8 | quint8(jpeg[scan + 3])));
         },
         1'900'000'000},
        {"one scan announcing 250 MP, a bit for each block",
         [] {
             return MoreData(Announcing(Jpeg(Uniform(16, 16, QColor(128, 128, 128)), false), 19008, 13152),
                             19008 / 8 * (13152 / 8) * 3 / 2 / 8);
         }},
        {"arithmetic-coded progressive announcing 100 MP in a few hundred bytes",
         [] {
             return Announcing(
                 LibJpeg(Uniform(16, 16, QColor(128, 128, 128)), {JpegColour::Rgb, 2, 2, true, 0, true}),
                 12240, 8160);
         }},
    };
    return bombs;
}

void BM_Bomb(benchmark::State& state)
{
    const Bomb& bomb = Bombs()[std::size_t(state.range(0))];
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/bomb%1.jpg").arg(state.range(0));
    if (!QFileInfo::exists(path)) {
        TestEnv::WriteBytes(path, bomb.make());
        if (bomb.size > 0)
            QFile::resize(path, bomb.size); // a sparse file: the zeros take no room on the disk
    }
    PhotoCost::LoadCost kept, whole;
    for (auto _ : state) {
        kept = PhotoCost::InAChild([&] { return Kept(path); });
        whole = PhotoCost::InAChild([&] { return !Photo::ReadWholePicture(path).isNull(); });
    }
    Report(state, path, {}, kept, whole);
    state.SetLabel(bomb.label);
}
BENCHMARK(BM_Bomb)->DenseRange(0, 6)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
