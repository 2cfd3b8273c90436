/*
 * Finds the colour of the light in a photograph and, from its exposure data, the illuminance, flux
 * and efficacy. LoadPhoto_Click reads the exposure data, paints the fitted picture and calls
 * Analyze, which averages a region, writes the mean into KR, KG and KB and ends in Calcul. Calcul
 * reads those boxes back, so measured and typed colours take the same path to the chart and
 * figures. ReadExif sets PhotoLux, from which ComputeLumens works out the flux, again at each
 * change of KLo, KLa or KW. Analysing silences the colour boxes while code fills them; Loading
 * does so for the white balance list.
 */
#include "SpectroPhoto.h"

#include "PhotoLoad.h"
#include "colourfigures.h"
#include "exposure.h"
#include "picturefile.h"

#include "shell/core/Numeric.h"
#include "shell/core/RunError.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/formulas/Colour.h"
#include "shell/tool/Files.h"
#include "shell/tool/Widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <cmath>
#include <limits>

namespace {

using Widgets::SetBack;
using Widgets::Twips;

const QString kNoTemperature = QStringLiteral("Couleur trop éloignée d'un rayonnement de corps noir.") +
                               QChar(10) +
                               QStringLiteral("Il n'est pas possible de calculer la température de couleur.");

} // namespace

// Decoded once and kept. Calcul paints on the copy it is given, which detaches from the kept chart
// at the first stroke, so every call starts from a bare chart.
QImage SpectroPhoto::ChartPicture()
{
    static const QImage chart =
        QImage(QStringLiteral(":/photo/charts/cie-475x534.png")).convertToFormat(QImage::Format_RGB32);
    return chart;
}

SpectroPhoto::SpectroPhoto() : ToolForm(QStringLiteral("SpectroPhoto"), QStringLiteral("Spectro-Photomètre"))
{
    QWidget* sheet = Widgets::Sheet(this, 8);
    QFont bold = sheet->font();
    bold.setBold(true);

    auto label = [&](const QString& text, int left, int top, int width, Qt::Alignment align = Qt::AlignLeft) {
        return Widgets::Label(sheet, text, Twips(left, top, width, 285), align);
    };
    // Grey marks a box the window fills, white one the user may type in. The colour locks nothing:
    // the grey boxes are made read-only by the two loops further down, and a new result box has to
    // be added to one of them.
    auto box = [&](int left, int top, int width, bool result) {
        QLineEdit* b = Widgets::Box(sheet, Twips(left, top, width, 285));
        SetBack(b, result ? Widgets::kGrey : Widgets::kWhite);
        return b;
    };

    // Row 1: the tank and the flux.
    label(QStringLiteral("Longueur de l'dudidure"), 120, 120, 2000);
    KLo = box(2160, 120, 900, false);
    label(QStringLiteral("cm"), 3120, 120, 400);
    label(QStringLiteral("Largeur de l'dudidure"), 3600, 120, 1900);
    KLa = box(5520, 120, 900, false);
    label(QStringLiteral("cm"), 6480, 120, 400);
    label(QStringLiteral("Puissance lumineuse"), 7080, 120, 1900);
    KP = box(9000, 120, 1095, true);
    label(QStringLiteral("Lumens"), 10155, 120, 800);
    // Row 2: the photograph, the power and the efficacy.
    LoadPhoto = new QPushButton(QStringLiteral("Sélectionner une photo à analyser"), sheet);
    LoadPhoto->setGeometry(Twips(120, 480, 3400, 330));
    LoadPhoto->setFont(bold);
    label(QStringLiteral("Puissance électrique"), 3600, 480, 1900);
    KW = box(5520, 480, 900, false);
    label(QStringLiteral("Watts"), 6480, 480, 600);
    label(QStringLiteral("Rendement"), 7080, 480, 1900);
    KEff = box(9000, 480, 1095, true);
    label(QStringLiteral("Lm/W"), 10155, 480, 800);
    // Row 3: white balance and colour temperature.
    label(QStringLiteral("Balance des blancs"), 120, 870, 2000);
    Wbal = new QComboBox(sheet);
    Wbal->setGeometry(Twips(2160, 840, 1300, 345));
    label(QStringLiteral("Température de couleur"), 3600, 870, 2400);
    KT = box(6000, 870, 1095, true);
    label(QStringLiteral("K ±"), 7140, 870, 400, Qt::AlignHCenter);
    Tp = box(7560, 870, 900, true);
    // Row 4: exposure and illuminance.
    label(QStringLiteral("Sensibilité"), 120, 1230, 1100);
    KISO = box(1260, 1230, 800, true);
    label(QStringLiteral("ISO"), 2100, 1230, 400);
    label(QStringLiteral("Vitesse 1/"), 2580, 1230, 1000, Qt::AlignRight);
    KV = box(3600, 1230, 800, true);
    label(QStringLiteral("è de seconde"), 4440, 1230, 1300);
    label(QStringLiteral("Ouverture"), 5760, 1230, 1000);
    KF = box(6780, 1230, 700, true);
    label(QStringLiteral("/F"), 7520, 1230, 300);
    label(QStringLiteral("Eclairement"), 7920, 1230, 1100);
    KE = box(9000, 1230, 1095, true);
    label(QStringLiteral("Lux"), 10155, 1230, 500);
    for (QLineEdit* b : {KT, Tp, KP, KEff, KE})
        b->setFont(bold);
    for (QLineEdit* b : {KISO, KV, KF, KE, KP, KEff, KT, Tp})
        b->setReadOnly(true);

    ExifList = new QListWidget(sheet);
    ExifList->setGeometry(Twips(14430 - 120 - 2775, 120, 2775, 1425));
    // Kept because ExifList_Click stretches the list and needs this height to shrink it again.
    exifListDesignHeight_ = ExifList->height();

    // The swatches and the colour boxes.
    Sample = new QLabel(sheet);
    Sample->setGeometry(Twips(120, 1680, 3495, 660));
    DomSample = new QLabel(sheet);
    DomSample->setGeometry(Twips(3645, 1680, 3495, 660));
    for (QLabel* l : {Sample, DomSample}) {
        l->setAutoFillBackground(true);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setFont(bold);
    }
    label(QStringLiteral("Composantes couleur"), 120, 2400, 3400, Qt::AlignHCenter);
    label(QStringLiteral("Tristimulus"), 3645, 2400, 3400, Qt::AlignHCenter);
    const int colLeft[6] = {120, 1290, 2460, 3645, 4815, 5985};
    const QString captions1[6] = {"R", "G", "B", "X", "Y", "Z"};
    const QString captions2[6] = {"Teinte", "Saturation", "Luminosité", "x", "y", "n"};
    // The addresses of the members, so that the loop can store each new box in its own field.
    // Captions, places and fields go by the same index: i = 4 makes KY above KYy at 4815.
    QLineEdit** row1[6] = {&KR, &KG, &KB, &KX, &KY, &KZ};
    QLineEdit** row2[6] = {&KH, &KS, &KL, &KXx, &KYy, &KN};
    for (int i = 0; i < 6; ++i) {
        label(captions1[i], colLeft[i], 2640, 1095, Qt::AlignHCenter);
        *row1[i] = box(colLeft[i], 2880, 1095, i >= 3);
        label(captions2[i], colLeft[i], 3240, 1095, Qt::AlignHCenter);
        *row2[i] = box(colLeft[i], 3480, 1095, true);
    }
    KZ->setFont(bold);
    for (QLineEdit* b : {KX, KY, KZ, KH, KS, KL, KXx, KYy, KN})
        b->setReadOnly(true);

    Photo2 = new PhotoBox(sheet);
    // Places are counted back from the page's lower right corner, 14430 by 9750, with a margin of
    // 120: the top here is 9750 - 120 - 5865 = 3765. A change of page size must be made in these
    // sums and in the client size below.
    Photo2->setGeometry(Twips(120, 9750 - 120 - 5865, 7020, 5865));
    PL = new PhotoBox(sheet);
    PL->setGeometry(Twips(14430 - 120 - 7140, 9750 - 120 - 8025, 7140, 8025));
    PL->Back = QColor(255, 255, 255);

    connect(LoadPhoto, &QPushButton::clicked, this, [this] { LoadPhoto_Click(); });
    connect(Wbal, &QComboBox::currentIndexChanged, this, [this] { Wbal_Click(); });
    // The three boxes share one handler; the name passed along tells them apart in an error
    // report.
    connect(KR, &QLineEdit::textChanged, this, [this] { KRGB_Change(KR, QStringLiteral("KR_Change")); });
    connect(KG, &QLineEdit::textChanged, this, [this] { KRGB_Change(KG, QStringLiteral("KG_Change")); });
    connect(KB, &QLineEdit::textChanged, this, [this] { KRGB_Change(KB, QStringLiteral("KB_Change")); });
    for (QLineEdit* b : {KLo, KLa, KW})
        connect(b, &QLineEdit::textChanged, this, [this] { ComputeLumens(); });
    connect(ExifList, &QListWidget::itemClicked, this, [this] { ExifList_Click(); });

    const QSize client = Twips(0, 0, 14430, 9750).size();
    FixPageSize(*sheet, client);
    ResetControls();
}

// Runs a handler's body under the name used to report its errors. A return inside f leaves only f,
// so code after a call to Run would still be carried out.
void SpectroPhoto::Run(const QString& procedure, const std::function<void()>& f)
{
    RunReported(this, procedure + QStringLiteral(" dans ColorTemp"), f);
}

// Colours are packed as red + 256 * green + 65536 * blue: red 255 with green 128 and no blue is
// 255 + 32768 = 33023.
void SpectroPhoto::SetColours(QLabel* label, int back, int text)
{
    QPalette p = label->palette();
    p.setColor(QPalette::Window, ColourFromValue(back));
    p.setColor(QPalette::WindowText, ColourFromValue(text));
    label->setPalette(p);
}

void SpectroPhoto::ResetControls()
{
    // The design contents: empty boxes, the set-up drawing, an empty list, the bare chart.
    const bool was = Analysing;
    Analysing = true; // nothing typed yet: the emptied boxes must not compute
    for (QLineEdit* b :
         {KR, KG, KB, KX, KY, KZ, KH, KS, KL, KXx, KYy, KN, KT, Tp, KISO, KV, KF, KE, KLo, KLa, KW, KP, KEff})
        b->clear();
    // The earlier value is put back, not simply false, so a reset leaves the state of the flag as
    // it found it.
    Analysing = was;
    ExifList->clear();
    ExifList->setFixedHeight(exifListDesignHeight_);
    Photo2->Image = SetUpDrawing(Photo2->size());
    Photo2->update();
    // With the flag down, a change of white balance no longer brings the old photograph back or
    // averages it.
    photoShown_ = false;
    painted_ = QImage();
    PL->Image = ChartPicture();
    PL->update();
    Sample->clear();
    SetColours(Sample, 0xFFFFFF, 0);
    DomSample->clear();
    DomSample->hide();
    // Clearing the list changes its current index, and that signal would start an analysis through
    // Wbal_Click.
    Loading = true;
    Wbal->clear();
    Loading = false;
}

void SpectroPhoto::AfterParameters()
{
    Run(QStringLiteral("Form_Load"), [this] {
        HueNames = Photo::BuildHueNameTable();
        // The first item added to an empty list becomes the current one, and the neutral setting
        // is then chosen by code; neither is a choice by the user, so both signals are ignored.
        Loading = true;
        Wbal->clear();
        for (const Photo::WhiteBalance& wb : Photo::WhiteBalanceTable())
            Wbal->addItem(wb.text);
        Wbal->setCurrentIndex(Photo::kNeutralWhiteBalance);
        Loading = false;
    });
}

void SpectroPhoto::LoadPhoto_Click()
{
    // Events go on turning while a photograph loads, so a second click can arrive here before the
    // first is done.
    if (loading_)
        return;
    Run(QStringLiteral("LoadPhoto_Click"), [this] {
        const QString path = OpenImageDialog(QString(), QString(), this);
        if (path.isEmpty())
            return;
        // The picture is checked before its exposure data is read: a refused file leaves every figure
        // on show as it was, the illuminance included.
        Photo::LoadedPhoto loaded;
        if (!Photo::LoadFittedOffTheWindow(this, loading_, path, Photo2->size(), loaded))
            return; // the keeper closed the window
        const QImage& picture = loaded.picture;
        const QSize& painted = loaded.painted;
        const QString& refusal = loaded.refusal;
        if (picture.isNull()) {
            MsgBoxLogged(Photo::RefusalMessage(refusal), vbExclamation, windowTitle());
            return;
        }
        PhotoPath = path;
        // The exposure data comes before the analysis: Analyze tests AutoWhiteBalance and Calcul
        // tests ExposureRejected, and both must belong to this photograph.
        ReadExif(loaded.bytes);
        // Analyze writes the colour boxes many times over; with the flag up those changes do not
        // each run Calcul.
        Analysing = true;
        PhotoWidth = painted.width();
        PhotoHeight = painted.height();
        // The photograph is laid over the set-up drawing from the top left corner, so the drawing
        // still shows where the picture does not reach.
        QImage shown = SetUpDrawing(Photo2->size());
        {
            QPainter p(&shown);
            if (PhotoWidth > 0 && PhotoHeight > 0)
                p.drawImage(QRect(0, 0, PhotoWidth, PhotoHeight), picture);
            // The path is written on the picture itself, in a colour that contrasts with one pixel
            // lying a line height in from the left and from the top. The minimum keeps that pixel
            // inside a very small image.
            const int h = p.fontMetrics().height();
            const QRgb at = shown.pixel(std::min(h, shown.width() - 1), std::min(h, shown.height() - 1));
            p.setPen(ColourFromValue(ContrastTextColour(qRed(at) + 256 * qGreen(at) + 65536 * qBlue(at))));
            // drawText takes the baseline, so the ascent puts the top of the letters at the
            // picture's upper edge.
            p.drawText(QPoint(0, p.fontMetrics().ascent()), PhotoPath);
        }
        // Kept before the analysis, which works on Photo2->Image; Wbal_Click starts again from
        // this copy.
        painted_ = shown;
        photoShown_ = true;
        Photo2->Image = shown;
        Photo2->show();
        // Painted at once, since Analyze holds the event loop and a mere update would wait.
        Photo2->repaint();
        Analyze();
    });
}

// Without a photograph on show, Analyze skips the averaging and Calcul runs again on whatever the
// colour boxes hold.
void SpectroPhoto::Wbal_Click()
{
    if (Loading)
        return;
    Analysing = true;
    // The photograph is read again as it was painted from the file, not as the last analysis left it.
    if (photoShown_)
        Photo2->Image = painted_;
    Analyze();
}

void SpectroPhoto::KRGB_Change(QLineEdit* box, const QString& name)
{
    if (Analysing)
        return;
    Run(name, [this, box] {
        // Writing the 0 fires this handler again. The inner call finds a text that is not empty
        // and goes straight to Calcul, so the repetition stops there.
        if (box->text().isEmpty())
            box->setText(QStringLiteral("0"));
        Calcul();
    });
}

void SpectroPhoto::Analyze()
{
    Run(QStringLiteral("Analyze"), [this] {
        if (AutoWhiteBalance) {
            MsgBoxLogged(QStringLiteral("La photo a été prise en balance des blancs automatique.") +
                             QChar(10) +
                             QStringLiteral("Il n'est pas possible de calculer la température de couleur."),
                         vbInformation, windowTitle());
            return;
        }
        // An empty list has the index -1, which becomes 0 here; the upper limit keeps the index
        // within the first three entries.
        const int index = std::clamp(Wbal->currentIndex(), 0, 2);
        const Photo::WhiteBalance& wb = Photo::WhiteBalanceTable()[index];
        Photo::ColourSums sums;
        if (photoShown_) {
            // The region comes from the size the photograph was painted at, not from the whole of
            // Photo2, which also holds the set-up drawing.
            const Photo::Region region = Photo::AnalysisRegion(QSize(PhotoWidth, PhotoHeight));
            // The sums are never reset between rows, so each pass shows the mean of all rows so
            // far: after the third row it covers three rows, and after region.bottom, which is
            // included, the whole region.
            for (int y = region.top; y <= region.bottom; ++y) {
                Photo::AddRegionRow(Photo2->Image, region, y, sums, true);
                std::array<double, 3> mean;
                // A painted photograph narrower than a pixel has rows without points: no mean.
                if (!Photo::BalancedMean(sums, wb, mean))
                    continue;
                KR->setText(Str(mean[0]));
                KG->setText(Str(mean[1]));
                KB->setText(Str(mean[2]));
                // Each part is rounded and held to 0..255 so that it cannot spill into its
                // neighbour in the packed colour. A mean of 260 would tint the swatch as 255,
                // while the box keeps 260 for Calcul's own range check.
                auto channel = [](double v) { return static_cast<int>(std::clamp<double>(CLng(v), 0, 255)); };
                const int back = channel(Val(KR->text())) + 256 * channel(Val(KG->text())) +
                                 65536 * channel(Val(KB->text()));
                SetColours(Sample, back, ContrastTextColour(back));
                Sample->setText(QStringLiteral("Pixels analysés : ") + Str(static_cast<double>(sums.count)));
                // Repainting inside the loop makes the progress visible, as no events are handled
                // until it ends.
                Photo2->repaint();
            }
        }
        Photo2->repaint();
        PL->show();
        // The boxes hold their final values, so from here on typing in them computes again.
        Analysing = false;
        Calcul();
    });
}

// Turns the three colour boxes into chart point, figures, temperature and dominant hue. It reads
// the boxes only, and so serves an analysis and a typed value alike.
void SpectroPhoto::Calcul()
{
    Run(QStringLiteral("Calcul"), [this] {
        QImage chart = ChartPicture();
        QPainter p(&chart);
        p.setRenderHint(QPainter::Antialiasing);
        const auto corners = Photo::TriangleCorners();
        p.setPen(QPen(Qt::white, 1));
        // The remainder closes the triangle: the sides are 0-1, 1-2 and 2-0.
        for (int k = 0; k < 3; ++k)
            p.drawLine(corners[k], corners[(k + 1) % 3]);
        // Ends the painter and puts the chart on show. Each way out of this function goes through
        // it exactly once, and nothing may be drawn with p afterwards. It also comes before the
        // messages, so the chart is already up to date behind them.
        auto show = [&] {
            p.end();
            PL->Image = chart;
            PL->update();
        };
        for (QLineEdit* b : {KX, KY, KZ, KXx, KYy, KN, KT})
            b->clear();
        // After a rejected exposure, or with a colour box still empty, only the bare chart and its
        // triangle are shown.
        if (ExposureRejected || KR->text().isEmpty() || KG->text().isEmpty() || KB->text().isEmpty())
            return show();
        const double r = TypedNumber(KR->text()), g = TypedNumber(KG->text()), b = TypedNumber(KB->text());
        auto inRange = [](double v) { return v >= 0 && v <= 255; }; // NaN fails too
        if (!inRange(r) || !inRange(g) || !inRange(b)) {
            show();
            MsgBoxLogged(QStringLiteral("Les composantes doivent être comprises entre 0 et 255"),
                         vbExclamation, windowTitle());
            return;
        }
        // The parts are rounded for the swatch alone; the figures below are computed from r, g and
        // b with their decimals.
        const int back = static_cast<int>(CLng(r) + 256 * CLng(g) + 65536 * CLng(b));
        QPalette sp = Sample->palette();
        sp.setColor(QPalette::Window, ColourFromValue(back));
        Sample->setPalette(sp);
        const Photo::ColourFigures f = Photo::ComputeColourFigures(r, g, b);
        // Without a chromaticity there is no point to mark, and the boxes cleared above stay
        // empty.
        if (!f.chromaticity)
            return show();
        KX->setText(FormatNumber(f.x, QStringLiteral("0.000")));
        KY->setText(FormatNumber(f.y, QStringLiteral("0.000")));
        KZ->setText(FormatNumber(f.z, QStringLiteral("0.000")));
        KXx->setText(FormatNumber(f.xc, QStringLiteral("0.000")));
        KYy->setText(FormatNumber(f.yc, QStringLiteral("0.000")));
        p.setPen(QPen(Qt::black, 1));
        // The guide lines end at row 486 and column 41, in pixels of this chart picture; another
        // chart would need other values.
        p.drawLine(QPointF(f.point.x(), 486), f.point);
        p.drawLine(QPointF(41, f.point.y()), f.point);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(f.point, 4, 4);
        show();
        // A temperature whose precision comes out infinite or not a number is treated as not
        // found.
        if (f.cctFound && std::isfinite(f.precision)) {
            KT->setText(FormatNumber(f.cct, QStringLiteral("#,###,##0")));
            Tp->setText(FormatNumber(f.precision, QStringLiteral("0%")));
        } else {
            KT->setText(QStringLiteral("?"));
            Tp->setText(QStringLiteral("?"));
            MsgBoxLogged(kNoTemperature, vbInformation, windowTitle());
        }
        KH->setText(Str(Int(f.hue)) + QStringLiteral("°"));
        // Saturation and lightness run on a scale where 239 is full: 120 gives 120 * 100 / 239 =
        // 50.2, and Int shows 50%.
        KS->setText(Str(Int(f.s * 100.0 / 239)) + QStringLiteral("%"));
        KL->setText(Str(Int(f.l * 100.0 / 239)) + QStringLiteral("%"));
        // The entry is looked up in HueNames only when a dominant hue was found; otherwise the
        // label is hidden, so no earlier hue stays on show.
        if (f.dominant) {
            const Photo::HueName& entry = HueNames[f.entry];
            SetColours(DomSample, entry.colour, ContrastTextColour(entry.colour));
            DomSample->setText(QStringLiteral("Teinte dominante : ") + entry.name);
            DomSample->show();
        } else {
            DomSample->hide();
        }
    });
}

// Fills the exposure boxes and the list from the photograph's bytes, and sets the two flags that
// Analyze and Calcul obey.
void SpectroPhoto::ReadExif(const QByteArray& photo)
{
    ExifList->clear();
    // Lowered before the reading, so that an error on the way does not leave the previous
    // photograph's flags in force.
    ExposureRejected = false;
    AutoWhiteBalance = false;
    const Photo::ExposureReading reading = Photo::InterpretExposure(Photo::ReadExifProperties(photo));
    ExposureRejected = reading.rejected;
    AutoWhiteBalance = reading.autoWhiteBalance;
    for (const QString& cause : reading.refusals)
        MsgBoxLogged(cause + QChar(10) + Photo::ExposureRefusalTail(), vbInformation, windowTitle());
    ExifList->addItems(reading.lines);
    KF->setText(Photo::FNumberText(reading.n));
    KV->setText(Photo::SpeedText(reading.v));
    KISO->setText(reading.iso);
    KE->clear();
    // Should the text give NaN, the test iso > 0 fails and KE stays empty.
    const double iso = ValOrNaN(reading.iso);
    if (iso > 0 && !ExposureRejected) {
        const double lux = Photo::PhotoIlluminance(reading.n, reading.v, iso);
        // Catches a division by zero or an overflow as well as figures of more than 15 digits.
        if (!std::isfinite(lux) || lux >= 1e15) {
            KE->setText(QStringLiteral("?"));
            return;
        }
        PhotoLux = lux;
        KE->setText(FormatNumber(PhotoLux, QStringLiteral("###,##0")));
        // The sizes may have been typed before the photograph was chosen, so the flux is worked
        // out here too.
        ComputeLumens();
    }
}

void SpectroPhoto::ComputeLumens()
{
    // Texts too large for a double read as nothing.
    auto read = [](QLineEdit* b) {
        const double v = TypedNumber(b->text());
        return std::isfinite(v) ? v : 0.0;
    };
    // Centimetres become metres, since lux times square metres gives lumens: 1000 lux over 120 by
    // 50 cm is 1000 * 1.2 * 0.5 = 600 lm, and with 40 W that makes 15 lm/W.
    const double lo = read(KLo) / 100, la = read(KLa) / 100, w = read(KW);
    const double lm = PhotoLux * lo * la;
    // Put as a negation so that NaN, which infinity times zero would give, also stops here. A
    // product that overflows to infinity passes and is shown as "?".
    if (!(lm > 0))
        return;
    // Beyond 15 digits a figure would turn to the exponent form: it shows "?" like an overflow.
    auto shown = [](double v) { return std::isfinite(v) && v < 1e15; };
    KP->setText(shown(lm) ? Photo::HundredsDotted(lm) : QStringLiteral("?"));
    // Without a power above zero there is nothing to divide by. Int drops the decimals: 15.8 shows
    // as 15.
    if (w > 0)
        KEff->setText(shown(lm / w) ? Str(Int(lm / w)) : QStringLiteral("?"));
}

void SpectroPhoto::ExifList_Click()
{
    if (ExifList->selectedItems().isEmpty())
        return;
    // ExifListHeight tells the two states apart: non-zero while the list is stretched, 0 at its
    // design size. The height to return to comes from exifListDesignHeight_.
    if (ExifListHeight != 0) {
        ExifList->setFixedHeight(exifListDesignHeight_);
        ExifListHeight = 0;
    } else {
        ExifListHeight = ExifList->height() * 15;
        // Stretches the list down to PL's lower edge. It then lies over part of the chart, hence
        // the raise.
        ExifList->setFixedHeight(PL->y() + PL->height() - ExifList->y());
        ExifList->raise();
    }
    // No row stays marked after the click, which served only to switch the height.
    ExifList->clearSelection();
    LoadPhoto->setFocus();
}
