#pragma once

// Values a window keeps beside its controls between keys and uses later (the salinity its norms were
// scaled for, what a hand-off to another window sends, what a refusal goes back to), declared once
// where the window is made:
//
//     TypingKept::Keep(this, ComputedSalinity, NormScale);
//
// A number typed key by key passes numbers on the way ("1" before "1000"), and a box's rules may
// rewrite such a value for each of them: the typing puts declared values back with the controls
// (shell/keyboard/WindowState), so that the number on the way leaves none of its own. Each value is
// copied when the typing reads the window and assigned back when it puts the window back; assigning
// runs no rule. A value's type is copyable and compares with ==.

#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TypingKept : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant typingKept READ Kept WRITE PutBack)
public:
    template <typename... T> static void Keep(QObject* window, T&... values)
    {
        auto* kept = new TypingKept(window);
        (kept->Add(values), ...);
    }

    QVariant Kept() const;
    void PutBack(const QVariant& kept);
    // The values still hold what `kept` (read from them earlier) holds: compared where they stand.
    bool Holds(const QVariant& kept) const;

    struct Value {
        std::function<std::shared_ptr<const void>()> copy;
        std::function<void(const void*)> put;
        std::function<bool(const void*)> holds;
        std::function<bool(const void*, const void*)> same;
    };

private:
    explicit TypingKept(QObject* window);

    template <typename T> void Add(T& value)
    {
        T* at = &value;
        values_->push_back(Value{
            [at] { return std::shared_ptr<const void>(std::make_shared<T>(*at)); },
            [at](const void* v) { *at = *static_cast<const T*>(v); },
            [at](const void* v) { return bool(*at == *static_cast<const T*>(v)); },
            [](const void* a, const void* b) {
                return bool(*static_cast<const T*>(a) == *static_cast<const T*>(b));
            }});
    }

    std::shared_ptr<std::vector<Value>> values_;
};
