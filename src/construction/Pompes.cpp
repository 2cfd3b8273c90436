/*
 * Picks return pumps for a tank from the wanted flow, the lift and the head loss of up to three
 * pipe sections. ResetControls writes defaults and reads the catalogue, ReadParameter restores
 * stored inputs, and AfterParameters starts the first CalculC. From then on a change of piping
 * runs CalculC, WriteLoss and SelectPumps in that order, while a change of flow, turnover or
 * volume skips CalculC. Busy silences the text handlers while the program writes. A red box
 * background is state as well as display: WriteLoss and SelectPumps read it back to refuse a
 * computation.
 */
#include "Pompes.h"

#include "headloss.h"
#include "pumpselection.h"
#include "shell/core/Globals.h"
#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/dialogs/BusyPointer.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/keyboard/TypingKept.h"
#include "shell/tool/InputCodes.h"
#include "shell/tool/ReportDialogs.h"
#include "shell/tool/SearchBox.h"
#include "shell/tool/Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <cmath>
#include <memory>
#include <set>

using namespace Pumps;

namespace {

const QColor kWhite(255, 255, 255);
const QColor kGrey(224, 224, 224);
const QColor kRed(255, 0, 0);

using Widgets::SetBack;

QFont ListFont()
{
    // The style hint asks for another typewriter font where Courier New is absent, since the
    // columns of the list line up only in a fixed pitch.
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    f.setPointSizeF(8.25);
    return f;
}

// The rounded figure with its sign place, "?" when it cannot be one.
QString RoundedText(double value)
{
    // The range is tested before CLng is called, so infinities, NaN and huge values do not reach
    // the conversion.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return QStringLiteral("?");
    return SignPlaceText(double(CLng(value)));
}

} // namespace

Pompes::Pompes() : ToolForm(QStringLiteral("Pompes"), QStringLiteral("Pompes de remontée"))
{
    // The volume the curves' labels quote, kept between keys and used later, follows the whole number typed.
    TypingKept::Keep(this, LastVolume);
    HelpContextID = 7;
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // The controls must exist before ConnectHandlers runs, and texts set while building start no
    // computation because nothing is connected yet.
    BuildControls();
    ConnectHandlers();
}

void Pompes::BuildControls()
{
    // A menu title without items: clicking it is the command.
    DB = menuBar()->addAction(QStringLiteral("Base de données"));
    connect(DB, &QAction::triggered, this,
            [this] { Guarded(QStringLiteral("DB_Click"), [this] { DB_Click(); }); });
    central_ = new QWidget(this);
    setCentralWidget(central_);
    QWidget* c = central_;

    Picture1 = new QLabel(c);
    Picture1->setGeometry(8, 4, 224, 200);
    DrawPicture1();

    const int x0 = 240;
    Widgets::Label(c, QStringLiteral("Volume du bac"), {x0, 4, 90, 20});
    KV = Widgets::Box(c, {x0 + 92, 3, 56, 21}, Qt::AlignLeft);
    Widgets::Label(c, QStringLiteral("litres"), {x0 + 152, 4, 40, 20});
    Widgets::Label(c, QStringLiteral("Turn over"), {x0 + 200, 4, 70, 20});
    KTO = Widgets::Box(c, {x0 + 272, 3, 50, 21}, Qt::AlignLeft);
    Widgets::Label(c, QStringLiteral("Débit"), {x0, 28, 90, 20});
    KQ = Widgets::Box(c, {x0 + 92, 27, 56, 21}, Qt::AlignLeft);
    Widgets::Label(c, QStringLiteral("[l/h]"), {x0 + 152, 28, 40, 20});
    Widgets::Label(c, QStringLiteral("Précision"), {x0 + 200, 28, 70, 20});
    KS = Widgets::Result(Widgets::Box(c, {x0 + 272, 27, 50, 21}, Qt::AlignLeft));
    Widgets::Label(c, QStringLiteral("[l/h]"), {x0 + 326, 28, 40, 20});
    Widgets::Label(c, QStringLiteral("Hauteur à remonter [cm]"), {x0, 52, 151, 20});
    KH = Widgets::Box(c, {x0 + 152, 51, 56, 21}, Qt::AlignLeft);
    Imprimer = new QPushButton(QStringLiteral("Print"), c);
    Imprimer->setGeometry(x0 + 300, 50, 70, 24);
    QFont bold = Imprimer->font();
    bold.setBold(true);
    Imprimer->setFont(bold);
    Imprimer->setToolTip(QStringLiteral("Ctrl pour obtenir la liste dans le presse papier"));

    // The pipe grid: sections 1 to 3, then the totals.
    const int lx = x0, cx = x0 + 150, cw = 56;
    // Index 0, the total, is placed to the right of the sections: columns 1 to 3 start at 390, 446
    // and 502 pixels and the total at 564.
    auto col = [&](int i) { return i == 0 ? cx + 3 * cw + 6 : cx + (i - 1) * cw; };
    const QStringList heads = {QStringLiteral("Total"), QStringLiteral("1"), QStringLiteral("2"),
                               QStringLiteral("3")};
    for (int i = 0; i < 4; ++i)
        Widgets::Label(c, heads[i], {col(i) + 2, 78, cw - 4, 16}, Qt::AlignCenter);
    int y = 96;
    // Fills one line of the grid, with box 0 read-only for the total and boxes 1 to 3 for typing.
    auto row = [&](const QString& label, std::array<QLineEdit*, 4>& boxes, QWidget* parent, int px, int py) {
        Widgets::Label(parent, label, {px, py + 1, 148, 20});
        for (int i = 0; i < 4; ++i) {
            // Inside the elbow frame places count from the frame's own left edge, lx - 4 = 236, so
            // column 1 at 390 becomes 154 and stays aligned with the rows outside it.
            QLineEdit* b =
                Widgets::Box(parent, {col(i) - (parent == c ? 0 : lx - 4), py, cw - 4, 21}, Qt::AlignLeft);
            boxes[size_t(i)] = i == 0 ? Widgets::Result(b) : b;
        }
    };
    row(QStringLiteral("Longueur tuyau [cm]"), KL, c, lx, y);
    y += 24;
    row(QStringLiteral("Diamètre tuyau [mm]"), KD, c, lx, y);
    y += 24;
    QLabel* inner = Widgets::Label(c, QStringLiteral("Cocher si diamètre intérieur"), {lx, y - 4, 148, 30});
    inner->setWordWrap(true);
    for (int i = 1; i <= 3; ++i) {
        Dint[size_t(i)] = new QCheckBox(c);
        Dint[size_t(i)]->setGeometry(col(i) + 18, y, 20, 20);
    }
    Widgets::Label(c, QStringLiteral("Extérieur"), {col(0), y, cw, 20});
    y += 28;
    auto* elbows = new QGroupBox(QStringLiteral("Coudes"), c);
    elbows->setGeometry(lx - 4, y, col(0) + cw - lx + 8, 112);
    row(QStringLiteral("90"), KC90, elbows, 4, 18);
    row(QStringLiteral("45"), KC45, elbows, 4, 40);
    row(QStringLiteral("Large 90°"), KL90, elbows, 4, 62);
    row(QStringLiteral("Large 45°"), KL45, elbows, 4, 84);
    y += 116;
    row(QStringLiteral("Total"), KLtot, c, lx, y);
    // This row is computed in all four columns, so the three section boxes that row() made
    // editable are locked here.
    for (QLineEdit* b : KLtot) {
        b->setReadOnly(true);
        SetBack(b, kGrey);
        b->setToolTip(QStringLiteral("Longueur équivalente tuyau + coudes [cm]"));
    }
    y += 26;
    Widgets::Label(c, QStringLiteral("Perte de Charge [cm]"), {lx, y + 1, 130, 20});
    KPdC = Widgets::Result(Widgets::Box(c, {lx + 132, y, 56, 21}, Qt::AlignLeft));
    Widgets::Label(c, QStringLiteral("Hauteur + PdC [cm]"), {lx + 200, y + 1, 121, 20});
    KHPdC = Widgets::Result(Widgets::Box(c, {col(0), y, cw - 4, 21}, Qt::AlignLeft));

    // Below the picture, three frames of two choices each: the first choice at the frame's left.
    const auto twoChoices = [c]<class Button>(std::array<Button*, 2>& choices, const QString& title, int top,
                                              const QString& first, int firstWidth, const QString& second,
                                              int secondLeft, int secondWidth) {
        auto* frame = new QGroupBox(title, c);
        frame->setGeometry(8, top, 224, 44);
        choices[0] = new Button(first, frame);
        choices[0]->setGeometry(6, 18, firstWidth, 20);
        choices[1] = new Button(second, frame);
        choices[1]->setGeometry(secondLeft, 18, secondWidth, 20);
    };
    twoChoices(Match, QStringLiteral("Selection"), 210, QStringLiteral("Toutes les pompes"), 136,
               QStringLiteral("Débit OK"), 142, 80);
    twoChoices(Tri, QStringLiteral("Tri"), 256, QStringLiteral("Alpha"), 90, QStringLiteral("Puissance"), 100,
               110);
    // These are check boxes wired one by one in ConnectHandlers, so both can be ticked together,
    // unlike the two pairs above that go through Widgets::Exclusive.
    twoChoices(Fab, QStringLiteral("Fabrication"), 302, QStringLiteral("Actuelle"), 90,
               QStringLiteral("Obsolète"), 100, 110);
    Searched = new SearchBox(c, {8, 350, 224, 21});

    Title = new QLabel(c);
    QFont titleFont = ListFont();
    titleFont.setUnderline(true);
    Title->setFont(titleFont);
    List = new QListWidget(c);
    List->setFont(ListFont());
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setUniformItemSizes(true); // fixed-pitch rows of one height: refills stay quick
    List->setGeometry(8, 396, 617, 144);
    // The heads stand directly above the list, over its first character.
    const int titleHeight = QFontMetrics(titleFont).height() + 2;
    Title->setGeometry(8 + List->frameWidth() + 2, List->y() - titleHeight, 609, titleHeight);
    Graph = new PictureBox(c);
    Graph->BackColor = Qt::white;
    Graph->setGeometry(8, 544, 617, 276);
    // Never lower than three list rows above the graph.
    c->setMinimumSize(630, List->y() + MinimumListHeight() + 4 + Graph->height() + 6);
    // The window's height counts the menu bar too: 544 + 276 + 6 = 826 pixels of content, plus the
    // bar.
    resize(630, Graph->y() + Graph->height() + 6 + menuBar()->sizeHint().height());
    setFixedWidth(width());
}

// Shared by the minimum size set in BuildControls and by resizeEvent; the two must agree, or the
// list could be laid over the graph in a small window.
int Pompes::MinimumListHeight() const
{
    return 3 * QFontMetrics(List->font()).height() + 2 * List->frameWidth() + 8;
}

void Pompes::DrawPicture1()
{
    // The tank above its sump, the pipe between them and the height to lift.
    // At the screen's density, drawn in the label's own pixels.
    QImage pic = ScreenImage(QSize(224, 200), Picture1->devicePixelRatioF(), Qt::white);
    QPainter p(&pic);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor water(120, 180, 230);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(water);
    p.drawRect(30, 20, 150, 70);  // tank
    p.drawRect(50, 140, 110, 45); // sump
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(60, 60, 60), 4));
    p.drawLine(140, 150, 140, 12); // return pipe
    p.drawLine(140, 12, 110, 12);
    p.drawLine(110, 12, 110, 28);
    p.setPen(QPen(Qt::red, 1.5));
    p.drawLine(200, 28, 200, 175);
    p.drawLine(195, 28, 205, 28);
    p.drawLine(195, 175, 205, 175);
    p.drawText(QRectF(184, 90, 40, 20), Qt::AlignCenter, QStringLiteral("H"));
    p.setPen(Qt::black);
    p.drawText(QRectF(30, 92, 150, 16), Qt::AlignCenter, QStringLiteral("Bac"));
    p.drawText(QRectF(50, 186, 110, 14), Qt::AlignCenter, QStringLiteral("Décantation"));
    // Painting has to end before the image is moved away into the pixmap.
    p.end();
    Picture1->setPixmap(QPixmap::fromImage(std::move(pic)));
}

void Pompes::ConnectHandlers()
{
    // The connection keeps its own copy of the handler, because the reference received here is
    // gone once onText returns.
    auto onText = [this](QLineEdit* box, const std::function<void()>& handler) {
        connect(box, &QLineEdit::textChanged, this, [handler] { handler(); });
    };
    onText(KQ, [this] { KQ_Change(); });
    onText(KTO, [this] { KTO_Change(); });
    onText(KV, [this] { KV_Change(); });
    onText(KH, [this] { KH_Change(); });
    // The total boxes at index 0 are connected as well, so code that writes them has to raise Busy
    // first; KLtot has no handler at all.
    for (int i = 0; i < 4; ++i) {
        for (auto* boxes : {&KL, &KC90, &KC45, &KL90, &KL45})
            onText((*boxes)[size_t(i)], [this] { Piping_Change(); });
        onText(KD[size_t(i)], [this, i] { KD_Change(i); });
    }
    for (int i = 1; i <= 3; ++i)
        connect(Dint[size_t(i)], &QCheckBox::stateChanged, this, [this, i] { Dint_Click(i); });
    Widgets::Exclusive(this, Match, [this](int i) { Match_Click(i); });
    Widgets::Exclusive(this, Tri, [this](int i) { Tri_Click(i); });
    for (int i = 0; i < 2; ++i)
        connect(Fab[size_t(i)], &QCheckBox::toggled, this, [this, i] { Fab_Click(i); });
    // Refilling and reselecting change the selection many times; fillingList_ keeps List_Click
    // from running for each of those changes.
    connect(List, &QListWidget::itemSelectionChanged, this, [this] {
        if (!fillingList_)
            List_Click();
    });
    // The button is followed through an event filter because Imprimer_MouseUp needs the mouse
    // button and the modifier keys, which a clicked signal does not carry.
    Imprimer->installEventFilter(this);
    // The first 45 characters of a row are searched; a row found joins those already selected.
    Searched->SearchIn(List, [](const QString& row) { return row.left(45); }, QItemSelectionModel::Select);
}

double Pompes::Num(const QLineEdit* box) const
{
    return TypedNumber(box->text()); // beyond any number: NaN, refused like a zero
}

// Reads back the refusal that DutyRefused or CalculC painted; the colour is the only place where
// it is kept, so repainting a box also changes what gets computed.
bool Pompes::IsRed(const QLineEdit* box)
{
    return box->palette().color(QPalette::Base) == kRed;
}

void Pompes::ResetControls()
{
    // Blocks the signals of everything under central_ until quiet is cleared below, so the
    // defaults can be written in any order without a handler running on a half-filled window.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QObject* o : central_->findChildren<QObject*>())
        quiet.push_back(std::make_unique<QSignalBlocker>(o));
    KV->setText(QStringLiteral("740"));
    KTO->setText(QStringLiteral("3.5"));
    KQ->setText(QStringLiteral("2590"));
    KH->setText(QStringLiteral("244"));
    KS->setText(QStringLiteral("10"));
    const std::array<QString, 4> lengths = {QString(), QStringLiteral("50"), QStringLiteral("250"),
                                            QString()};
    const std::array<QString, 4> diameters = {QString(), QStringLiteral("32"), QStringLiteral("25"),
                                              QString()};
    const std::array<int, 4> c90 = {0, 0, 1, 0}, c45 = {0, 0, 2, 0}, l90 = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        const size_t k = size_t(i);
        // Totals start empty, as CalculC fills them, while the sections start with a figure, 0
        // included.
        auto count = [i](int n) { return i == 0 ? QString() : QString::number(n); };
        KL[k]->setText(lengths[k]);
        KD[k]->setText(diameters[k]);
        KC90[k]->setText(count(c90[k]));
        KC45[k]->setText(count(c45[k]));
        KL90[k]->setText(count(l90[k]));
        KL45[k]->setText(count(0));
        KLtot[k]->clear();
        if (i > 0) {
            Dint[k]->setChecked(false);
            SetBack(KD[k], kWhite);
        }
    }
    SetBack(KD[0], kGrey);
    for (QLineEdit* b : {KV, KTO, KQ, KH})
        SetBack(b, kWhite);
    KPdC->clear();
    KHPdC->clear();
    Match[1]->setChecked(true);
    Tri[1]->setChecked(true);
    Tri[1]->setText(QStringLiteral("Puissance"));
    Fab[0]->setChecked(true);
    Fab[1]->setChecked(false);
    Searched->Reset();
    Title->clear();
    List->clear();
    Graph->Image = QImage();
    Graph->update();
    Imprimer->hide();
    // Signals flow again from here, so from this point on only Busy holds the handlers back.
    quiet.clear();

    // The window opens centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    G_ParFile = G_DataPath + QStringLiteral("/Pumps.key");
    const PumpCatalogue catalogue = ReadPumpCatalogue(G_ParFile);
    // A missing catalogue is only noted here; AfterParameters tells the user and closes the
    // window.
    catalogueMissing_ = !catalogue.found;
    PumpTable = catalogue.table;
    SkippedLines = catalogue.skipped;
    // The stored inputs come next; their boxes must not compute one by one.
    Busy = true;
}

// Takes the values of one stored line and returns whether the key was known. Busy is still raised
// from ResetControls, so the boxes can arrive in any order without a computation between them.
bool Pompes::ReadParameter(const QString& key, ListReader& in)
{
    const std::pair<const char*, QLineEdit*> singles[] = {{"TO", KTO}, {"Q", KQ}, {"H", KH}, {"V", KV}};
    for (const auto& [name, box] : singles)
        if (key == QLatin1String(name)) {
            box->setText(in.Next());
            return true;
        }
    // Each of these keys is followed by three values, for sections 1 to 3. Box 0 is not read,
    // because CalculC derives it.
    const std::pair<const char*, std::array<QLineEdit*, 4>*> triples[] = {
        {"L", &KL}, {"D", &KD}, {"C90", &KC90}, {"C45", &KC45}, {"L90", &KL90}, {"L45", &KL45}};
    for (const auto& [name, boxes] : triples)
        if (key == QLatin1String(name)) {
            for (int i = 1; i <= 3; ++i)
                (*boxes)[size_t(i)]->setText(in.Next());
            return true;
        }
    if (key == QStringLiteral("Dint")) {
        // A number other than 0 ticks the box, which matches the 1 or 0 that WriteParameters puts
        // out.
        for (int i = 1; i <= 3; ++i)
            Dint[size_t(i)]->setChecked(Val(in.Next()) != 0);
        return true;
    }
    return false;
}

// The keys and the number of values after each must stay in step with ReadParameter, or a saved
// set of inputs would not come back. Totals and results are left out, as they are computed again.
void Pompes::WriteParameters(LineWriter& out)
{
    out.Text(QStringLiteral("TO")).Text(KTO->text()).EndLine();
    out.Text(QStringLiteral("Q")).Text(KQ->text()).EndLine();
    out.Text(QStringLiteral("H")).Text(KH->text()).EndLine();
    out.Text(QStringLiteral("V")).Text(KV->text()).EndLine();
    // A null pointer marks the line that comes from the check boxes instead of text boxes.
    const std::pair<const char*, const std::array<QLineEdit*, 4>*> triples[] = {
        {"L", &KL},     {"D", &KD},     {"Dint", nullptr}, {"C90", &KC90},
        {"C45", &KC45}, {"L90", &KL90}, {"L45", &KL45}};
    for (const auto& [name, boxes] : triples) {
        out.Text(QLatin1String(name));
        for (int i = 1; i <= 3; ++i) {
            if (boxes)
                out.Text((*boxes)[size_t(i)]->text());
            else
                out.Raw(Dint[size_t(i)]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        }
        out.EndLine();
    }
}

// Ends the loading that ResetControls began: it lowers Busy and runs the first full computation,
// which fills the totals, the loss and the list.
void Pompes::AfterParameters()
{
    // On this path Busy stays raised, so no text handler starts a computation while the window
    // closes.
    if (catalogueMissing_) {
        MsgBoxLogged(
            QStringLiteral("Base de donnée des pompes non trouvée, connexion Internet nécessaire; le "
                           "module 'Pompes de remontée' va se terminer"),
            vbCritical, DesignCaption());
        G_SkipSave = true;
        UnloadForm();
        return;
    }
    Busy = false;
    CalculC();
}

// ---- Duty ----

bool Pompes::DutyRefused()
{
    // A flow or a volume of 0 would take the logarithm of 0 or divide by 0: such values are refused.
    const double v = Num(KV), q = Num(KQ), to = Num(KTO);
    // The tests are written as negated ranges so that NaN, for which every comparison is false,
    // counts as bad. A volume of 0.4 is refused too, as it would round to 0 litres; the upper
    // bound is the largest 32-bit integer.
    const bool badV = !(v > 0.5 && v < 2147483647.0);
    const bool badQ = !(q > 0 && std::isfinite(q));
    const bool badTO = !(to > 0 && std::isfinite(to));
    // All three boxes are repainted on each call, so a corrected value turns white again and
    // several bad ones show red together.
    SetBack(KV, badV ? kRed : kWhite);
    SetBack(KQ, badQ ? kRed : kWhite);
    SetBack(KTO, badTO ? kRed : kWhite);
    return badV || badQ || badTO;
}

// Writes the head loss and the lift plus loss, or clears both when the duty or the reference
// diameter is refused. CalculC must have set KD[0] and KLtot[0] beforehand, since the loss is
// computed from their texts.
void Pompes::WriteLoss()
{
    // Some callers have Busy raised and others do not, so the former value is put back instead of
    // a plain false.
    const bool saved = Busy;
    Busy = true;
    // DutyRefused stands first because it also repaints the boxes, which must happen even when the
    // diameter is already red.
    if (DutyRefused() || IsRed(KD[0])) {
        KPdC->clear();
        KHPdC->clear();
    } else {
        const Piping piping{Num(KD[0]), Num(KLtot[0])};
        KPdC->setText(RoundedText(piping.HeadLoss(Num(KQ))));
        // The loss is read back from its box, so the sum agrees with the rounded figure on screen:
        // a lift of 244 and a shown loss of 37 give 281. A "?" is carried over instead of being
        // added.
        KHPdC->setText(KPdC->text() == QStringLiteral("?") ? KPdC->text() : FigureText(Num(KH) + Num(KPdC)));
    }
    Busy = saved;
}

void Pompes::KQ_Change()
{
    if (Busy)
        return;
    Guarded(QStringLiteral("KQ_change"), [this] {
        FilterNumericInput(Busy, KQ);
        // Busy keeps KTO_Change from answering. A typed flow of 2600 for 740 litres shows a
        // turnover of 3.5, and that handler would then replace the 2600 by 740 × 3.5 = 2590.
        Busy = true;
        const double q = Num(KQ), v = Num(KV);
        if (v > 0.5 && std::isfinite(q / v))
            KTO->setText(FormatNumber(q / v, QStringLiteral("0.0")));
        // Runs before SelectPumps, which reads the colours and the total head that WriteLoss
        // leaves in the boxes.
        WriteLoss();
        Busy = false;
        SelectPumps();
    });
    // Lowered again in case the body was left part-way; a Busy left raised would silence the text
    // handlers.
    Busy = false;
}

void Pompes::KTO_Change()
{
    if (Busy)
        return;
    Guarded(QStringLiteral("KTO_change"), [this] {
        FilterNumericInput(Busy, KTO);
        Busy = true;
        // The reverse of KQ_Change: 740 litres turned over 3.5 times an hour need 2590 l/h. Busy
        // is up, so the typed turnover is not rewritten from the rounded flow.
        const double q = Num(KV) * Num(KTO);
        if (std::isfinite(q))
            KQ->setText(FormatNumber(q, QStringLiteral("0")));
        WriteLoss();
        Busy = false;
        SelectPumps();
    });
    Busy = false;
}

void Pompes::KV_Change()
{
    if (Busy)
        return;
    Guarded(QStringLiteral("KV_change"), [this] {
        const double q = Num(KV) * Num(KTO);
        if (std::isfinite(q))
            KQ->setText(FormatNumber(q, QStringLiteral("0"))); // the flow handler runs when it changes
        // Needed even though KQ_Change does the same, because that handler stays quiet when the
        // new flow text equals the old one or when no finite flow could be written.
        WriteLoss();
        SelectPumps();
    });
}

void Pompes::KH_Change()
{
    if (Busy)
        return;
    Guarded(QStringLiteral("KH_change"), [this] {
        // The lift has no part in the pipe loss, so only the sum is redone. An empty or "?" loss
        // is copied as it is, and SelectPumps takes either as a refusal.
        const QString loss = KPdC->text();
        if (loss.isEmpty() || loss == QStringLiteral("?"))
            KHPdC->setText(loss);
        else
            KHPdC->setText(FigureText(Num(KH) + Num(KPdC)));
        SelectPumps();
    });
}

void Pompes::Piping_Change()
{
    if (!Busy)
        CalculC();
}

void Pompes::KD_Change(int index)
{
    // Box 0 is the reference diameter that CalculC itself writes while Busy is down; reacting to
    // it would start CalculC from inside CalculC.
    if (!Busy && index != 0)
        CalculC();
}

void Pompes::Dint_Click(int)
{
    if (!Busy)
        CalculC();
}

// Reduces the three sections to one reference diameter and one equivalent length, writes the
// totals, then has the loss and the pump list redone from them.
void Pompes::CalculC()
{
    Guarded(QStringLiteral("CalculC"), [this] {
        // Hidden until SelectPumps reaches its end and shows it again, so the button is not
        // offered while the results are being replaced.
        Imprimer->hide();
        // Element 0 stays at its defaults so that section numbers match the box indexes;
        // ComputePiping reports a bad section by that same number.
        std::array<PipeSection, 4> sections{};
        for (int i = 1; i <= 3; ++i) {
            const size_t k = size_t(i);
            sections[k] = {Num(KL[k]),   Num(KD[k]),   Dint[k]->isChecked(), Num(KC90[k]),
                           Num(KC45[k]), Num(KL90[k]), Num(KL45[k])};
            // Removes the red of an earlier refusal; a section that is still bad is painted again
            // below.
            SetBack(KD[k], kWhite);
        }
        const PipingResult r = ComputePiping(sections);
        if (r.state == PipingState::BadSection) {
            // A pipe needs a diameter above 0: the section's box and the reference go red.
            SetBack(KD[size_t(r.badSection)], kRed);
            KD[0]->setText(QStringLiteral("?"));
            SetBack(KD[0], kRed);
            // KD[0] is already red at this point, so WriteLoss clears both results and SelectPumps
            // then leaves the list empty.
            WriteLoss();
            SelectPumps();
            return;
        }
        KD[0]->setText(r.referenceText);
        if (r.state == PipingState::TooWide) {
            SetBack(KD[0], kRed);
            MsgBoxLogged(QStringLiteral("Le diamètre du tuyau ne peut pas être supérieur à 100 mm"),
                         vbExclamation, windowTitle());
            return;
        }
        // Must come before WriteLoss and SelectPumps, which would still refuse on a red left from
        // the previous computation.
        SetBack(KD[0], kGrey);
        for (int i = 1; i <= 3; ++i)
            KLtot[size_t(i)]->setText(FigureText(r.equivalent[size_t(i)]));
        // The totals from KL[0] on are wired to Piping_Change, so without Busy each write would
        // start CalculC again before the others were done.
        Busy = true;
        KLtot[0]->setText(FigureText(r.equivalent[0]));
        KL[0]->setText(FigureText(r.length));
        KC90[0]->setText(FigureText(r.c90));
        KC45[0]->setText(FigureText(r.c45));
        KL90[0]->setText(FigureText(r.l90));
        KL45[0]->setText(FigureText(r.l45));
        Busy = false;
        WriteLoss();
        SelectPumps();
    });
    Busy = false;
}

// ---- List ----

void Pompes::SelectPumps()
{
    // Handed to the selection by pointer and quoted in the error report below, so it starts from 0
    // on each run.
    keyLength_ = 0;
    try {
        BusyPointer pointer;
        // Selected pumps are remembered by the number stored with their row, not by position,
        // because a new selection or sort order moves the rows.
        std::set<int> remembered;
        for (QListWidgetItem* item : List->selectedItems())
            remembered.insert(item->data(Qt::UserRole).toInt());
        // Raised before the list is cleared, since clearing already changes the selection.
        fillingList_ = true;
        List->clear();
        Graph->Image = QImage();
        Graph->update();
        Title->setText(ListTitle());
        Duty duty;
        const double v = Num(KV);
        // Whole litres, or 0 when the volume is outside the range DutyRefused accepts; the bounds
        // are the same so that CLng gets a value it can hold.
        duty.V = v > 0.5 && v < 2147483647.0 ? double(CLng(v)) : 0;
        duty.H = Num(KH);
        duty.Q = Num(KQ);
        duty.Hd = Num(KHPdC);
        LastVolume = duty.V;
        // A refused duty leaves the list empty under its title. The colours must be up to date by
        // now, so callers run WriteLoss first whenever an input that affects them has changed.
        const bool refused = IsRed(KQ) || IsRed(KTO) || IsRed(KD[0]) || IsRed(KV) || !std::isfinite(duty.H) ||
                             KHPdC->text().isEmpty() || KHPdC->text() == QStringLiteral("?");
        if (!refused) {
            duty.piping = Piping{Num(KD[0]), Num(KLtot[0])};
            duty.fullSpeed = Match[0]->isChecked();
            duty.current = Fab[0]->isChecked();
            duty.obsolete = Fab[1]->isChecked();
            duty.sorted = Tri[1]->isChecked();
            const std::vector<ListedPump> rows = Pumps::SelectPumps(PumpTable, duty, &keyLength_);
            // Repainting is held back while rows are added and reselected, so a long catalogue
            // appears in one go.
            List->setUpdatesEnabled(false);
            for (const ListedPump& r : rows) {
                auto* item = new QListWidgetItem(r.text);
                item->setData(Qt::UserRole, r.d);
                List->addItem(item);
            }
            bool any = false;
            for (int i = 0; i < List->count(); ++i)
                if (remembered.count(List->item(i)->data(Qt::UserRole).toInt())) {
                    // Done while fillingList_ is up, so several restored rows lead to the single
                    // List_Click below.
                    List->item(i)->setSelected(true);
                    any = true;
                }
            List->setUpdatesEnabled(true);
            // Lowered before List_Click, so the list is back in its normal state when the graph is
            // drawn for the restored selection.
            fillingList_ = false;
            if (any)
                List_Click();
        }
        // Also reached when the duty was refused, a path on which nothing else lowers the flag.
        fillingList_ = false;
        Imprimer->show();
    } catch (const RunError& e) {
        // Without this an error would leave the list deaf to later clicks.
        fillingList_ = false;
        ReportError(this, QStringLiteral("SelectPumps dans Pompes Length =") + SignPlaceText(keyLength_),
                    e.number, e.description, e.line);
    }
}

QStringList Pompes::Rows() const
{
    QStringList rows;
    for (int i = 0; i < List->count(); ++i)
        rows << List->item(i)->text();
    return rows;
}

QStringList Pompes::SelectedRows() const
{
    QStringList rows;
    // Walks the rows instead of asking for the selected items, so the result follows the order on
    // screen.
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->isSelected())
            rows << List->item(i)->text();
    return rows;
}

void Pompes::Match_Click(int index)
{
    // "Débit OK" needs no question: the second sort choice is called by power again and the list
    // is redone at once.
    if (index == 1) {
        Tri[1]->setText(QStringLiteral("Puissance"));
        SelectPumps();
        return;
    }
    const int answer = MsgBoxEx(32, windowTitle(),
                                QStringLiteral("Voulez-vous voir toutes les pompes de la base de données"
                                               "[B]à 100% de puissance ?[/B]"),
                                QStringLiteral("Oui"), QStringLiteral("Non"));
    // With every pump taken at full power the second sort choice is labelled by flow instead. This
    // comes before SelectPumps so that the label is right when the list appears.
    if (answer == 1)
        Tri[1]->setText(QStringLiteral("Débit"));
    else
        Match[1]->setChecked(true); // its own handler lists again for "Débit OK"
    // After a "Non" the list is left to the handler of Match[1]; calling SelectPumps here too
    // would fill it twice.
    if (answer == 1)
        SelectPumps();
}

void Pompes::Fab_Click(int)
{
    // The index is not needed, as SelectPumps reads both check boxes itself.
    SelectPumps();
}

void Pompes::Tri_Click(int)
{
    SelectPumps();
}

void Pompes::DB_Click()
{
    // Set before the window is shown, because the kind travels through this global and not as an
    // argument.
    G_NewObsKind = QStringLiteral("P");
    ShowNewObs(this);
}

// ---- Events ----

bool Pompes::eventFilter(QObject* watched, QEvent* event)
{
    // The release is handled and then still passed on to ToolForm, whose answer decides whether
    // the button receives it.
    if (watched == Imprimer && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        Imprimer_MouseUp(InputCodes::ButtonOf(mouse->button()), InputCodes::ShiftOf(mouse->modifiers()));
    }
    return ToolForm::eventFilter(watched, event);
}

void Pompes::resizeEvent(QResizeEvent* event)
{
    ToolForm::resizeEvent(event);
    // A resize can arrive before BuildControls has made these, and there is nothing to lay out
    // until then.
    if (!List || !Graph || !central_)
        return;
    // The width stays; the graph keeps its size at the bottom and the list takes the height between.
    const int minList = MinimumListHeight();
    const int client = central_->height();
    // With 826 pixels of content the graph starts at 826 - 276 - 6 = 544 and the list gets 544 - 4
    // - 396 = 144, the sizes set in BuildControls. At 900 they become 618 and 218. In a window too
    // low for both, the list keeps its three rows and the graph runs past the bottom edge.
    const int graphTop = std::max(client - Graph->height() - 6, List->y() + minList + 4);
    Graph->move(Graph->x(), graphTop);
    List->resize(List->width(), std::max(minList, graphTop - 4 - List->y()));
    List_Click(); // the graph again, at its new place
}
