#pragma once

// What a window shows at one moment, so that the window can be put back as it stood.
//
// A number typed key by key passes numbers on the way ("1" before "1000"), and a box's rules rewrite
// other boxes for each of them: the typing puts the window back, quietly, as it stood when the keeper
// began typing in the box, before each further key's rules run (shell/keyboard/TypingSettle), so that
// the window ends as the whole number put in at once leaves it.
//
// Held: the texts of the boxes, captions and text areas, the options and check boxes, the drop-downs'
// lists and choices, the lists' rows, selection and current row, the scroll bars a window keeps, each
// control's colours and font, what it shows on hover (tooltip, status tip, "what's this"), whether it is
// enabled and shown and, outside a layout, its place, and what the window or a control
// keeps outside Qt's own controls (a value a window holds between keys, a picture): the property named
// by kKeptProperty (a QVariant, read and written back as it is; writing it raises nothing and runs no
// rule), on the window, on a control, or on the values a window declared (shell/keyboard/TypingKept).
// The parts Qt builds inside a control (a list's scroll bars, a drop-down's own box) follow their
// control.
//
// A key costs what it changes, not what the window holds: the window is read whole once, when the
// keeper begins typing in a box (a list whose rows did not change since they were last read shares
// that reading: ten years of a journal are not copied again for each box); after that, what a key changed is found by comparing each control
// with what it held, and a list, a drop-down's list or a text area, which tell of each change made to
// them, are compared row by row only when they told of one. A control's colours, font, enabling and
// showing change only with an event to the control (Qt sends one each time): only those of the
// controls that had one since the window was read are compared (Notice). A picture a key's rules drew
// again counts as changed without a look at its pixels (a key's rules redraw a graph that may not
// change, and reading it whole for each key would cost more than the drawing): putting it back shares
// it and costs nothing, and the rules draw it again. A comparison for the typing's settling, which is
// seldom, looks at the pixels: a picture drawn again alike is found the same by comparing its bytes.

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class QEvent;
class QLineEdit;
class QWidget;
struct ListRows;

// The boxes a put-back rewrites ahead of a key, kept from painting until the key ends. A window just
// opened shows values as they were read back ("16") where its rules write them their own way (" 16"):
// each key puts the first back and its rules write the second, and a box that ends the key showing
// what it showed before is not painted again for nothing. One that shows anything else then, or that
// had any event meanwhile, or whose window was painted during the key, is painted as usual.
class QuietBoxes : public QObject {
public:
    QuietBoxes() = default;
    ~QuietBoxes() override { End(); }
    QuietBoxes(const QuietBoxes&) = delete;
    QuietBoxes& operator=(const QuietBoxes&) = delete;

    void Add(QLineEdit* box);
    // The key ended: the boxes paint again, those whose showing changed at once.
    void End();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shown {
        QString text;
        QString placeholder;
        int cursor = 0;
        int selectionStart = -1;
        int selectionLength = 0;
        int alignment = 0;
        int echo = 0;
        bool frame = true;
        QMargins margins;
        bool operator==(const Shown&) const = default;
    };
    static Shown ShownBy(const QLineEdit* box);
    struct Box {
        QPointer<QLineEdit> box;
        Shown shown;
        bool stirred = false;
    };
    std::vector<Box> boxes_;
    std::vector<QPointer<QWidget>> windows_;
    bool windowPainted_ = false;
};

class WindowState {
public:
    static constexpr const char* kKeptProperty = "typingKept";

    static WindowState Take(QWidget* window);

    // What differs now from this state: the present values of the controls that changed since it was
    // taken (a picture drawn again among them, alike or not), but the text of the box `except` (the one being typed in) and the showing of that box and
    // what holds it.
    WindowState Changes(const QWidget* except) const;
    // Puts back quietly (no change signal) what `changes` (taken from this state) names, as this
    // state holds it; the boxes whose text it writes join `quiet`, when given.
    void Restore(const WindowState& changes, QuietBoxes* quiet = nullptr) const;
    // Puts back quietly what this state (a Changes) holds.
    void Apply() const;
    // Puts back, as Restore does, only what `after` (Changes taken from this state) names and still
    // holds as `after` says: what later changes made stays. Colours and fonts stay: a key may have
    // marked a box as edited.
    void RestoreChanged(const WindowState& after, const QWidget* except) const;

    bool Empty() const { return !entries_ || entries_->empty(); }

    // Keyboard's one filter hands every event of the program here, before any other rule: a change of
    // a control's colours, font, enabling or showing is noted for the states taken of its window.
    static void Notice(QObject* watched, const QEvent* event);

    enum class Aspect {
        Text, Caption, Checked, Choice, Rows, Slider, Page, Enabled, Hidden, Geometry, Colours, Font, Kept,
        Hints
    };
    struct Entry {
        QPointer<QObject> object;
        Aspect aspect;
        QVariant value;
        // A list's rows, selection and current row.
        std::shared_ptr<const ListRows> rows;
        // A list, a drop-down or a text area: its count of changes when it was read. A state taken
        // whole keeps it in step with the control each time the control is found to hold the value.
        mutable quint64 changes = 0;
        // A list: its count of changes to its selection and current row, kept as `changes` is.
        mutable quint64 marks = 0;
        // A Changes' entry: its place in the state it was taken from.
        size_t at = 0;
    };

private:
    // `was`: what the control held before, whose rows the new reading shares if they did not change.
    static Entry Read(QObject* o, Aspect aspect, const Entry* was = nullptr);
    // `picturesByIdentity`: a picture drawn again counts as changed, its pixels unread.
    static bool Holds(const Entry& e, bool picturesByIdentity = false);
    static void Write(const Entry& e);
    static bool Spared(const Entry& e, const QWidget* except);
    static void WriteAll(QWidget* window, const std::vector<const Entry*>& writes);
    // Which entries a comparison reads: the values every time, the looks of a control once it had an
    // event telling of a change to them. Shared by the copies of a state taken whole.
    struct Looks;
    static std::vector<Looks*>& LiveLooks();
    QPointer<QWidget> window_;
    std::shared_ptr<std::vector<Entry>> entries_;
    std::shared_ptr<Looks> looks_;
};
