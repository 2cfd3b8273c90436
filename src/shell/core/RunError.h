#pragma once

// A run-time error as the tools raise it: a number, a description and the source line of the
// statement that raised it, caught by the procedure's handler, which reports it with its location
// text and then simply ends.

#include <QString>
#include <exception>

// The source line of a call, taken where the call is written: a parameter `SourceLine where =
// __builtin_LINE()` receives the caller's line. (std::source_location says the same, but not every
// compiler the readers are built with under the fuzzer has it.)
class SourceLine {
public:
    constexpr SourceLine(unsigned l) : line_(l) {} // NOLINT: the default argument converts
    constexpr unsigned line() const { return line_; }

private:
    unsigned line_ = 0;
};

struct RunError : std::exception {
    int number = 0;
    QString description;
    int line = 0;
    RunError(int n, QString d, int l = 0) : number(n), description(std::move(d)), line(l) {}
    const char* what() const noexcept override { return "RunError"; }
};

// The numbers the program relies on.
namespace RunErrors {
constexpr int Overflow = 6;
constexpr int DivisionByZero = 11;
constexpr int FileNotFound = 53;
constexpr int InputPastEnd = 62;
constexpr int PathNotFound = 76;
constexpr int ObjectUnloaded = 364;
constexpr int CancelError = 32755;
} // namespace RunErrors

// `where` is the raising statement, whose line the error report gives.
[[noreturn]] void RaiseError(int number, const QString& description = QString(),
                             SourceLine where = __builtin_LINE());
