/*
 * Takes a snapshot of the registered values as type-erased copies inside a QVariant, which can
 * later be assigned back or compared with the live values. Each snapshot shares its object's list
 * of accessors, and that pointer shows which object it came from.
 */
#include "shell/keyboard/TypingKept.h"

namespace {

// The values as read at one moment, with how they compare.
struct KeptCopies {
    std::vector<std::shared_ptr<const void>> parts;
    std::shared_ptr<const std::vector<TypingKept::Value>> how;

    friend bool operator==(const KeptCopies& a, const KeptCopies& b)
    {
        // The same list means part i has the same type on both sides, so the casts inside same()
        // hold.
        if (a.how != b.how || a.parts.size() != b.parts.size())
            return false;
        for (size_t i = 0; i < a.parts.size(); ++i)
            if (a.parts[i] != b.parts[i] && !(*a.how)[i].same(a.parts[i].get(), b.parts[i].get()))
                return false;
        return true;
    }
};

} // namespace

// Lets QVariant carry the struct and compare two snapshots through its operator==.
Q_DECLARE_METATYPE(KeptCopies)

TypingKept::TypingKept(QObject* window) : QObject(window), values_(std::make_shared<std::vector<Value>>())
{
    setObjectName(QStringLiteral("typingKept"));
}

QVariant TypingKept::Kept() const
{
    KeptCopies copies;
    copies.how = values_;
    copies.parts.reserve(values_->size());
    for (const Value& v : *values_)
        copies.parts.push_back(v.copy());
    return QVariant::fromValue(copies);
}

void TypingKept::PutBack(const QVariant& kept)
{
    if (kept.metaType() != QMetaType::fromType<KeptCopies>())
        return;
    const KeptCopies copies = kept.value<KeptCopies>();
    // A snapshot from another TypingKept is ignored, since its parts could be of other types.
    if (copies.how != values_)
        return;
    for (size_t i = 0; i < copies.parts.size(); ++i)
        (*values_)[i].put(copies.parts[i].get());
}

bool TypingKept::Holds(const QVariant& kept) const
{
    if (kept.metaType() != QMetaType::fromType<KeptCopies>())
        return false;
    // Reads inside the variant, without copying the vector.
    const KeptCopies* copies = static_cast<const KeptCopies*>(kept.constData());
    if (copies->how != values_)
        return false;
    for (size_t i = 0; i < copies->parts.size(); ++i)
        if (!(*values_)[i].holds(copies->parts[i].get()))
            return false;
    return true;
}
