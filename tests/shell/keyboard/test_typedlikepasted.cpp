// A number typed key by key leaves the window as the whole number put in at once does. Each row opens
// a tool in a fresh data folder twice: in one window the keeper types the keys one by one (the numbers
// on the way, "1" before "1000", run the box's rules too), in the other the keeper pastes the final
// text in one key; once the typing settles, every control of the two windows (boxes and captions with
// their type, lists, options, drop-downs, pictures, what each shows on hover) and every message shown
// on the way must be the same, and so must what the window then hands on to another one.

#include "app/RegisterAllTools.h"
#include "chemistry/CaMgKH.h"
#include "chemistry/Salinite.h"
#include "chemistry/Supplementation.h"
#include "construction/Pompes.h"
#include "construction/Surverse.h"
#include "lighting/distribution/Angles.h"
#include "lighting/distribution/DimBac.h"
#include "lighting/led/RODavovor.h"
#include "records/lab/ICP.h"
#include "records/logbook/LogBook.h"
#include "shell/drawing/PictureBox.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <climits>
#include <functional>
#include <map>
#include <tuple>

namespace {

using Pick = std::function<QLineEdit*(ToolForm*)>;

#define BOX(Form, member)                                                                                    \
    {                                                                                                        \
        QStringLiteral(#Form "." #member), [](ToolForm* w) -> QLineEdit* {                                   \
            auto* form = qobject_cast<Form*>(w);                                                             \
            return form ? form->member : nullptr;                                                            \
        }                                                                                                    \
    }

// The boxes the rows name, as "<form>.<member>".
const std::map<QString, Pick>& Boxes()
{
    static const std::map<QString, Pick> boxes = {
        BOX(Salinite, Fdensity[0]), BOX(CaMgKH, Rho), BOX(Pompes, KD[1]), BOX(Surverse, Holes), BOX(Angles, KL[1]),
        BOX(Pompes, KV),       BOX(Pompes, KTO),       BOX(Supplementation, RhoOld), BOX(LogBook, Rho),
        BOX(ICP, Dose[Lab::KH]), BOX(Angles, KN[1]), BOX(DimBac, Eau),          BOX(RODavovor, KL[1]),
        BOX(Supplementation, Ca[1]),
    };
    return boxes;
}

QLineEdit* BoxOf(ToolForm* w, const QString& name)
{
    const auto it = Boxes().find(w->FormName() + u'.' + name);
    return it == Boxes().end() ? nullptr : it->second(w);
}

// What a keeper calls a box: the caption to its left.
QString CaptionOf(const QWidget* box)
{
    if (!box->parentWidget())
        return {};
    const QRect g = box->geometry();
    QString name;
    int best = INT_MAX;
    for (QLabel* label : box->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect l = label->geometry();
        if (label->text().isEmpty() || l.right() > g.left() + 4 || l.bottom() < g.top() - 4 ||
            l.top() > g.bottom() + 4)
            continue;
        if (g.left() - l.right() < best) {
            best = g.left() - l.right();
            name = label->text().simplified();
        }
    }
    return name;
}

// Every control of the window as the keeper reads it, one line each, in the window's own order.
QStringList Seen(ToolForm* w)
{
    QStringList seen;
    int n = 0;
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (c->window() != w)
            continue;
        const QString where = QStringLiteral("%1 #%2 «%3»: ")
                                  .arg(QString::fromLatin1(c->metaObject()->className()))
                                  .arg(n++)
                                  .arg(CaptionOf(c));
        // A value the rules mark in bold reads differently.
        const QString bold = c->font().bold() ? QStringLiteral(" [gras]") : QString();
        // So does what it shows on hover.
        if (!c->toolTip().isEmpty() || !c->statusTip().isEmpty() || !c->whatsThis().isEmpty())
            seen << where + QStringLiteral("bulle «%1» état «%2» aide «%3»")
                                .arg(c->toolTip(), c->statusTip(), c->whatsThis());
        if (auto* box = qobject_cast<QLineEdit*>(c)) {
            if (!qobject_cast<QComboBox*>(box->parentWidget()))
                seen << where + box->text() + bold;
        } else if (auto* label = qobject_cast<QLabel*>(c)) {
            seen << where + label->text() + bold;
        } else if (auto* picture = qobject_cast<PictureBox*>(c)) {
            // What it shows, pixel for pixel, at its scale.
            const QImage& image = picture->Image;
            const QByteArray bits(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
            seen << where + QStringLiteral("%1x%2 %3 %4/%5")
                                .arg(image.width())
                                .arg(image.height())
                                .arg(qHash(bits), 0, 16)
                                .arg(picture->ScaleWidth)
                                .arg(picture->ScaleHeight);
        } else if (auto* button = qobject_cast<QAbstractButton*>(c); button && button->isCheckable()) {
            seen << where + button->text() + (button->isChecked() ? " [x]" : " [ ]");
        } else if (auto* list = qobject_cast<QComboBox*>(c)) {
            seen << where + list->currentText();
        } else if (auto* rows = qobject_cast<QListWidget*>(c)) {
            QStringList texts;
            for (int i = 0; i < rows->count(); ++i)
                texts << rows->item(i)->text();
            seen << where + texts.join(QStringLiteral(" | "));
        }
    }
    return seen;
}

// What the keeper sees of a message: shown (OK-only), or asked and left without a choice.
QVariant Unanswered(DialogCall& call)
{
    if (call.kind == DialogKind::MessageBoxEx)
        return 0;
    if (call.kind != DialogKind::MessageBox)
        return QVariant();
    switch (call.style & 7) {
    case vbYesNo: return vbNo;
    case vbOKOnly: return vbOK;
    default: return vbCancel;
    }
}

// The text the keys leave in a box that shows `shown`: "=" retypes what it shows, a text starting with
// ">" goes to its end and types the rest there, any other replaces it ("<" a backspace).
QString Final(const QString& shown, const QString& keys)
{
    if (keys == u'=')
        return shown;
    const bool atEnd = keys.startsWith(u'>');
    QString text = atEnd ? shown : QString();
    for (const QChar c : keys.mid(atEnd ? 1 : 0)) {
        if (c == u'<')
            text.chop(1);
        else
            text += c;
    }
    return text;
}

// What a window hands on to another one, by its button: the window it opens, for reading.
using HandOff = std::function<ToolForm*(ToolForm*)>;
const std::map<QString, HandOff>& HandOffs()
{
    static const std::map<QString, HandOff> handOffs = {
        {QStringLiteral("ICP"),
         [](ToolForm* w) {
             qobject_cast<ICP*>(w)->ViewCaMgKH_Click();
             return ToolWindowByName(QStringLiteral("CaMgKH"));
         }},
        {QStringLiteral("Supplementation"),
         [](ToolForm* w) {
             qobject_cast<Supplementation*>(w)->ViewCaMgKH_Click(0);
             return ToolWindowByName(QStringLiteral("CaMgKH"));
         }},
        {QStringLiteral("LogBook"),
         [](ToolForm* w) {
             qobject_cast<LogBook*>(w)->ViewCaMgKH_Click();
             return ToolWindowByName(QStringLiteral("CaMgKH"));
         }},
        {QStringLiteral("DimBac"),
         [](ToolForm* w) {
             qobject_cast<DimBac*>(w)->Dessiner_Click();
             return ToolWindowByName(QStringLiteral("Angles"));
         }},
    };
    return handOffs;
}

struct Outcome {
    QStringList keyed; // once the keys are in, before the keeper pauses
    QStringList seen;
    QStringList handedOn; // the window the tool's hand-off then opens
    QStringList messages;
    QString typedBox;
};

} // namespace

class TestTypedLikePasted : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllTools(); }
    void init() { TestEnv::Fresh(); }
    void cleanup()
    {
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
        Dialogs::Clear();
    }

    void aNumberTypedKeyByKeyLeavesTheWindowAsPasted_data();
    void aNumberTypedKeyByKeyLeavesTheWindowAsPasted();

private:
    Outcome Run(const QString& form, const QString& boxName, const QString& setup, const QString& keys,
                bool typed);
};

void TestTypedLikePasted::aNumberTypedKeyByKeyLeavesTheWindowAsPasted_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("setup"); // "<box>=<text>;…", typed first and settled
    QTest::addColumn<QString>("keys");

    // The tank's volume at a turnover of 3.5: "1" rounds to a flow of 4 l/h, whose rule took the
    // turnover back as 4.0; the volume shown, retyped, moved it too.
    QTest::newRow("pumps volume 1000") << "Pompes" << "KV" << "KTO=3.5" << "1000";
    QTest::newRow("pumps volume 350") << "Pompes" << "KV" << "KTO=3.5" << "350";
    QTest::newRow("pumps volume 12") << "Pompes" << "KV" << "KTO=3.5" << "12";
    QTest::newRow("pumps volume retyped") << "Pompes" << "KV" << "" << "=";
    // A refused number: its first digits are a number too, whose results stayed.
    QTest::newRow("pumps pipe 250") << "Pompes" << "KD[1]" << "" << "250";
    QTest::newRow("overflow holes 35") << "Surverse" << "Holes" << "" << "35";
    QTest::newRow("overflow holes 60") << "Surverse" << "Holes" << "" << "60";
    QTest::newRow("distribution length 2000") << "Angles" << "KL[1]" << "" << "2000";
    // The number of sources: "1" on the way set the spacing to 0.
    QTest::newRow("distribution sources 12") << "Angles" << "KN[1]" << "" << "12";
    QTest::newRow("distribution sources 150") << "Angles" << "KN[1]" << "" << "150";
    QTest::newRow("distribution sources 1000") << "Angles" << "KN[1]" << "" << "1000";
    QTest::newRow("distribution sources retyped") << "Angles" << "KN[1]" << "" << "=";
    // A density typed without its point: "1" is a water of salinity 0, which stayed.
    QTest::newRow("seawater density 1025") << "Salinite" << "Fdensity[0]" << "" << "1025";
    QTest::newRow("CaMgKH density 1025") << "CaMgKH" << "Rho" << "" << "1025";
    QTest::newRow("seawater density 12") << "Salinite" << "Fdensity[0]" << "" << "12";
    QTest::newRow("dosing density 1025") << "Supplementation" << "RhoOld" << "" << "1025";
    QTest::newRow("logbook density 1025") << "LogBook" << "Rho" << "" << "1025";
    // A refused KH: its first digits rescaled every norm, marked deltas in bold, drew the chart and set
    // the salinity the window kept for them and for "Ca Mg KH".
    QTest::newRow("lab KH 400") << "ICP" << "Dose[Lab::KH]" << "" << "400";
    QTest::newRow("lab KH 1000") << "ICP" << "Dose[Lab::KH]" << "" << "1000";
    QTest::newRow("lab KH 2000") << "ICP" << "Dose[Lab::KH]" << "" << "2000";
    // The number of sources backspaced from 10 to 5: "1" on the way set the spacing to 0.
    QTest::newRow("distribution sources backspaced to 5") << "Angles" << "KN[1]" << "KN[1]=10" << "><<5";
    // A water height whose "6" on the way showed results of its own.
    QTest::newRow("tank size water height 60") << "DimBac" << "Eau" << "" << "60";
    // A ramp's length: one LED more typed than put in at once.
    QTest::newRow("LED ramp length 151") << "RODavovor" << "KL[1]" << "" << "151";
    // The desired calcium typed to 4139 and backspaced to 413: the 4139 on the way raised the desired
    // magnesium, whose shortfall it left as the hint of that box ("Manque 11610 ppm").
    QTest::newRow("dosing desired Ca backspaced to 413") << "Supplementation" << "Ca[1]" << "" << "4139<";
}

Outcome TestTypedLikePasted::Run(const QString& form, const QString& boxName, const QString& setup,
                                 const QString& keys, bool typed)
{
    Outcome out;
    TestEnv::Fresh();
    TestEnv::InstallProgramFiles();
    Dialogs::Clear();
    Dialogs::HandleAll(Unanswered);
    QPointer<ToolForm> w = ToolWindowByName(form);
    if (!w)
        return out;
    w->LoadForm();
    w->activateWindow();
    (void)QTest::qWaitForWindowActive(w, TestEnv::kAnswerBound);
    for (const QString& step : setup.split(u';', Qt::SkipEmptyParts)) {
        const int eq = step.indexOf(u'=');
        QLineEdit* b = BoxOf(w, step.left(eq));
        if (!b)
            return out;
        Ui::Type(b, step.mid(eq + 1));
    }
    QLineEdit* box = BoxOf(w, boxName);
    if (!box || !w)
        return out;
    const int shownBefore = int(Dialogs::ShownList().size());
    const QString final = Final(box->text(), keys);
    if (typed) {
        // At a person's pace: what the window does between two keys runs between them.
        box->setFocus();
        QString strokes = keys.mid(1);
        if (keys.startsWith(u'>')) {
            box->end(false);
        } else {
            box->selectAll();
            strokes = keys == u'=' ? final : keys;
        }
        for (const QChar c : strokes) {
            if (c == u'<')
                QTest::keyClick(box, Qt::Key_Backspace);
            else
                QTest::keyClicks(box, QString(c));
            QCoreApplication::processEvents();
        }
        out.keyed = Seen(w);
        Ui::Pause();
    } else {
        // The whole number in one key, as the keeper pastes it over what the box shows.
        box->setFocus();
        box->selectAll();
        if (final.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Delete);
        } else {
            QGuiApplication::clipboard()->setText(final);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        }
        QCoreApplication::processEvents();
        out.keyed = Seen(w);
        Ui::Pause();
    }
    if (!w)
        return out;
    out.seen = Seen(w);
    out.typedBox = box->text();
    if (const auto handOff = HandOffs().find(form); handOff != HandOffs().end()) {
        ToolForm* other = handOff->second(w);
        QCoreApplication::processEvents();
        if (other && other->IsLoaded())
            out.handedOn = Seen(other);
    }
    const auto& shown = Dialogs::ShownList();
    for (size_t i = size_t(shownBefore); i < shown.size(); ++i)
        out.messages << shown[i].text;
    return out;
}

void TestTypedLikePasted::aNumberTypedKeyByKeyLeavesTheWindowAsPasted()
{
    QFETCH(QString, form);
    QFETCH(QString, box);
    QFETCH(QString, setup);
    QFETCH(QString, keys);

    const Outcome pasted = Run(form, box, setup, keys, false);
    QVERIFY2(!pasted.seen.isEmpty(), "the window or its box was not found");
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
    const Outcome typed = Run(form, box, setup, keys, true);
    QVERIFY2(!typed.seen.isEmpty(), "the window or its box was not found");

    QCOMPARE(typed.typedBox, pasted.typedBox);
    // The results follow the number in the box at every key, before the keeper pauses, and once the
    // typing settled the window and its messages are those of the whole number.
    for (const auto& [when, a, b] : {std::tuple{"before the pause", &typed.keyed, &pasted.keyed},
                                     std::tuple{"settled", &typed.seen, &pasted.seen},
                                     std::tuple{"handed on", &typed.handedOn, &pasted.handedOn}}) {
        QCOMPARE(a->size(), b->size());
        QStringList differ;
        for (int i = 0; i < a->size(); ++i)
            if ((*a)[i] != (*b)[i])
                differ << QStringLiteral("typed  ") + (*a)[i] << QStringLiteral("pasted ") + (*b)[i];
        QVERIFY2(differ.isEmpty(), qPrintable(QString::fromLatin1(when) + u'\n' + differ.join(u'\n')));
    }
    QCOMPARE(typed.messages, pasted.messages);
}

PELVARION_TEST_MAIN(TestTypedLikePasted)
#include "test_typedlikepasted.moc"
