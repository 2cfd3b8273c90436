#pragma once

// What a window shows at one moment, so that the window can be put back as it stood.
//
// A number typed key by key passes numbers on the way ("1" before "1000"), and a box's rules rewrite
// other boxes for each of them: the typing puts the window back, quietly, as it stood when the keeper
// began typing in the box, before each further key's rules run (shell/keyboard/TypingSettle), so that
// the window ends as the whole number put in at once leaves it.
//
// Held: the texts of the boxes, captions and text areas, the options and check boxes, the drop-downs'
// lists and choices, the lists' rows and current row, the scroll bars a window keeps, each control's
// colours and whether it is enabled and shown, and what the window or a control keeps outside Qt's own
// controls (a value a window holds between keys, a picture): the property named by kKeptProperty
// (a QVariant, read and written back as it is; writing it raises nothing and runs no rule). The parts
// Qt builds inside a control (a list's scroll bars, a drop-down's own box) follow their control.

#include <QPointer>
#include <QVariant>
#include <vector>

class QWidget;

class WindowState {
public:
    static constexpr const char* kKeptProperty = "typingKept";

    static WindowState Take(QWidget* window);

    // Puts back quietly (no change signal) what the controls held, but the text of the box `except`
    // (the one being typed in) and the showing of that box and what holds it.
    void Restore(const QWidget* except) const;
    // Puts back, as Restore does, only what `after` changed from this state and still holds as `after`
    // says: what later changes made stays. Colours stay: a key may have marked a box as edited.
    void RestoreChanged(const WindowState& after, const QWidget* except) const;

    bool Empty() const { return entries_.empty(); }

private:
    enum class Aspect { Text, Caption, Checked, Choice, Rows, Slider, Page, Enabled, Hidden, Colours, Kept };
    struct Entry {
        QPointer<QObject> object;
        Aspect aspect;
        QVariant value;
    };
    static QVariant Read(const Entry& e);
    static void Write(const Entry& e);
    static bool Spared(const Entry& e, const QWidget* except);
    QPointer<QWidget> window_;
    std::vector<Entry> entries_;
};
