// The recompute and drawing sequence of the light-distribution window: the pictures' layout, the
// source grid, the plan with its figures, and the busy mode of a drawing.

#include "Angles.h"

#include "graphlayout.h"
#include "planview.h"

#include "shell/core/Log.h"
#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/drawing/Translucent.h"
#include "shell/formulas/Colour.h"
#include "shell/keyboard/FocusKeeper.h"
#include "shell/keyboard/Handover.h"
#include "shell/tool/Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

using namespace Distribution;

namespace {
double V(const QLineEdit* box)
{
    return BoxNumber(box);
}
QColor Rgb(QRgb c)
{
    return QColor::fromRgb(c);
}

// The most spots, marks and bars one plan lays out for the copies of the ramp that show, and draws again
// for ramps on one another: a few hundred thousand take a moment (a ramp of a hundred by a hundred
// sources is twenty thousand, so ten such ramps are drawn whole), and more copies than that over one
// picture lie within a few pixels of one another.
constexpr long long PlanMostItems = 200000;
constexpr long long PlanMostRepeated = 200000;

// A source mark on the plan is always the same few pixels for one colour and angle: a 12-pixel disc
// in the source colour ringed in its complement, the angle written over it (an off source is a white
// dot). Drawn once, then copied for each source of a large layout.
constexpr int SpriteW = 64, SpriteH = 32;
// The sprite is made at the plan's pixel density, SpriteW × SpriteH in the plan's own pixels.
const QImage& MarkerSprite(int colourClass, int angle, const QColor& fill, const QColor& fore,
                           const QFont& font, qreal ratio)
{
    static QHash<std::pair<qint64, int>, QImage> cache;
    const std::pair<qint64, int> key{(static_cast<qint64>(colourClass) << 32) ^ (angle & 0xFFFFFFFF),
                                     qRound(ratio * 100)};
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    if (cache.size() > 64)
        cache.clear();
    QImage sprite =
        ScreenImage(QSize(SpriteW, SpriteH), ratio, Qt::transparent, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&sprite);
    p.setRenderHint(QPainter::Antialiasing);
    const QPoint c(SpriteW / 2, SpriteH / 2);
    if (colourClass == 0) {
        p.setPen(QPen(fore, 1));
        p.setBrush(fore);
        p.drawEllipse(c, 1, 1);
    } else {
        p.setPen(QPen(fore, 1));
        p.setBrush(fill);
        p.drawEllipse(c, 12, 12);
        const QString text = u' ' + QString::number(angle);
        const int d = static_cast<int>(text.size()) - 1;
        p.setFont(font);
        p.setPen(fore);
        p.drawText(c.x() - 4 * d, c.y() - 6 + QFontMetrics(font).ascent(), text);
    }
    p.end();
    return *cache.insert(key, sprite);
}

// Draws the plan's copies, each `copyRepeats` times in a row and the whole list `listRepeats` times, as
// the ramps lie; `drawCopy(c)` draws copy c (of `copies`) once, and `sizeOf(c)` is its items. Ramps on one
// another blend the same spots and set the same marks again: once a repeat leaves the picture as it
// was, every later one would leave it so too, and the run ends there. A run that still changes it stops
// when `repeatsLeft` items have been drawn again. `drawCopy` returns false when the keeper asked to
// stop; so does this.
template <class SizeOf, class DrawCopy>
bool DrawRepeated(std::size_t copies, long long copyRepeats, long long listRepeats, const QImage& picture,
                  long long& repeatsLeft, const SizeOf& sizeOf, const DrawCopy& drawCopy)
{
    const auto again = [&](long long times, long long size, const auto& once) {
        for (long long t = 0; t < times; ++t) {
            if (t > 0 && repeatsLeft <= 0)
                break;
            const QImage before = times > 1 ? picture.copy() : QImage();
            if (!once())
                return false;
            // A repeat costs its items and a look at the whole picture, as much as a few hundred items.
            if (t > 0)
                repeatsLeft -= std::max<long long>(size, 500);
            if (times > 1 && picture == before)
                break;
        }
        return true;
    };
    long long listSize = 0;
    for (std::size_t c = 0; c < copies; ++c)
        listSize += sizeOf(c);
    return again(listRepeats, listSize, [&] {
        for (std::size_t c = 0; c < copies; ++c)
            if (!again(copyRepeats, sizeOf(c), [&] { return drawCopy(c); }))
                return false;
        return true;
    });
}

// The plan's items of one kind copy by copy, each item drawn by `draw`, as DrawRepeated lays the copies.
template <class Item, class Draw>
bool DrawCopies(const std::vector<Item>& items, long long copyRepeats, long long listRepeats,
                const QImage& picture, long long& repeatsLeft, const Draw& draw)
{
    std::vector<std::size_t> starts;
    for (std::size_t k = 0; k < items.size(); ++k)
        if (k == 0 || items[k].copy != items[k - 1].copy)
            starts.push_back(k);
    starts.push_back(items.size());
    return DrawRepeated(
        starts.size() - 1, copyRepeats, listRepeats, picture, repeatsLeft,
        [&](std::size_t c) { return static_cast<long long>(starts[c + 1] - starts[c]); },
        [&](std::size_t c) {
            for (std::size_t k = starts[c]; k < starts[c + 1]; ++k)
                if (!draw(items[k]))
                    return false;
            return true;
        });
}

int HeldPixel(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, -10000000, 10000000));
}

// A light spot's pixel box from its corners, held within what a picture's coordinates can take.
QRect SpotBox(long long x1, long long y1, long long x2, long long y2)
{
    return QRect(HeldPixel(x1), HeldPixel(y1), HeldPixel(x2) - HeldPixel(x1), HeldPixel(y2) - HeldPixel(y1));
}

// A light spot of source colour `colour` (1 to 3) blended through a painter open on a picture of `size`.
void BlendSpotOn(QPainter& p, QSize size, const QRect& box, int colour, Translucent::Shape shape, int alpha)
{
    if (colour < 1 || colour > 3)
        RaiseError(9, QStringLiteral("Subscript out of range"));
    Translucent::BlendPictureInShape(p, size, box, Translucent::SpotPicture(colour), shape, alpha);
}

// The ramp's spots or marks drawn once, on a transparent picture of their own, to be laid over the
// plan at the place of every copy: light blended over light in a row builds up in the layer as it would
// on the plan, so the plan receives the same light. A copy lies whole pixels from the ramp's own place,
// at most a pixel from where each item's own rounding would put it.
struct CopyLayer {
    QImage image;
    QPoint origin;               // the plan pixel of its top-left corner, at the ramp's own place
    std::vector<QPoint> offsets; // every copy's place, plan pixels
    QPainter painter;

    CopyLayer(const PlanDrawing& plan, double scaleX, double scaleY)
    {
        for (const PlanPlace& p : plan.places)
            offsets.emplace_back(HeldPixel(Nearest(p.u * scaleX)), HeldPixel(Nearest(p.v * scaleY)));
    }
    // The part of the plan's plane (pixels, the ramp at its own place) that some copy brings into a
    // picture of `size`.
    QRect Shown(QSize size) const
    {
        int left = offsets.front().x(), right = left, top = offsets.front().y(), bottom = top;
        for (const QPoint& o : offsets) {
            left = std::min(left, o.x());
            right = std::max(right, o.x());
            top = std::min(top, o.y());
            bottom = std::max(bottom, o.y());
        }
        return QRect(QPoint(-right, -bottom), QPoint(size.width() - 1 - left, size.height() - 1 - top));
    }
    // Makes the layer over `region` of the plan's plane, at the density `ratio`.
    void Open(const QRect& region, qreal ratio)
    {
        origin = region.topLeft();
        if (region.isEmpty())
            return;
        image = ScreenImage(region.size(), ratio, Qt::transparent, QImage::Format_ARGB32_Premultiplied);
        painter.begin(&image);
    }
    bool IsOpen() const { return painter.isActive(); }
    QSize Size() const { return LogicalSize(image); }
    void Close()
    {
        if (painter.isActive())
            painter.end();
    }
    // Lays the layer over the plan at copy c's place.
    void LayOver(QPainter& plan, std::size_t c) const
    {
        if (!image.isNull())
            plan.drawImage(origin + offsets[c], image);
    }
};

// The layer of the ramp's marks the window drew last, with what it shows: every mark's centre, colour,
// angle and contour, then the picture's density, the label font and the source colours. A key of a
// ramp count or of the ramps' spacing moves the copies, not the ramp: its marks are laid over again.
struct KeptMarks {
    QPointer<QObject> window;
    std::vector<int> shows;
    QImage image;
    QPoint origin;
};
KeptMarks& MarksKept()
{
    static KeptMarks kept;
    return kept;
}
} // namespace

void Angles::Calcul_Click()
{
    Guarded(QStringLiteral("Calcul_Click"), [this] {
        TraceAdd(QStringLiteral("Calcul_Click dans Angles"));
        const QString refusal = DrawingRefusal(V(KL[1]), V(KL[2]), V(KH), V(KV), V(KS), V(KE), V(KI));
        if (!refusal.isEmpty()) {
            MsgBoxLogged(refusal, vbExclamation, Caption());
            return;
        }
        if (Mode[1]->isChecked()) {
            Auto();
            if (LitCount == 0)
                return;
        } else {
            InitSources(false);
        }
        CalculNecessaire();
        Dessiner(QStringLiteral("Faisceaux"));
        if (StopRequested)
            return;
        if (LimRef->isChecked())
            Dessiner(QStringLiteral("Réfraction"));
        if (Contour->isChecked())
            Dessiner(QStringLiteral("Contours"));
        Dessiner(QStringLiteral("Sources"));
        if (LitCount == 0)
            MsgBoxLogged(QStringLiteral("Aucune source allumée"), vbExclamation, Caption());
    });
}

void Angles::CalculNecessaire()
{
    if (Loading)
        return;
    Guarded(QStringLiteral("CalculNecessaire"), [this] {
        InitSources(false);
        Plan();
        Graph[1]->Cls();
        DrawTankSection(1);
        Graph[2]->Cls();
        DrawTankSection(2);
    });
}

void Angles::GraphInit(int lengthMm, int widthMm)
{
    Guarded(QStringLiteral("GraphInit"), [&] {
        GraphInputs in;
        in.lengthMm = lengthMm;
        in.widthMm = widthMm;
        in.kh = V(KH);
        in.ke = V(KE);
        in.ky = V(KY);
        in.kv = V(KV);
        in.ks = V(KS);
        in.survPos = SurvPos->currentIndex() < 0 ? 0 : SurvPos->currentIndex();
        in.ksurv1 = V(KSurv[1]);
        in.ksurv2 = V(KSurv[2]);
        in.frameWidth = Frame->width() * PictureBox::TwipsPerPixel;
        in.frameHeight = Frame->height() * PictureBox::TwipsPerPixel;
        in.windowWidth = sheet_->width() * PictureBox::TwipsPerPixel;
        in.windowHeight = sheet_->height() * PictureBox::TwipsPerPixel;
        const auto layout = LayOutGraphs(in);
        if (!layout)
            return;
        for (int i = 0; i < 3; ++i) {
            const GraphPlace& p = layout->graph[i];
            Graph[i]->setGeometry(Widgets::Twips(p.left, p.top, p.width, p.height));
            Graph[i]->ScaleWidth = p.scaleWidth;
            Graph[i]->ScaleHeight = p.scaleHeight;
        }
    });
}

void Angles::InitSources(bool redim)
{
    n[1] = SourcesAlong(V(KN[1]));
    n[2] = SourcesAlong(V(KN[2]));
    if (n[1] < 2)
        KDs[1]->setText(QStringLiteral("0"));
    if (n[2] < 2)
        KDs[2]->setText(QStringLiteral("0"));
    const double cx = Graph[0]->ScaleWidth / 2, cy = Graph[0]->ScaleHeight / 2;
    const double dx = 10 * V(KDs[1]), dy = 10 * V(KDs[2]);
    const int count = std::max(0, n[1]) * std::max(0, n[2]);
    if (redim)
        Src.assign(static_cast<std::size_t>(count) + 1, SourceRecord{});
    else if (static_cast<int>(Src.size()) < count + 1)
        Src.resize(static_cast<std::size_t>(count) + 1);
    const LitSummary lit = CountLit(Src, count, V(KR[1]), V(KR[2]));
    LitCount = lit.litCount;
    MeanAngle = lit.meanAngle;
    SrcNum->setText(Str(static_cast<double>(LitCount)));
    PlaceSources(Src, std::max(0, n[1]), std::max(0, n[2]), cx, cy, dx, dy,
                 static_cast<int>(NearestShort(V(KA[0]))));
}

void Angles::Switches(int index)
{
    Guarded(QStringLiteral("Switches"), [&] {
        KA[0]->setVisible(Split == 0);
        if (Split == index) {
            PRlabel[index]->setText(QStringLiteral("Répartie"));
            SetEnabledGrey(KDs[index], false);
            SetEnabledGrey(KN[index], false);
            SetEnabledGrey(KW[index], true);
        } else {
            PRlabel[index]->setText(QStringLiteral("Ponctuelle"));
            SetEnabledGrey(KDs[index], true);
            SetEnabledGrey(KN[index], true);
            SetEnabledGrey(KW[index], false);
        }
    });
}

void Angles::Ponctuelle_Click(int index)
{
    if (Loading)
        return;
    Guarded(QStringLiteral("Ponctuelle_Click"), [&] {
        if (!Ponctuelle[1]->isChecked() && !Ponctuelle[2]->isChecked())
            Ponctuelle[3 - index]->setChecked(true);
        Loading = true;
        if (Ponctuelle[1]->isChecked() && Ponctuelle[2]->isChecked()) {
            KA[0]->setVisible(true);
            Split = 0;
            KN[index]->setText(QStringLiteral("2"));
            KDs[index]->setText(KW[index]->text());
        } else {
            KA[0]->setVisible(false);
            KA[1]->setVisible(true);
            KA[2]->setVisible(true);
            Split = Ponctuelle[1]->isChecked() ? 2 : 1;
            KN[index]->setText(QStringLiteral("1"));
            KDs[index]->setText(QStringLiteral("0"));
            Mode[0]->setChecked(true);
            Mode_Click(0);
        }
        Loading = false;
        n[index] = SourcesAlong(V(KN[index]));
        Switches(index);
        InitSources(true);
        Allumer_Click();
        CalculNecessaire();
    });
}

bool Angles::IsBusy() const
{
    return busy_;
}

void Angles::SetBusy(bool busy)
{
    if (busy) {
        // The control the window's keyboard is on, even while a box answered a moment ago still has
        // the activation: the drawing greys the frame, which drops the keyboard, and gives it back at
        // its end. It is taken before the drawing hides its buttons: a button the keeper pressed gets
        // the keyboard back, so that a key typed after it is for that button, never for the box the
        // keyboard waited in meanwhile.
        // A drawing started under another keeps what the first one saw: the frame greyed since has
        // dropped it.
        const QPointer<QWidget> holder = busy_ ? nullptr : FocusKeeper::Holder(this);
        Graph[1]->Cls();
        Graph[2]->Cls();
        for (QPushButton* b : {Calcul, Allumer, RampSearch, PowAdj})
            b->hide();
        if (!busy_) {
            savedFocus_ = holder;
            keptCursor_ = {};
            // A box the keeper is in (not one the window's opening gave the keyboard, which shows its
            // text selected): a drawing run at the typing's pause must not leave "12" selected for the
            // "3" typed next to replace.
            auto* box = qobject_cast<QLineEdit*>(savedFocus_.data());
            if (box && isVisible() && QApplication::focusWidget() == box && !Handover::Opening(this))
                keptCursor_ = {box->text(), box->cursorPosition(), box->selectionStart(),
                               static_cast<int>(box->selectedText().size())};
        }
        ProgressBar[1]->resize(0, ProgressBar[1]->height());
        ProgressBar[1]->clear();
        ProgressBar[0]->show();
        ProgressBar[1]->show();
        ProgressBar[1]->raise();
        Frame->setEnabled(false);
        Graph[0]->setEnabled(false);
        // Commands that would start a drawing inside this one wait for its end.
        for (QAction* a : {HostAction(), Open, TemplateUse})
            a->setEnabled(false);
        if (!busy_) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            qApp->installEventFilter(this);
        }
        busy_ = true;
        eventsRanOnce_ = false;
        return;
    }
    ProgressBar[0]->hide();
    ProgressBar[1]->hide();
    for (QPushButton* b : {Calcul, Allumer, RampSearch, PowAdj})
        b->show();
    Graph[0]->setEnabled(true);
    Frame->setEnabled(true);
    for (QAction* a : {HostAction(), Open, TemplateUse})
        a->setEnabled(true);
    if (busy_) {
        QApplication::restoreOverrideCursor();
        qApp->removeEventFilter(this);
    }
    busy_ = false;
    Handover::Give(savedFocus_);
    auto* box = qobject_cast<QLineEdit*>(savedFocus_.data());
    if (box && keptCursor_.position >= 0 && box->hasFocus() && box->text() == keptCursor_.text) {
        if (keptCursor_.selectionLength > 0)
            box->setSelection(keptCursor_.selectionStart, keptCursor_.selectionLength);
        else {
            box->deselect();
            box->setCursorPosition(keptCursor_.position);
        }
    }
    keptCursor_ = {};
    savedFocus_ = nullptr;
}

void Angles::ProgressStep(long long counter, long long total, bool half)
{
    if (total <= 0)
        return;
    const double share = half ? 2.0 * total : static_cast<double>(total);
    // Thousands of sources move the bar by whole percents: the labels change only then.
    if (counter > 1 && Int(100.0 * counter / share) == Int(100.0 * (counter - 1) / share))
        return;
    const int width = static_cast<int>(ProgressBar[0]->width() * counter / share);
    ProgressBar[1]->resize(std::min(width, ProgressBar[0]->width()), ProgressBar[1]->height());
    ProgressBar[1]->setText(Str(Int(100.0 * counter / share)) + u'%');
}

void Angles::GradientH(long long x1, long long y1, long long x2, long long y2, int colour,
                       const QString& kind)
{
    RunReported(this, QStringLiteral("GradientH dans Angles"), [&] {
        const QRect box = SpotBox(x1, y1, x2, y2);
        const auto shape = Translucent::ShapeFromText(kind);
        const int alpha = Translucent::SpotAlpha(static_cast<double>(LitCount));
        if (QPainter* open = Graph[0]->ActivePainter()) {
            BlendSpotOn(*open, Graph[0]->PictureSize(), box, colour, shape, alpha);
        } else {
            if (colour < 1 || colour > 3)
                RaiseError(9, QStringLiteral("Subscript out of range"));
            Translucent::BlendPictureInShape(Graph[0]->Image, box, Translucent::SpotPicture(colour), shape,
                                             alpha);
        }
    });
}

// The tank seen from above (glass, belts, struts, overflow), centred on (cx, cy); the plan's inputs
// that describe it.
PlanInputs Angles::DrawTankPlan(double L, double W, double cx, double cy)
{
    AnglesPicture& g = *Graph[0];
    PlanInputs in;
    in.L = L;
    in.W = W;
    in.glass = GlassMm;
    in.belt1 = V(KBelt[1]);
    in.belt2 = V(KBelt[2]);
    in.strutN = V(StrutN);
    in.strutW = V(StrutW);
    in.strutD = V(StrutD);
    in.survPos = std::max(0, SurvPos->currentIndex());
    in.surv1 = V(KSurv[1]);
    in.surv2 = V(KSurv[2]);
    in.cx = cx;
    in.cy = cy;
    for (const PlanBox& b : TankPlan(in)) {
        if (b.filled)
            g.FillBox(b.x1, b.y1, b.x2, b.y2, Rgb(b.colour));
        else
            g.OutlineBox(b.x1, b.y1, b.x2, b.y2, Rgb(b.colour));
    }
    return in;
}

// The ramps over the tank, from the boxes and the source grid, at the picture's scale.
void Angles::SetSourceInputs(PlanInputs& in, double Y)
{
    const AnglesPicture& g = *Graph[0];
    in.kr1 = V(KR[1]);
    in.kr2 = V(KR[2]);
    in.kdr1 = V(KDr[1]);
    in.kdr2 = V(KDr[2]);
    in.Y = Y;
    in.ka1 = V(KA[1]);
    in.ka2 = V(KA[2]);
    in.kw1 = V(KW[1]);
    in.kw2 = V(KW[2]);
    in.pivot = Pivot->isChecked();
    in.split = Split;
    in.n1 = std::max(0, n[1]);
    in.n2 = std::max(0, n[2]);
    in.src = &Src;
    in.scaleX = ScaleX;
    in.scaleY = ScaleY;
    in.viewWidth = g.PictureSize().width() / ScaleX;
    in.viewHeight = g.PictureSize().height() / ScaleY;
    in.markHalfWidth = SpriteW / 2.0 / ScaleX;
    in.markHalfHeight = SpriteH / 2.0 / ScaleY;
    in.most = PlanMostItems;
    in.shareFrom = PlanShareFrom;
}

// The sources' spots of light and their marks, at each copy of the ramp; `srcnr` follows the source
// drawn, for the error report.
void Angles::DrawPlanSources(const PlanDrawing& plan, long long& repeatsLeft, int& srcnr)
{
    AnglesPicture& g = *Graph[0];
    long long counter = 0;
    const auto circles =
        std::count_if(plan.spots.begin(), plan.spots.end(), [](const PlanSpot& s) { return s.circle; });
    // Every copy's circles move the bar, whether drawn one by one or laid over as one copy.
    const long long allCircles = plan.shared ? circles * static_cast<long long>(plan.places.size()) : circles;
    const auto spotOn = [&](QPainter& p, QSize size, QPoint origin, const PlanSpot& s) {
        srcnr = s.source;
        LetEventsRun();
        if (StopRequested)
            return false;
        ++PlanItemsOneByOne;
        const Translucent::Shape shape =
            s.circle ? Translucent::Shape::Circle : Translucent::Shape::RoundRect;
        RunReported(this, QStringLiteral("GradientH dans Angles"), [&] {
            BlendSpotOn(p, size, SpotBox(s.x1, s.y1, s.x2, s.y2).translated(-origin), s.colour, shape,
                        Translucent::SpotAlpha(static_cast<double>(LitCount)));
        });
        if (s.circle)
            ProgressStep(std::min<long long>(++counter, allCircles), allCircles, false);
        return true;
    };
    QFont labelFont = g.font();
    const bool contour = Contour->isChecked();
    const auto markOn = [&](QPainter& p, QPoint origin, const PlanMarker& m) {
        LetEventsRun();
        if (StopRequested)
            return false;
        ++PlanItemsOneByOne;
        QColor fill, fore;
        if (m.colour < 0 || m.colour > 3)
            RaiseError(9, QStringLiteral("Subscript out of range"));
        if (m.colour != 0) {
            const int R = SourceColours[m.colour][1], G = SourceColours[m.colour][2],
                      B = SourceColours[m.colour][3];
            const int top = std::min(255, Max({R, G, B}) + Min({R, G, B}));
            fill = QColor(R, G, B);
            fore = QColor(top - R, top - G, top - B);
        } else {
            fore = fill = QColor::fromRgb(ColourToRgb(ContrastTextColour(68 + 256 * 32 + 65536 * 60)));
        }
        const QImage& sprite =
            MarkerSprite(m.colour, m.angle, fill, fore, labelFont, g.Image.devicePixelRatio());
        const QPoint centre = QPoint(g.PixelX(m.x), g.PixelY(m.y)) - origin;
        p.drawImage(centre.x() - SpriteW / 2, centre.y() - SpriteH / 2, sprite);
        if (m.colour != 0 && contour) {
            const int r = g.PixelX(m.radius);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Rgb(ContourColour), 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(centre, r, r);
            p.restore();
        }
        return true;
    };

    if (plan.shared) {
        // One copy's spots on a layer, then the layer at every copy's place; the same for the marks.
        const auto layOver = [&](CopyLayer& layer, long long items, bool spotsMoveTheBar) {
            return DrawRepeated(
                plan.places.size(), plan.copyRepeats, plan.listRepeats, g.Image, repeatsLeft,
                [&](std::size_t) { return items; },
                [&](std::size_t c) {
                    LetEventsRun();
                    if (StopRequested)
                        return false;
                    PlanItemsDrawn += items;
                    layer.LayOver(*g.ActivePainter(), c);
                    if (spotsMoveTheBar && c > 0 && circles > 0)
                        ProgressStep(counter = std::min<long long>(counter + circles, allCircles), allCircles,
                                     false);
                    return true;
                });
        };
        CopyLayer spots(plan, ScaleX, ScaleY);
        QRect reach;
        for (const PlanSpot& s : plan.spots)
            reach |= SpotBox(s.x1, s.y1, s.x2, s.y2);
        spots.Open(reach & spots.Shown(g.PictureSize()), g.Image.devicePixelRatio());
        bool goOn = true;
        for (std::size_t k = 0; k < plan.spots.size() && goOn && spots.IsOpen(); ++k)
            goOn = spotOn(spots.painter, spots.Size(), spots.origin, plan.spots[k]);
        spots.Close();
        if (goOn && layOver(spots, static_cast<long long>(plan.spots.size()), true)) {
            g.Refresh();
            CopyLayer marks(plan, ScaleX, ScaleY);
            QRect markReach;
            std::vector<int> shows;
            shows.reserve(plan.markers.size() * 5 + 16);
            for (const PlanMarker& m : plan.markers) {
                const QPoint centre(g.PixelX(m.x), g.PixelY(m.y));
                markReach |= QRect(centre.x() - SpriteW / 2, centre.y() - SpriteH / 2, SpriteW, SpriteH);
                int ring = -1;
                if (m.colour != 0 && contour) {
                    ring = g.PixelX(m.radius);
                    const int r = std::abs(ring) + 2;
                    markReach |= QRect(centre.x() - r, centre.y() - r, 2 * r + 1, 2 * r + 1);
                }
                shows.insert(shows.end(), {centre.x(), centre.y(), m.colour, m.angle, ring});
            }
            shows.push_back(qRound(g.Image.devicePixelRatio() * 100));
            shows.push_back(static_cast<int>(qHash(labelFont.key())));
            for (const auto& rgb : SourceColours)
                shows.insert(shows.end(), std::begin(rgb), std::end(rgb));
            // The marks of a ramp within a few pictures are kept whole, for the keys that only move
            // the copies; larger ones are cut to what this plan shows.
            const QSize size = g.PictureSize();
            const bool keep = static_cast<qint64>(markReach.width()) * markReach.height() <=
                              4LL * size.width() * size.height();
            KeptMarks& kept = MarksKept();
            if (keep && kept.window == this && kept.shows == shows) {
                marks.image = kept.image;
                marks.origin = kept.origin;
            } else {
                marks.Open(keep ? markReach : markReach & marks.Shown(size), g.Image.devicePixelRatio());
                for (std::size_t k = 0; k < plan.markers.size() && goOn && marks.IsOpen(); ++k)
                    goOn = markOn(marks.painter, marks.origin, plan.markers[k]);
                marks.Close();
                // The layer goes with the window that drew it.
                if (!property("marksKeptGoWithIt").toBool()) {
                    setProperty("marksKeptGoWithIt", true);
                    connect(this, &QObject::destroyed, [] { MarksKept() = {}; });
                }
                kept = {};
                if (goOn && keep)
                    kept = {this, std::move(shows), marks.image, marks.origin};
            }
            if (goOn)
                layOver(marks, static_cast<long long>(plan.markers.size()), false);
        }
    } else {
        DrawCopies(plan.spots, plan.copyRepeats, plan.listRepeats, g.Image, repeatsLeft,
                   [&](const PlanSpot& s) {
                       if (!spotOn(*g.ActivePainter(), g.PictureSize(), QPoint(), s))
                           return false;
                       ++PlanItemsDrawn;
                       return true;
                   });
        g.Refresh();
        DrawCopies(plan.markers, plan.copyRepeats, plan.listRepeats, g.Image, repeatsLeft,
                   [&](const PlanMarker& m) {
                       if (!markOn(*g.ActivePainter(), QPoint(), m))
                           return false;
                       ++PlanItemsDrawn;
                       return true;
                   });
    }
}

// The ramps' bars, at each copy.
void Angles::DrawPlanBars(const PlanDrawing& plan, long long& repeatsLeft)
{
    AnglesPicture& g = *Graph[0];
    DrawCopies(plan.bars, plan.copyRepeats, plan.listRepeats, g.Image, repeatsLeft, [&](const PlanBar& b) {
        LetEventsRun();
        if (StopRequested)
            return false;
        ++PlanItemsDrawn;
        ++PlanItemsOneByOne;
        g.FillBox(b.x1, b.y1, b.x2, b.y2, Rgb(SourceColour(b.colour)));
        return true;
    });
}

// The lit area and its efficiency, the outline of the light around the spots, and the spacings a
// ramp cannot keep.
void Angles::ShowPlanFigures(const PlanDrawing& plan, double L, double W)
{
    AnglesPicture& g = *Graph[0];
    SpotXmin = plan.spotXmin;
    SpotXmax = plan.spotXmax;
    SpotYmin = plan.spotYmin;
    SpotYmax = plan.spotYmax;
    Rmax = plan.rmax;

    Stot->setText(FormatLike(L * W / 1e6, 9));
    if (LitCount != 0) {
        Allumer->setText(QStringLiteral("Tout éteindre"));
        const Coverage c = ComputeCoverage(SpotXmax - SpotXmin, SpotYmax - SpotYmin, Rmax, L, W);
        LitArea = c.litArea;
        TankArea = c.tankArea;
        LostFraction = c.lostFraction;
        if (!std::isfinite(c.litArea) || !std::isfinite(c.ratio)) {
            Secl->setText(QStringLiteral("?"));
            KEff->setText(QStringLiteral("?"));
            SetBack(KEff, 255, 0, 0);
        } else if (c.litArea <= 0) {
            // Sources without a beam light nothing: no figures rather than a division by zero.
            Secl->clear();
            KEff->clear();
            SetBack(KEff, 255, 0, 0);
        } else {
            Secl->setText(FormatLike(LitArea, 9));
            KEff->setText(FormatLike(100 * c.ratio, 999) + u'%');
            if (c.inBand)
                SetBack(KEff, 224, 224, 224);
            else
                SetBack(KEff, 255, 0, 0);
        }
        if (Contour->isChecked() && std::isfinite(Rmax)) {
            const double m = static_cast<double>(Nearest(Rmax * std::sqrt(Pi5) / 2));
            g.OutlineBox(SpotXmin - m, SpotYmin - m, SpotXmax + m, SpotYmax + m, Rgb(ContourColour),
                         Qt::DotLine);
        }
        const double f = 24 / ScaleX;
        g.OutlineBox(SpotXmin - f, SpotYmin - f, SpotXmax + f, SpotYmax + f, Qt::black);
    } else {
        Allumer->setText(QStringLiteral("Tout allumer"));
        Secl->setText(QStringLiteral("0"));
        KEff->setText(QStringLiteral("0"));
    }
    for (int d = 1; d <= 2; ++d) {
        const double dim = V(Pivot->isChecked() ? KW[3 - d] : KW[d]);
        if (dim > V(KDr[d]) && V(KR[d]) > 1)
            SetBack(KDr[d], 255, 0, 0);
        else
            SetBack(KDr[d], 255, 255, 255);
    }
}

void Angles::Plan()
{
    const double L = V(KL[1]) * 10, W = V(KL[2]) * 10;
    if (V(KL[1]) < 1 || V(KL[2]) < 1) {
        MsgBoxLogged(QStringLiteral("La longueur ou la largeur ne peut pas être inférieure à 1"),
                     vbExclamation, Caption());
        return;
    }
    if (V(KL[1]) > 1000 || V(KL[2]) > 1000) {
        MsgBoxLogged(QStringLiteral("La longueur ou la largeur ne peut pas être supérieure à 1000"),
                     vbExclamation, Caption());
        return;
    }
    if (V(KY) == 0) {
        MsgBoxLogged(QStringLiteral("La hauteur ne peut pas être nulle"), vbExclamation, Caption());
        return;
    }
    int srcnr = 0;
    try {
        SetBusy(true);
        AnglesPicture& g = *Graph[0];
        const double Y = V(KY) * 10;
        const double cx = g.ScaleWidth / 2, cy = g.ScaleHeight / 2;
        ScaleX = g.PixelsPerUnitX();
        ScaleY = g.PixelsPerUnitY();
        g.BackColor = QColor(32, 32, 32);
        g.Cls();

        PlanInputs in = DrawTankPlan(L, W, cx, cy);
        InitSources(false);
        StopRequested = false;
        SetSourceInputs(in, Y);
        const PlanDrawing plan = LayOutPlan(in);
        PlanItemsDrawn = 0;
        PlanItemsOneByOne = 0;
        long long repeatsLeft = PlanMostRepeated;
        g.BeginBatch();
        DrawPlanSources(plan, repeatsLeft, srcnr);
        DrawPlanBars(plan, repeatsLeft);
        g.EndBatch();
        ShowPlanFigures(plan, L, W);
        if (StopRequested)
            g.Cls();
        g.Refresh();
        SetBusy(false);
    } catch (const RunError& e) {
        Graph[0]->EndBatch();
        SetBusy(false);
        ReportError(this,
                    QStringLiteral("Plan dans Angles - n(1) =") + Str(n[1]) + QStringLiteral("; n(2) =") +
                        Str(n[2]) + QStringLiteral("; srcnr =") + Str(srcnr),
                    e.number, e.description, e.line);
    }
}
