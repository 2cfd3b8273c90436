#pragma once

// What every fuzz target shares: typed values taken off the fuzzer's bytes, and a check that stops
// the run (as a crash does, so libFuzzer keeps the input) when an invariant of a reader fails.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

// The fuzzer's input read front to back; past its end every value is 0 or empty.
class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return pos_ >= size_; }
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Any bit pattern: NaN, infinities and subnormals come as often as ordinary numbers.
    double Double()
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | Byte();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // A piece of at most `max` bytes, its length given by the next byte.
    QByteArray Piece(int max = 255)
    {
        const int n = Byte() % (max + 1);
        return Take(n);
    }
    QByteArray Rest() { return Take(int(size_ - pos_)); }

private:
    QByteArray Take(int n)
    {
        const size_t k = pos_ + size_t(n) > size_ ? size_ - pos_ : size_t(n);
        QByteArray out(reinterpret_cast<const char*>(data_ + pos_), qsizetype(k));
        pos_ += k;
        return out;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Stops the run with the broken invariant and the values that show it.
inline void Require(bool ok, const char* what, const QString& detail = QString())
{
    if (ok)
        return;
    // Control characters shown as \xNN, so that a NUL does not cut the text short.
    QString shown;
    for (QChar c : detail)
        shown += c.unicode() < 32 && c != u'\n' ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'))
                                                : QString(c);
    std::fprintf(stderr, "invariant broken: %s\n%s\n", what, shown.toUtf8().constData());
    std::abort();
}

// The same check with its detail made only when the check fails: a reader's whole input turned into
// text at every step of a loop would make the run quadratic in the input's size.
template <class MakeDetail, std::enable_if_t<std::is_invocable_r_v<QString, MakeDetail>, int> = 0>
inline void Require(bool ok, const char* what, MakeDetail&& detail)
{
    if (!ok)
        Require(false, what, QString(std::forward<MakeDetail>(detail)()));
}
