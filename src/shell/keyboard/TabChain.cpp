#include "shell/keyboard/TabChain.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <optional>

namespace {

// The policy a box had before the rule took it out of the Tab chain.
const char* const kTabPolicy = "pelvarionTabPolicy";

// Read-only, or null when `o` is no text box.
std::optional<bool> ReadOnly(QObject* o)
{
    if (auto* line = qobject_cast<QLineEdit*>(o))
        return line->isReadOnly();
    if (auto* text = qobject_cast<QTextEdit*>(o))
        return text->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(o))
        return plain->isReadOnly();
    return std::nullopt;
}

void Follow(QWidget* box, bool readOnly)
{
    const Qt::FocusPolicy policy = box->focusPolicy();
    if (readOnly) {
        if (!(policy & Qt::TabFocus))
            return;
        box->setProperty(kTabPolicy, int(policy));
        box->setFocusPolicy(Qt::ClickFocus);
        return;
    }
    const QVariant was = box->property(kTabPolicy);
    if (!was.isValid())
        return;
    box->setProperty(kTabPolicy, QVariant());
    // A window that set a policy of its own meanwhile keeps it.
    if (policy == Qt::ClickFocus)
        box->setFocusPolicy(Qt::FocusPolicy(was.toInt()));
}

} // namespace

namespace TabChain {

void OnEvent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (const std::optional<bool> readOnly = ReadOnly(watched))
        Follow(static_cast<QWidget*>(watched), *readOnly);
    // A box of many lines passes Tab on as a box of one line does, instead of taking it as text.
    if (type == QEvent::Polish) {
        if (auto* text = qobject_cast<QTextEdit*>(watched))
            text->setTabChangesFocus(true);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(watched))
            plain->setTabChangesFocus(true);
    }
}

} // namespace TabChain
