/*
 * Measures colours on a photograph and derives a value for the cuvette from two chart rows. The
 * photograph passes through three stages: picture_ is the reduced original, fitted_ its copy at
 * the box's size, and Photo2->Image the working copy that gets level correction and inverted
 * marks. Right clicks take the black and white references, a left drag picks a rectangle, and
 * MeasureRectangle stores its figures in the row named by CurrentRow, then TSL_Click refreshes the
 * result. FitPhoto must come before CorrectLevels, since it replaces the working copy with an
 * uncorrected one. Busy, laying_, loading_ and StopSampling guard against events that arrive while
 * a step is still running.
 */
#include "Photometre.h"

#include "PhotoLoad.h"
#include "exposure.h"
#include "picturefile.h"
#include "testkit.h"

#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/dialogs/NumericInput.h"
#include "shell/formulas/Colour.h"
#include "shell/platform/WindowFrame.h"
#include "shell/tool/Files.h"
#include "shell/tool/ScreenFit.h"
#include "shell/tool/Widgets.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <cmath>

namespace {

using Widgets::Twips;

// A photograph is kept at most this wide or high: enough for any screen, and resizing the window
// never stretches a camera's full picture again.
constexpr int kKeptSide = 2048;

// Runs on the loading thread, so it touches no widget. The size is chosen before decoding ends:
// 6000 x 4000 is asked for as 2048 x 1365, while a picture already within the limit keeps its
// size. A null image goes back as it is, with the reason in refusal.
QImage LoadReduced(const QString& path, QString& refusal, const std::function<bool()>& isAbandoned)
{
    QImage img = Photo::ReadWholePicture(
        path,
        [](const QSize& full, QSize& scaled) {
            // A strip keeps a pixel across: a 1 × 3 000 strip reduced to 2 048 pixels high would have
            // none.
            if (std::max(full.width(), full.height()) > kKeptSide)
                scaled = full.scaled(kKeptSide, kKeptSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            return true;
        },
        &refusal, isAbandoned);
    return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB32);
}

// Packs three channels for ColourFromValue. Each is rounded before it is multiplied, otherwise the
// fraction of one channel would spill into the one below: 200.6, 100.2, 50 give 201 + 25600 +
// 3276800 = 3302601.
int ValueOf(double r, double g, double b)
{
    return static_cast<int>(CLng(r) + 256 * CLng(g) + 65536 * CLng(b));
}

} // namespace

Photometre::Photometre() : ToolForm(QStringLiteral("Photometre"), QStringLiteral("Photomètre"))
{
    auto* sheet = new QWidget(this);
    setCentralWidget(sheet);
    QFont bold = sheet->font();
    bold.setBold(true);
    QFont small = sheet->font();
    small.setPointSizeF(std::min(small.pointSizeF(), 8.0));

    // Kept after the box is resized: ResetControls returns to this size, AfterParameters measures
    // the margins against it, and FitPhoto takes its aspect when there is no photograph.
    photo1Design_ = Twips(120, 0, 7335, 4890).size();
    Photo2 = new PhotoBox(sheet);
    Photo2->setGeometry(Twips(120, 0, 7335, 4890));
    Frame = new QWidget(sheet);
    Frame->setGeometry(Twips(120, 4920, 7335, 2085));
    Frame->setFont(small);

    OpenFile = new QPushButton(QStringLiteral("Ouvrir une photo"), Frame);
    OpenFile->setGeometry(Twips(120, 240, 2415, 255));
    auto label = [&](const QString& text, const QRect& r) {
        QLabel* l = Widgets::Label(Frame, text, r, Qt::AlignCenter);
        // Without its own background filled, a label would not show the Window colour that
        // SetLabelColours gives it.
        l->setAutoFillBackground(true);
        return l;
    };
    Sample[0] = label(QString(), Twips(120, 600, 2415, 1005));
    Sample[0]->setWordWrap(true);
    Sample[1] = label(QStringLiteral("Noir"), Twips(120, 1680, 1200, 285));
    Sample[1]->setToolTip(QStringLiteral("Cliquer sur une zone noire avec le bouton droit"));
    Sample[2] = label(QStringLiteral("Blanc"), Twips(1440, 1680, 1080, 285));
    Sample[2]->setToolTip(QStringLiteral("Cliquer sur une zone blanche avec le bouton droit"));
    auto heading = [&](const QString& text, int left, int top) {
        auto* l = new QLabel(text, Frame);
        // Only the position is converted here; adjustSize then fits the heading to its text.
        l->move(Twips(left, top, 0, 0).topLeft());
        l->adjustSize();
    };
    heading(QStringLiteral("Charte de couleurs"), 3840, 240);
    heading(QStringLiteral("Cuvette"), 6120, 240);
    heading(QStringLiteral("Taux"), 3120, 600);

    const int columns[3] = {6120, 3720, 4920}; // row 0 is the cuvette, at the right
    for (int i = 0; i < 3; ++i) {
        auto box = [&](int top) { return Widgets::Box(Frame, Twips(columns[i], top, 1095, 285)); };
        Taux[i] = box(600);
        KS[i] = box(960);
        KH[i] = box(1320);
        KL[i] = box(1680);
        for (QLineEdit* b : {KS[i], KH[i], KL[i]})
            b->setReadOnly(true);
        // QLineEdit has no clicked signal, so eventFilter catches the press and calls Taux_Click.
        Taux[i]->installEventFilter(this);
    }
    // Row 0 is the cuvette: its Taux is the calculated result, whereas rows 1 and 2 take typed
    // chart values.
    Taux[0]->setReadOnly(true);
    Taux[0]->setFont(bold);
    const QString options[3] = {QStringLiteral("Saturation"), QStringLiteral("Teinte"),
                                QStringLiteral("Luminance")};
    const int lines[3] = {960, 1320, 1680};
    // The options are numbered from 1 to match TSL_Click, which tests TSL[1] and TSL[2].
    for (int k = 1; k <= 3; ++k) {
        TSL[k] = new QRadioButton(options[k - 1], Frame);
        TSL[k]->setGeometry(Twips(2560, lines[k - 1], 1150, 285));
        QFont f = small;
        f.setPointSizeF(7);
        TSL[k]->setFont(f);
        connect(TSL[k], &QRadioButton::clicked, this, [this, k] { TSL_Click(k); });
    }

    connect(OpenFile, &QPushButton::clicked, this, [this] { OpenFile_Click(); });
    connect(Photo2, &PhotoBox::MouseDown, this,
            [this](int b, double x, double y) { Photo2_MouseDown(b, x, y); });
    connect(Photo2, &PhotoBox::MouseMove, this,
            [this](int b, double x, double y) { Photo2_MouseMove(b, x, y); });
    connect(Photo2, &PhotoBox::MouseUp, this, [this](int b, double x, double y) { Photo2_MouseUp(b, x, y); });
    for (int i = 0; i < 3; ++i)
        connect(Taux[i], &QLineEdit::textChanged, this, [this, i] { Taux_Change(i); });

    ResetControls();
}

void Photometre::SetLabelColours(QLabel* label, int back, int text)
{
    QPalette p = label->palette();
    p.setColor(QPalette::Window, ColourFromValue(back));
    p.setColor(QPalette::WindowText, ColourFromValue(text));
    label->setPalette(p);
}

void Photometre::SetBoxBack(QLineEdit* box, int back, int text)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, ColourFromValue(back));
    // A negative text colour leaves the current one in place.
    if (text >= 0)
        p.setColor(QPalette::Text, ColourFromValue(text));
    box->setPalette(p);
}

void Photometre::ResetControls()
{
    // The window's show must not lay it out: the margins are measured after it.
    Busy = true;
    for (int i = 0; i < 3; ++i)
        for (QLineEdit* b : {Taux[i], KS[i], KH[i], KL[i]}) {
            b->clear();
            // Only Taux[1] and Taux[2], the boxes to type in, become white; the other ten get the
            // light grey of read-only figures.
            SetBoxBack(b, i == 0 || b != Taux[i] ? 224 + 256 * 224 + 65536 * 224 : 0xFFFFFF, 0);
        }
    SetLabelColours(Sample[0], 224 + 256 * 224 + 65536 * 224, 0);
    Sample[0]->clear();
    SetLabelColours(Sample[1], 0, 0xFFFFFF);
    SetLabelColours(Sample[2], 0xFFFFFF, 0);
    TSL[1]->setChecked(true);
    picture_ = QImage();
    fitted_ = QImage();
    Photo2->setGeometry(QRect(Photo2->pos(), photo1Design_));
    // bottom() is the last row inside the rectangle, so + 1 is the first row below it and + 2
    // leaves a small gap.
    Frame->move(Frame->x(), Photo2->geometry().bottom() + 1 + 2);
    Photo2->ClearImage();
    const QSize client = Twips(0, 0, 7515, 7050).size();
    // The design size excludes the menu bar, whose height depends on the width it has to wrap in.
    // A maximised window keeps its size.
    if (!isMaximized())
        resize(client.width(), client.height() + MenuBarHeight(*menuBar(), client.width()));
}

// Ends the setup that ResetControls began by raising Busy; until then LayoutPhoto returns at once.
// The margins are what the window has beyond the picture at its design size, so the picture must
// still have that size here.
void Photometre::AfterParameters()
{
    Busy = false;
    MarginW = width() - photo1Design_.width();
    MarginH = height() - photo1Design_.height();
    PhotoAspect = 3.0 / 2.0;
    HueNames = Photo::BuildHueNameTable();
}

void Photometre::resizeEvent(QResizeEvent* event)
{
    ToolForm::resizeEvent(event);
    if (!laying_)
        LayoutPhoto();
}

// Gives the picture the largest size of its own aspect that the window has room for, moves the
// panel under it and enlarges a window too small for both. The picture and its levels are then
// rebuilt from picture_, because the working copy had the old size.
void Photometre::LayoutPhoto()
{
    // A minimised window cannot be laid out either; it is left as it is.
    if (Busy || isMaximized() || isMinimized() || laying_)
        return;
    laying_ = true;
    int w = width(), h = height();
    if (w < Frame->width() + MarginW)
        w = Frame->width() + MarginW;
    double pw = w - MarginW;
    // The height at which the picture becomes as wide as the panel: a panel of 489 pixels at
    // aspect 1.5 needs 326, plus the margin.
    int lowest = static_cast<int>(std::ceil(Frame->width() / PhotoAspect)) + MarginH;
    // A picture far taller than wide (a strip of 3 x 301 pixels) would ask for a window taller than
    // any screen, tens of thousands of pixels drawn at every step: it is shown narrower instead. The
    // window grows no taller than the room its screen leaves it once its frame is drawn around it.
    const std::optional<ScreenRoom> on = RoomOnScreen(*this);
    if (on) {
        // At least one row of picture remains, even on a screen lower than the margins.
        const int tallest = std::max(on->room.height(), MarginH + 1);
        // A picture that would still be narrower than a pixel at the screen's height (a 1 x 3 000
        // strip) gains nothing from a taller window: the window keeps its size.
        if (lowest > tallest)
            lowest = (tallest - MarginH) * PhotoAspect >= 1 ? tallest : std::min(h, tallest);
    }
    if (h < lowest)
        h = lowest;
    double ph = h - MarginH;
    // The tighter side decides. Room for 600 x 300 at aspect 1.5 gives 450 x 300; room for 600 x
    // 500 gives 600 x 400.
    if (ph * PhotoAspect < pw)
        pw = std::max(ph * PhotoAspect, 1.0); // never drawn nowhere
    else
        ph = std::max(pw / PhotoAspect, 1.0);
    Photo2->setGeometry(Photo2->x(), Photo2->y(), static_cast<int>(pw), static_cast<int>(ph));
    Frame->move(Frame->x(), Photo2->y() + Photo2->height());
    // In a scroll area (a screen smaller than the window's design) the page holds the panel under
    // the photograph, so that scrolling reaches it.
    if (QWidget* page = Contents(); page && page != centralWidget()) {
        // The design's space below the panel, 7050 - 4920 - 2085 = 45 twips, is kept under its new
        // place. The page's minimum only grows here, as expandedTo never reduces a side.
        const int under = Twips(0, 0, 7515, 7050).height() - Twips(120, 4920, 7335, 2085).bottom() - 1;
        page->setMinimumSize(page->minimumSize().expandedTo(
            QSize(Frame->geometry().right() + 1, Frame->geometry().bottom() + 1 + under)));
    }
    const bool grown = w != width() || h != height();
    // laying_ is still up, so a resize event raised by this call does not start a second layout.
    if (grown)
        resize(w, h);
    // A window grown at the bottom of the screen is brought back whole onto it.
    if (grown && on && isVisible())
        FitToScreen();
    laying_ = false;
    // The box has its final size now, so the photograph is scaled for it; the fresh copy is
    // uncorrected and needs the levels again.
    FitPhoto();
    CorrectLevels(QStringLiteral("N"));
}

// Puts an unmarked, uncorrected copy of the photograph in the box, or a blank image when there is
// none. Outlines and level corrections made on the previous copy are lost, so callers reapply the
// levels.
void Photometre::FitPhoto()
{
    PhotoAspect = picture_.isNull() ? static_cast<double>(photo1Design_.width()) / photo1Design_.height()
                                    : static_cast<double>(picture_.width()) / picture_.height();
    if (picture_.isNull()) {
        Photo2->ClearImage();
    } else {
        // Smooth scaling is slow, so it is redone only when the box's size changed. The aspect may
        // be ignored because LayoutPhoto already shaped the box to it.
        if (fitted_.size() != Photo2->size())
            fitted_ = picture_.scaled(Photo2->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // QImage shares its pixels until one copy is written to, so marks drawn on Image leave
        // fitted_ unchanged.
        Photo2->Image = fitted_;
    }
    Photo2->show();
    Photo2->update();
}

void Photometre::OpenFile_Click()
{
    // The window's events keep turning during a load, so the button can be pressed again before
    // the first load ends.
    if (loading_)
        return;
    Guarded(QStringLiteral("OpenFile_Click"), [this] {
        const QString path = OpenImageDialog(QString(), QString(), this);
        if (path.isEmpty())
            return;
        Photo::LoadedPhoto loaded;
        if (!Photo::LoadOffTheWindow(
                this, loading_,
                [path](const auto& isAbandoned) {
                    // path is captured by value, as the load may still run after this method has
                    // returned.
                    Photo::LoadedPhoto made;
                    made.picture = LoadReduced(path, made.refusal, isAbandoned);
                    return made;
                },
                loaded))
            return; // the keeper closed the window
        const QImage& picture = loaded.picture;
        const QString& refusal = loaded.refusal;
        if (picture.isNull()) {
            // As in the other photo tools: the user is told, and the window keeps what it shows.
            MsgBoxLogged(Photo::RefusalMessage(refusal), vbExclamation, windowTitle());
            return;
        }
        // The references belong to the previous photograph. They are dropped before LayoutPhoto,
        // whose CorrectLevels would otherwise apply them to the new one.
        BlackSet = false;
        SetLabelColours(Sample[1], 0, 0xFFFFFF);
        WhiteSet = false;
        SetLabelColours(Sample[2], 0xFFFFFF, 0);
        picture_ = picture;
        // A new photograph may be scaled to the same size as the last; FitPhoto compares sizes
        // only and would keep showing the old one.
        fitted_ = QImage();
        // Sets PhotoAspect from the new picture, which LayoutPhoto needs to shape the box.
        FitPhoto();
        // LayoutPhoto leaves a maximised or minimised window alone, so the window must be back to
        // normal first.
        if (isMaximized() || isMinimized())
            showNormal();
        LayoutPhoto();
        Photo2->repaint();
        BoxShown = false;
        for (int i = 0; i < 3; ++i) {
            // The figures of all three rows go, but the chart values typed in Taux[1] and Taux[2]
            // stay.
            RowLightness[i] = 0;
            KL[i]->clear();
            KH[i]->clear();
            KS[i]->clear();
        }
        Taux[0]->clear();
    });
}

// Does nothing until both references are set. The correction rewrites Photo2->Image in place, so
// it must run once per copy: a second pass would correct pixels already corrected. "Y" repaints at
// once, another value leaves the repaint to the event loop.
void Photometre::CorrectLevels(const QString& refresh)
{
    if (!(BlackSet && WhiteSet))
        return;
    TestKit::CorrectPicture(Photo2->Image, TestKit::LevelsFrom(WhiteRef, BlackRef));
    if (refresh == QLatin1String("Y"))
        Photo2->repaint();
    else
        Photo2->update();
}

void Photometre::Photo2_MouseDown(int button, double x, double y)
{
    Guarded(QStringLiteral("Photo2_MouseDown"), [&] {
        if (button == 1) {
            const int px = static_cast<int>(Int(x)), py = static_cast<int>(Int(y));
            if (BoxShown)
                InvertFilled(Photo2->Image, {BoxX0, BoxY0}, {BoxX1, BoxY1});
            // Both corners start on the pressed point, so a click without a drag leaves an empty
            // rectangle that MeasureRectangle ignores.
            BoxX0 = BoxX1 = px;
            BoxY0 = BoxY1 = py;
            BoxShown = false;
            // This press may arrive from within MeasureRectangle's processEvents; the sweep then
            // ends after its current row.
            StopSampling = true;
            Photo2->update();
        } else if (button == 2 && !(BlackSet && WhiteSet)) {
            // References are read from the uncorrected picture, as the levels apply only once both
            // are set. Until then a further click on a tone of the same kind replaces its
            // reference; afterwards right clicks are ignored.
            const auto means = TestKit::ReferenceMeans(Photo2->Image, static_cast<int>(Int(x)),
                                                       static_cast<int>(Int(y)), true);
            const int colour = ValueOf(means[0], means[1], means[2]);
            // The tone itself decides which reference it becomes, so black and white can be
            // clicked in either order.
            if (TestKit::IsBlackReference(means)) {
                BlackRef = means;
                QPalette p = Sample[1]->palette();
                p.setColor(QPalette::Window, ColourFromValue(colour));
                Sample[1]->setPalette(p);
                BlackSet = true;
            } else {
                WhiteRef = means;
                QPalette p = Sample[2]->palette();
                p.setColor(QPalette::Window, ColourFromValue(colour));
                Sample[2]->setPalette(p);
                WhiteSet = true;
            }
            Photo2->update();
            CorrectLevels(QStringLiteral("Y"));
        }
    });
}

void Photometre::Photo2_MouseMove(int button, double x, double y)
{
    // Only the left button held alone draws: left and right together arrive as 3.
    if (button != 1)
        return;
    Guarded(QStringLiteral("Photo2_MouseMove"), [&] {
        const int px = static_cast<int>(Int(x)), py = static_cast<int>(Int(y));
        // Inverting the last outline a second time gives the picture back, so this must precede
        // the new outline and use the old corners.
        if (BoxShown)
            InvertOutline(Photo2->Image, {BoxX0, BoxY0}, {BoxX1, BoxY1});
        InvertOutline(Photo2->Image, {BoxX0, BoxY0}, {px, py});
        BoxX1 = px;
        BoxY1 = py;
        BoxShown = true;
        Photo2->update();
    });
}

// The release point is not used; the rectangle ends where the last move left it.
void Photometre::Photo2_MouseUp(int button, double, double)
{
    if (button != 1)
        return;
    Guarded(QStringLiteral("Photo2_MouseUp"), [this] { MeasureRectangle(); });
}

// Averages the points of the dragged rectangle, both corners included, and files the result under
// CurrentRow. The sweep inverts each point it has read and handles events after each row, so other
// handlers can run before it ends.
void Photometre::MeasureRectangle()
{
    // A click, or a drag within one row or one column, leaves the figures as they are.
    if (BoxX0 == BoxX1 || BoxY0 == BoxY1)
        return;
    StopSampling = false;
    // The corners as the drag left them: a press during the sweep moves the next rectangle's.
    const int x0 = BoxX0, x1 = BoxX1, y0 = BoxY0, y1 = BoxY1;
    // The sweep follows the drag's direction and leaves each loop on equality, after using the
    // last point: from 10 to 7 it reads 10, 9, 8 and 7.
    const int dx = x1 >= x0 ? 1 : -1, dy = y1 >= y0 ? 1 : -1;
    // The drag's outline is drawn inverted on the photograph: reading it so would mix the inverse of
    // its colours into the mean (a third of the points of a small rectangle). It goes while the
    // points are read and comes back afterwards.
    if (BoxShown)
        InvertOutline(Photo2->Image, {x0, y0}, {x1, y1});
    double r = 0, g = 0, b = 0;
    long long count = 0;
    QString counted;
    for (int y = y0;; y += dy) {
        for (int x = x0;; x += dx) {
            // A point dragged beyond the picture counts as white in the mean.
            QRgb c = qRgb(255, 255, 255);
            if (Photo2->Image.rect().contains(x, y)) {
                c = Photo2->Image.pixel(x, y);
                // The value was taken into c first, so the inversion that shows the sweep's
                // progress does not enter the sums.
                Photo2->Image.setPixel(x, y, qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c)));
            }
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
            ++count;
            if (x == x1)
                break;
        }
        // The swatch and the sweep show row by row; a press or a value box click stops the sweep.
        const int mean = ValueOf(r / count, g / count, b / count);
        SetLabelColours(Sample[0], mean, ContrastTextColour(mean));
        counted = QStringLiteral("Pixels analysés : ") + Str(static_cast<double>(count));
        Sample[0]->setText(counted);
        Photo2->repaint();
        QCoreApplication::processEvents();
        // The test follows a full row, so count is at least two here and the divisions have a
        // divisor. When stopped, the means cover only the rows read.
        if (y == y1 || StopSampling)
            break;
    }
    InvertFilled(Photo2->Image, {x0, y0}, {x1, y1});
    if (BoxShown)
        InvertOutline(Photo2->Image, {x0, y0}, {x1, y1});
    Photo2->update();

    // The figures come from whole channel values: a sum of 2410 over 12 points is 200.83 and
    // counts as 201.
    const int mr = static_cast<int>(CLng(r / count)), mg = static_cast<int>(CLng(g / count)),
              mb = static_cast<int>(CLng(b / count));
    const int row = std::clamp(CurrentRow, 0, 2);
    const int colour = mr + 256 * mg + 65536 * mb;
    // The hue box shows the measured colour itself as its background, with a text colour chosen to
    // stand out on it.
    SetBoxBack(KH[row], colour, ContrastTextColour(colour));
    const TestKit::RowFigures f = TestKit::FiguresOf(mr, mg, mb);
    RowHue[row] = f.hue;
    RowSaturation[row] = f.saturation;
    RowLightness[row] = f.lightness;
    KH[row]->setText(Str(f.hue) + QStringLiteral("°"));
    KS[row]->setText(Str(f.saturation) + QStringLiteral("%"));
    KL[row]->setText(Str(f.lightness) + QStringLiteral("%"));
    Sample[0]->setText(counted + QChar(10) + HueNames[Photo::HueEntry(f.hue)].name);
    // The result depends on this row's new figures; the argument is ignored.
    TSL_Click(0);
}

// Works out the cuvette's value from the option that is checked, not from the argument, so a
// measurement can call it too. Lightness is the default when neither of the first two options is
// checked.
void Photometre::TSL_Click(int)
{
    TestKit::Channel channel = TestKit::Channel::Lightness;
    const std::array<int, 3>* values = &RowLightness;
    if (TSL[1]->isChecked()) {
        channel = TestKit::Channel::Saturation;
        values = &RowSaturation;
    } else if (TSL[2]->isChecked()) {
        channel = TestKit::Channel::Hue;
        values = &RowHue;
    }
    const double t1 = TypedNumber(Taux[1]->text()), t2 = TypedNumber(Taux[2]->text());
    // The cuvette's lightness is passed for each channel, beside the three row figures and the two
    // typed chart values.
    const auto value = TestKit::CuvetteValue(channel, *values, RowLightness[0], t1, t2);
    // Chart values too large for a double give no reading.
    if (!value || !std::isfinite(*value) || std::fabs(*value) >= 1e15) {
        Taux[0]->clear();
        return;
    }
    Taux[0]->setText(Format3Sig(*value));
}

void Photometre::Taux_Change(int)
{
    // Clearing the boxes in ResetControls also emits textChanged; Busy keeps those changes out of
    // the filter.
    if (Busy)
        return;
    FilterNumericInput(Busy, Taux[std::clamp(CurrentRow, 0, 2)]);
}

// Makes the clicked row the one the next measurement fills. The picture is rebuilt without marks
// and its levels applied again, which is why BoxShown goes down: there is no outline left to
// invert back.
void Photometre::Taux_Click(int index)
{
    Guarded(QStringLiteral("Taux_Click"), [&] {
        FitPhoto();
        CorrectLevels(QStringLiteral("Y"));
        BoxShown = false;
        // The chosen row's box turns yellow (255 + 256 * 255 = red and green full), the other two
        // white.
        for (int i = 0; i < 3; ++i)
            SetBoxBack(Taux[i], i == index ? 255 + 256 * 255 : 0xFFFFFF);
        CurrentRow = index;
        // Choosing the cuvette clears its old reading, while the chart rows keep theirs for the
        // next calculation.
        if (index == 0) {
            Taux[0]->clear();
            KL[0]->clear();
        }
        StopSampling = true;
    });
}

// Sees a press before the box does and still hands the event on to ToolForm, whose answer decides
// whether the box receives it.
bool Photometre::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        for (int i = 0; i < 3; ++i)
            if (watched == Taux[i])
                Taux_Click(i);
    return ToolForm::eventFilter(watched, event);
}
