#pragma once

// A run-time error as the tools raise it: a number and a description, caught by the procedure's
// handler, which reports it with its location text and then simply ends.

#include <QString>
#include <exception>

struct RunError : std::exception {
    int number = 0;
    QString description;
    RunError(int n, QString d) : number(n), description(std::move(d)) {}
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

[[noreturn]] void RaiseError(int number, const QString& description = QString());
