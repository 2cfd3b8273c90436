/*
 * Converts measured values between the home scale and the laboratory's, one column per parameter.
 * The constructor builds three rows of boxes and connects the home and laboratory rows; Form_Load
 * then fills them from G_IcpReference, and ShowLogAdjust runs both steps before it opens the
 * dialog modally. A change in either row goes through CarryOver, which writes the converted figure
 * on the other side. Loading and converting share the Busy flag, so text set by code is not taken
 * for typing.
 */
#include "LogAdjust.h"

#include "labadjust.h"

#include "shell/platform/WindowFrame.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/core/Settings.h"
#include "shell/errors/Capture.h"
#include "shell/platform/DialogHost.h"
#include "shell/tool/ScreenFit.h"
#include "shell/tool/ToolForm.h"
#include "shell/tool/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QVBoxLayout>

using namespace Logbook;

namespace {

void SetBack(QLineEdit* box, const QColor& colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

const QColor kGrey(224, 224, 224);
const QColor kYellow(255, 255, 0);

constexpr int kLeft = 150, kStep = 64;

// A column's caption stands centred on its column, wider only where one of its words needs it
// ("Magnésium").
void PlaceCaption(QLabel* caption, int column, int top)
{
    // Columns count from 1: column 11 starts at 150 + 10 * 64 = 790 and is 62 wide, which leaves
    // two pixels before column 12.
    Widgets::CentreOnWords(caption, QRect(kLeft + (column - 1) * kStep, top, kStep - 2, 32));
}

} // namespace

LogAdjust::LogAdjust(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Correction des paramètres en fonction des mesures labo"));
    setModal(true);
    auto* bar = bar_ = new QMenuBar(this);
    QAction* host = bar->addAction(QStringLiteral("Héberger"));
    QMenu* aide = bar->addMenu(QStringLiteral("Aide"));
    const QStringList items = {QStringLiteral("Mode d'emploi"), QStringLiteral("Répertoire du programme"),
                               QStringLiteral("Répertoire des données")};
    // The lambda copies i because it runs after the loop has ended. HelpMenu receives the position
    // in the list, so the order of the items matters.
    for (int i = 0; i < items.size(); ++i)
        connect(aide->addAction(items[i]), &QAction::triggered, this, [i] { HelpMenu(i, 4); });
    QAction* forum = bar->addAction(QStringLiteral("Le Forum Tirvane"));
    connect(host, &QAction::triggered, this, [this] { Shelter(this); });
    connect(forum, &QAction::triggered, this, [] { ShellOpen(ForumHome()); });

    // The controls stand at their design places on a page under the bar: on a screen too small for
    // them (a laptop at 150 %), the page is shown in a scroll area, as a tool window's is.
    auto* page = new QWidget(this);
    const int left = kLeft, step = kStep, top = 6;
    const QStringList rows = {QStringLiteral("Facteur de correction"), QStringLiteral("Valeur mesurée"),
                              QStringLiteral("Valeur corrigée")};
    for (int r = 0; r < 3; ++r) {
        auto* l = new QLabel(rows[r], page);
        l->setGeometry(4, top + 36 + r * 26, left - 8, 22);
    }
    // Parameters are numbered from 1; slot 0 of the four arrays stays null.
    for (int i = 1; i <= kParams; ++i) {
        const int x = left + (i - 1) * step;
        // Column 11 carries a placeholder until Form_Load puts in G_Param11Name.
        Col[size_t(i)] = new QLabel(i == 11 ? QStringLiteral("xxx") : DefaultCaptions()[size_t(i)], page);
        PlaceCaption(Col[size_t(i)], i, top);
        Col[size_t(i)]->setWordWrap(true);
        Col[size_t(i)]->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        // Rows count from 0 and use the same formula as the row labels: tops at 42, 68 and 94.
        auto box = [&](int row) {
            auto* b = new QLineEdit(page);
            b->setGeometry(x, top + 36 + row * 26, step - 4, 22);
            b->setAlignment(Qt::AlignRight);
            return b;
        };
        CorrFact[size_t(i)] = box(0);
        CorrFact[size_t(i)]->setReadOnly(true);
        SetBack(CorrFact[size_t(i)], kGrey);
        Home[size_t(i)] = box(1);
        Labo[size_t(i)] = box(2);
        connect(Home[size_t(i)], &QLineEdit::textChanged, this, [this, i] { Home_Change(i); });
        connect(Labo[size_t(i)], &QLineEdit::textChanged, this, [this, i] { Labo_Change(i); });
    }
    page->setFixedSize(left + kParams * step + 4, top + 36 + 3 * 26 + 8);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(bar);
    layout->addWidget(page);
    setFixedSize(page->width(), page->height() + MenuBarHeight(*bar, page->width()));
    FitToScreenWhenShown(*this, *page);
}

void LogAdjust::Form_Load()
{
    RightJustifyLastMenus(bar_);
    Col[11]->setText(G_Param11Name);
    PlaceCaption(Col[11], 11, Col[11]->y());
    // The change signals are already connected, so without the flag each setText below would
    // colour its box yellow and convert it.
    Busy = true;
    for (int p = 1; p <= kParams; ++p) {
        const float home = G_IcpReference[size_t(p)][1];
        const float lab = G_IcpReference[size_t(p)][2];
        for (auto [box, value] : {std::pair{Home[size_t(p)], home}, std::pair{Labo[size_t(p)], lab}}) {
            // A missing value leaves its box empty, grey and disabled; the box on the other side
            // is judged separately.
            if (value != MissingValue) {
                box->setText(Format3Sig(value));
            } else {
                box->setText(QString());
                SetBack(box, kGrey);
                box->setEnabled(false);
            }
        }
        CorrFact[size_t(p)]->setText(FactorText(home, lab));
    }
    Busy = false;
}

namespace {

// A value typed on one side (home or laboratory) is carried over to the other side through the
// parameter's factor, when it has one; both show as changed.
void CarryOver(bool& busy, QLineEdit* typed, const QLineEdit* factor, QLineEdit* other,
               QString (*convert)(const QString& factorText, const QString& typedText))
{
    // setText emits textChanged at once, so writing the other box calls its handler while this one
    // is still running. The nested call ends here; otherwise the two sides would keep converting
    // each other and rounding the figure being typed.
    if (busy)
        return;
    busy = true;
    SetBack(typed, kYellow);
    // Without a factor only the typed box turns yellow, and the other side keeps its text.
    if (factor->text() != kNoFactor) {
        // The conversion works from the factor as displayed, not from the two stored values.
        other->setText(convert(factor->text(), typed->text()));
        SetBack(other, kYellow);
    }
    busy = false;
}

} // namespace

void LogAdjust::Home_Change(int index)
{
    CarryOver(Busy, Home[size_t(index)], CorrFact[size_t(index)], Labo[size_t(index)], LabFromHome);
}

void LogAdjust::Labo_Change(int index)
{
    CarryOver(Busy, Labo[size_t(index)], CorrFact[size_t(index)], Home[size_t(index)], HomeFromLab);
}

void ShowLogAdjust(QWidget* parent)
{
    // The dialog lives on the stack, so the pointer and the reference handed to RunDialog hold
    // only until this function returns.
    LogAdjust dialog(parent);
    dialog.Form_Load();
    DialogCall call;
    call.kind = DialogKind::Modal;
    call.name = QStringLiteral("LogAdjust");
    call.title = dialog.windowTitle();
    call.window = &dialog;
    RunDialog(call, [&]() -> QVariant { return dialog.exec(); });
}
