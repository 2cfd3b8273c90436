// Every window a keeper can open, on a laptop's screen (1366 x 728 once its task bar is taken): every
// tool the launcher registers, on every page of its tabs, and every window of its own it opens from
// its menus and buttons. A window fails when it is larger than the screen's work area, when a
// caption, check box, radio button, button or drop-down shows its text cut (the text wider than the
// control, or a wrapped caption taller than it), when the texts of two sibling controls overlap, or
// when a control stands outside the frame that holds it (there it is cut or cannot be reached).
//
// The screen is the offscreen platform's, set by the test's environment
// (QT_QPA_PLATFORM=offscreen:configfile=tests/support/laptop-screen.json); the fonts are the ones the
// machine has (Liberation, metric-compatible with the fonts the layouts were drawn for).

#include "app/RegisterAllTools.h"
#include "lighting/catalogue/LumAdjust.h"
#include "lighting/distribution/AnglePower.h"
#include "shell/dialogs/DateTime.h"
#include "shell/launcher/UserIdentifier.h"
#include "shell/tool/ReportDialogs.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTextDocument>
#include <set>

namespace {

QString Said(const QString& text)
{
    QString s = text.simplified();
    if (s.size() > 40)
        s = s.left(37) + QStringLiteral("...");
    return QStringLiteral("\"") + s + QStringLiteral("\"");
}

QString ButtonText(const QAbstractButton* b)
{
    QString t = b->text();
    t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return t;
}

// The text a label shows, as plain text (a rich-text caption is measured by its document).
bool ShowsText(const QLabel* l)
{
    return !l->text().isEmpty() && l->pixmap().isNull() && !l->movie();
}

// The size the label's text takes, unwrapped, or wrapped at the label's width.
QSize TextSize(const QLabel* l)
{
    const QRect cr = l->contentsRect().marginsRemoved(QMargins(l->margin(), l->margin(), l->margin(), l->margin()));
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        doc.setHtml(l->text());
        if (l->wordWrap())
            doc.setTextWidth(cr.width());
        return QSize(int(std::ceil(doc.idealWidth())), int(std::ceil(doc.size().height())));
    }
    const QFontMetrics fm(l->font());
    int flags = Qt::TextExpandTabs;
    if (l->wordWrap())
        return fm.boundingRect(QRect(0, 0, cr.width(), 100000), flags | Qt::TextWordWrap, l->text()).size();
    return fm.boundingRect(QRect(0, 0, 100000, 100000), flags, l->text()).size();
}

// Where a control's text is painted, in its parent's coordinates: a label's text where its alignment
// puts it, a check box's or radio button's box and caption from its left, any other control whole.
QRect Footprint(QWidget* w)
{
    const QRect g = w->geometry();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        const QRect cr = l->contentsRect();
        const QSize text = TextSize(l).boundedTo(QSize(l->wordWrap() ? cr.width() : 100000, 100000));
        const QRect at = QStyle::alignedRect(l->layoutDirection(), QStyle::visualAlignment(l->layoutDirection(), l->alignment()),
                                             text, cr);
        return at.translated(g.topLeft()) & g;
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        if (ButtonText(static_cast<QAbstractButton*>(w)).isEmpty())
            return QRect(g.topLeft(), QSize(std::min(g.width(), 16), g.height()));
        return QRect(g.topLeft(), QSize(std::min(g.width(), w->sizeHint().width()), g.height()));
    }
    return g;
}

bool IsControl(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        return ShowsText(l);
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QGroupBox*>(w) ||
           qobject_cast<QAbstractScrollArea*>(w);
}

// Controls that live inside another control (a combo's line edit, a scroll area's bars, a spin box's
// editor) belong to it, not to the window's layout.
bool PartOfAnother(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QTabBar*>(p))
            return true;
    if (auto* p = w->parentWidget())
        if (qobject_cast<QAbstractScrollArea*>(p) || (p->parentWidget() && qobject_cast<QAbstractScrollArea*>(p->parentWidget()) &&
                                                       p->objectName().startsWith(QStringLiteral("qt_scrollarea"))))
            return true;
    return false;
}

QString Name(QWidget* w, QWidget* window)
{
    QString text;
    if (auto* l = qobject_cast<QLabel*>(w))
        text = l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        text = ButtonText(b);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        text = c->currentText();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        text = g->title();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        text = e->text();
    const QPoint at = w->mapTo(window, QPoint(0, 0));
    QString kind = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QStringLiteral("qt_")))
        kind += u' ' + w->objectName();
    return QStringLiteral("%1 %2 at (%3,%4) %5x%6")
        .arg(kind, Said(text))
        .arg(at.x())
        .arg(at.y())
        .arg(w->width())
        .arg(w->height());
}

// How much wider (or, for a wrapped caption, taller) the control must be to show its text whole;
// 0 when it shows it whole.
QString Cut(QWidget* w)
{
    auto need = [](int needed, int has, const char* what) {
        return needed > has ? QStringLiteral("needs %1 px %2, has %3").arg(needed).arg(QLatin1String(what)).arg(has)
                            : QString();
    };
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (!ShowsText(l))
            return {};
        const QRect cr = l->contentsRect();
        const int room = cr.width() - 2 * l->margin() - std::max(0, l->indent());
        const QSize text = TextSize(l);
        if (!l->wordWrap())
            return need(text.width(), room, "wide");
        // A wrapped caption is cut when a word cannot fit its width or its lines outgrow its height.
        const QFontMetrics fm(l->font());
        for (const QString& word : l->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (fm.horizontalAdvance(word) > room)
                return need(fm.horizontalAdvance(word), room, "wide for a word");
        // The last line's descent may lose a pixel without a letter losing its shape.
        return need(text.height() - 1, cr.height() - 2 * l->margin(), "high");
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        if (ButtonText(static_cast<QAbstractButton*>(w)).isEmpty())
            return {};
        return need(w->sizeHint().width(), w->width(), "wide");
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        const QString t = ButtonText(b);
        if (t.isEmpty())
            return {};
        const QFontMetrics fm(b->font());
        int widest = 0;
        for (const QString& line : t.split(u'\n'))
            widest = std::max(widest, fm.horizontalAdvance(line));
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        return need(widest + icon + 6, b->width(), "wide");
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable())
            return {};
        const QFontMetrics fm(c->font());
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = false;
        QString widestItem;
        int widest = 0;
        for (int i = 0; i < c->count(); ++i)
            if (fm.horizontalAdvance(c->itemText(i)) > widest) {
                widest = fm.horizontalAdvance(c->itemText(i));
                widestItem = c->itemText(i);
            }
        if (widestItem.isEmpty())
            return {};
        const int room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width();
        const QString cut = need(widest, room, "wide");
        return cut.isEmpty() ? cut : cut + QStringLiteral(" for ") + Said(widestItem);
    }
    return {};
}

// Every fault of the window as it stands, one line each.
QStringList Misfits(QWidget* window)
{
    QStringList faults;
    if (QScreen* screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        const QRect frame = window->frameGeometry();
        if (frame.width() > area.width() || frame.height() > area.height())
            faults << QStringLiteral("the window (%1x%2) is larger than the screen's work area (%3x%4)")
                          .arg(frame.width())
                          .arg(frame.height())
                          .arg(area.width())
                          .arg(area.height());
    }
    std::set<QWidget*> parents;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window) || !IsControl(w) || PartOfAnother(w))
            continue;
        const QString cut = Cut(w);
        if (!cut.isEmpty())
            faults << Name(w, window) + QStringLiteral(": text cut, ") + cut;
        QWidget* parent = w->parentWidget();
        parents.insert(parent);
        // Inside a scrolled page a control may stand beyond the part shown: it is reached by
        // scrolling. Elsewhere the frame clips it.
        if (!parent->rect().contains(Footprint(w)))
            faults << Name(w, window) + QStringLiteral(": outside its frame ") + Name(parent, window);
    }
    // A window the screen cannot hold whole scrolls: every control must come into view.
    if (auto* scroller = window->findChild<QScrollArea*>(QStringLiteral("FitToScreen"))) {
        QWidget* view = scroller->viewport();
        for (QWidget* w : scroller->widget()->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(window) || !IsControl(w) || PartOfAnother(w))
                continue;
            scroller->ensureWidgetVisible(w, 0, 0);
            const QRect shown(w->mapTo(view, QPoint(0, 0)), w->size());
            if (w->width() <= view->width() && w->height() <= view->height() && !view->rect().contains(shown))
                faults << Name(w, window) + QStringLiteral(": cannot be scrolled into view");
        }
        scroller->ensureVisible(0, 0, 0, 0);
    }
    for (QWidget* parent : parents) {
        QList<QWidget*> controls;
        for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isWindow() && w->isVisibleTo(window) && IsControl(w) && !PartOfAnother(w))
                controls << w;
        for (int i = 0; i < controls.size(); ++i)
            for (int j = i + 1; j < controls.size(); ++j) {
                const QRect both = Footprint(controls[i]) & Footprint(controls[j]);
                if (both.isEmpty())
                    continue;
                // A control drawn over a group box that is not its parent looks held by it when it
                // stands wholly inside the box, clear of its title and border.
                auto inside = [](QWidget* frame, QWidget* other) {
                    auto* box = qobject_cast<QGroupBox*>(frame);
                    if (!box || qobject_cast<QGroupBox*>(other))
                        return false;
                    const QRect held = box->geometry().adjusted(1, QFontMetrics(box->font()).height(), -1, -1);
                    return held.contains(Footprint(other));
                };
                if (inside(controls[i], controls[j]) || inside(controls[j], controls[i]))
                    continue;
                faults << Name(controls[i], window) + QStringLiteral(" overlaps ") + Name(controls[j], window);
            }
    }
    return faults;
}

} // namespace

class TestWindowFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyWindowFitsALaptop_data();
    void everyWindowFitsALaptop();
    // The program's own windows that a tool opens only in a state the clicks above do not reach.
    void ownWindowsFit_data();
    void ownWindowsFit();

private:
    // Checks one window on every page of its tabs, adding its faults under `title`.
    void Check(QWidget* window, const QString& title);
    QStringList faults_;
    std::set<QString> checkedWindows_;
};

void TestWindowFit::initTestCase()
{
    RegisterAllTools();
    Typing::SetSettleDelay(30);
}

void TestWindowFit::init()
{
    TestEnv::Fresh();
    TestEnv::InstallProgramFiles();
    faults_.clear();
    checkedWindows_.clear();
    // Every window of its own a tool opens is checked as it opens, then closed without a choice;
    // other dialogs get the answer that changes nothing.
    Dialogs::HandleAll([this](DialogCall& call) -> QVariant {
        switch (call.kind) {
        case DialogKind::MessageBox: return ClosedMessageBoxAnswer(call.style);
        case DialogKind::MessageBoxEx:
        case DialogKind::Modal:
            if (call.window) {
                call.window->show();
                QCoreApplication::processEvents();
                Check(call.window, call.name.isEmpty() ? call.title : call.name);
                call.window->hide();
            }
            return 0;
        case DialogKind::OpenFile:
        case DialogKind::SaveFile: return QString();
        case DialogKind::Printer: return false;
        case DialogKind::OpenUrl: return true;
        }
        return QVariant();
    });
}

void TestWindowFit::cleanup()
{
    Dialogs::Clear();
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
}

void TestWindowFit::Check(QWidget* window, const QString& title)
{
    if (checkedWindows_.insert(title).second)
        qInfo("checking %s (%dx%d)", qPrintable(title), window->width(), window->height());
    QList<std::pair<QTabWidget*, int>> pages = {{nullptr, 0}};
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
        for (int p = 0; p < tabs->count(); ++p)
            pages.append({tabs, p});
    std::set<QString> seen;
    // A window's page reaches its bottom: no empty band is left under it (a menu bar counted at the
    // height of its menus one under the other made one).
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->centralWidget()) {
        const int band = main->height() - main->centralWidget()->geometry().bottom() - 1;
        if (band != 0)
            faults_ << title + QStringLiteral(": an empty band of %1 px under its page").arg(band);
    }
    for (const auto& [tabs, page] : pages) {
        if (tabs) {
            tabs->setCurrentIndex(page);
            QCoreApplication::processEvents();
        }
        for (const QString& fault : Misfits(window))
            if (seen.insert(fault).second)
                faults_ << title + QStringLiteral(": ") + fault;
    }
}

void TestWindowFit::everyWindowFitsALaptop_data()
{
    QTest::addColumn<int>("index");
    for (const ToolEntry& e : ToolTable())
        QTest::newRow(qPrintable(e.formName)) << e.index;
}

void TestWindowFit::everyWindowFitsALaptop()
{
    QFETCH(int, index);
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QCOMPARE(screen->availableGeometry().size(), QSize(1366, 728));

    QPointer<ToolForm> w = ToolWindow(index);
    QVERIFY(w);
    const QString name = w->FormName();
    w->LoadForm();
    if (!w->IsLoaded())
        QSKIP(qPrintable(name + QStringLiteral(" closed itself at load")));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCoreApplication::processEvents();
    Check(w, name);

    // The windows it opens: from each item of its own menus, then from each of its buttons, with the
    // first row of each list chosen, as a keeper does before asking for more about it.
    for (QAbstractItemView* list : w->findChildren<QAbstractItemView*>())
        if (list->isVisibleTo(w) && list->model() && list->model()->rowCount() > 0) {
            list->setCurrentIndex(list->model()->index(0, 0));
            if (list->selectionModel())
                list->selectionModel()->select(list->model()->index(0, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    QList<QAction*> actions;
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                collect(a->menu());
            else if (!a->isSeparator())
                actions << a;
        }
    };
    for (QAction* a : LeftMenus(w->menuBar()))
        if (a->menu())
            collect(a->menu());
    for (QAction* a : actions) {
        if (!w || !w->IsLoaded())
            break;
        if (a->isEnabled())
            a->trigger();
        QCoreApplication::processEvents();
    }
    if (w && !w->IsLoaded())
        w->LoadForm();
    for (QPushButton* b : w ? w->findChildren<QPushButton*>() : QList<QPushButton*>()) {
        if (!w || !w->IsLoaded())
            break;
        if (b->isVisibleTo(w) && b->isEnabled())
            b->click();
        QCoreApplication::processEvents();
    }
    // What the buttons showed (lists filled, results written) must fit too.
    if (w && w->IsLoaded()) {
        QCoreApplication::processEvents();
        Check(w, name);
    }
    if (w)
        w->UnloadForm();
    for (const QString& fault : faults_)
        qWarning("misfit: %s", qPrintable(fault));
    QVERIFY2(faults_.isEmpty(), qPrintable(QStringLiteral("%1 faults (above)").arg(faults_.size())));
}

void TestWindowFit::ownWindowsFit_data()
{
    using Make = std::function<QWidget*()>;
    QTest::addColumn<Make>("make");
    QTest::newRow("LumAdjust") << Make([] { return new LumAdjust; });
    QTest::newRow("AnglePower") << Make([] {
        auto* d = new AnglePower;
        d->Form_Load();
        return d;
    });
    QTest::newRow("NewTank") << Make([] { return new NewTank; });
    QTest::newRow("NewObs") << Make([] { return new NewObs; });
    QTest::newRow("DateTime") << Make([] { return new DateTime; });
    QTest::newRow("UserIdentifier first start")
        << Make([] { return new UserIdentifier(QStringLiteral("recif-abcdefgh"), true); });
    QTest::newRow("UserIdentifier change")
        << Make([] { return new UserIdentifier(QStringLiteral("recif-abcdefgh"), false); });
}

void TestWindowFit::ownWindowsFit()
{
    QFETCH(std::function<QWidget*()>, make);
    std::unique_ptr<QWidget> window(make());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Check(window.get(), QString::fromLatin1(QTest::currentDataTag()));
    for (const QString& fault : faults_)
        qWarning("misfit: %s", qPrintable(fault));
    QVERIFY2(faults_.isEmpty(), qPrintable(QStringLiteral("%1 faults (above)").arg(faults_.size())));
}

PELVARION_TEST_MAIN(TestWindowFit)
#include "test_windowfit.moc"
