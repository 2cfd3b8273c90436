#pragma once

// What the photo benchmarks measure a load against, and how: a plain libjpeg decode of the whole
// picture, and the cost of one load run in a child process of its own (memory figures are the
// process's: a load in the benchmark's own process would be hidden by any larger one before it).

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace PhotoCost {

// A line of /proc/self/status ("VmRSS", "VmHWM") in kilobytes.
inline long StatusKilobytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct LoadCost {
    double peakGrowthMB = -1;
    double seconds = 0;
    bool opened = false;
};

// A load run in a child process of its own: how far its resident memory rose above what it started
// with (a child's high-water mark starts at its size at the fork, so an earlier, larger load cannot
// hide a later one) and how long it took.
inline LoadCost InAChild(const std::function<bool()>& load)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const long before = StatusKilobytes("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        LoadCost cost;
        cost.opened = load();
        cost.seconds = double(timer.nsecsElapsed()) / 1e9;
        cost.peakGrowthMB = double(StatusKilobytes("VmHWM:") - before) / 1024;
        [[maybe_unused]] const ssize_t written = write(fds[1], &cost, sizeof cost);
        _exit(0);
    }
    close(fds[1]);
    LoadCost cost;
    if (read(fds[0], &cost, sizeof cost) != ssize_t(sizeof cost))
        cost = {};
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return cost;
}

// The reference: libjpeg decoding the whole picture once, at its defaults (accurate transform, smooth
// upsampling), to RGB rows, from the file's bytes in memory, as a plain decoder does. Its default
// error handler ends the process on an error.
inline void PlainLibjpegDecode(const QByteArray& bytes)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    std::vector<JSAMPLE> pixels(std::size_t(info.output_width) * info.output_components * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            pixels.data() + std::size_t(info.output_scanline) * info.output_width * info.output_components;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(pixels.data());
}

} // namespace PhotoCost
