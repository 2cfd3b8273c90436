#include "LumAdjust.h"

#include "ModalWindow.h"
#include "cctadjust.h"
#include "shell/core/Globals.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/drawing/PictureBox.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/formulas/Colour.h"
#include "shell/formulas/LightFormulas.h"
#include "shell/tool/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <cmath>

using namespace CctAdjust;

namespace {

constexpr int kWhite = 0xFFFFFF;
constexpr int kBlue = 0xFF0000; // &HBBGGRR
constexpr int kRed = 0xFF;
constexpr int kGrey = 0xE0E0E0;

QColor Colour(int bgr)
{
    return QColor::fromRgb(QRgb(ColourToRgb(bgr)));
}

} // namespace

LumAdjust* LumAdjustWindow()
{
    static QPointer<LumAdjust> window;
    if (!window)
        window = new LumAdjust;
    return window;
}

LumAdjust::LumAdjust() : ToolForm(QStringLiteral("LumAdjust"), QStringLiteral("Adjust"))
{
    // The window's only menu is "Héberger".
    AideMenu()->menuAction()->setVisible(false);
    ForumAction()->setVisible(false);
    setWindowModality(Qt::ApplicationModal);
    diagram_ = QImage(QStringLiteral(":/catalogue/cie150.png"));
    BuildControls();
}

void LumAdjust::BuildControls()
{
    auto* c = new QWidget(this);
    setCentralWidget(c);

    MakeType = Widgets::Label(c, {}, {10, 6, 600, 20});
    QFont bold = MakeType->font();
    bold.setBold(true);
    MakeType->setFont(bold);

    Widgets::Label(c, QStringLiteral("CCT"), {84, 32, 76, 20}, Qt::AlignCenter);
    Widgets::Label(c, QStringLiteral("Objectif"), {10, 55, 70, 20});
    Goal = Widgets::Box(c, {84, 54, 76, 22}, Qt::AlignRight);
    Widgets::Label(c, QStringLiteral("K"), {166, 55, 20, 20});
    Widgets::Label(c, QStringLiteral("Calculée"), {10, 83, 70, 20});
    CCT = Widgets::Box(c, {84, 82, 76, 22}, Qt::AlignRight);
    CCT->setReadOnly(true);
    Widgets::Label(c, QStringLiteral("K"), {166, 83, 20, 20});

    PL = new PictureBox(c);
    PL->setGeometry(10, 118, 150, 150);
    PL->ScaleWidth = 150;
    PL->ScaleHeight = 150;
    PL->BackColor = Qt::white;

    Widgets::Label(c, QStringLiteral("Bleu"), {200, 32, 60, 20}, Qt::AlignCenter);
    Widgets::Label(c, QStringLiteral("Blanc"), {272, 32, 60, 20}, Qt::AlignCenter);
    CursorBlue = new QScrollBar(Qt::Vertical, c);
    CursorBlue->setGeometry(220, 54, 20, 180);
    CursorWhite = new QScrollBar(Qt::Vertical, c);
    CursorWhite->setGeometry(292, 54, 20, 180);
    for (QScrollBar* s : {CursorBlue, CursorWhite}) {
        // A drag shows the percentages as it goes and computes once the cursor is let go.
        s->setTracking(false);
        s->setSingleStep(1);
        s->setPageStep(10);
    }
    PercentBlue = Widgets::Box(c, {200, 242, 60, 22}, Qt::AlignCenter);
    PercentBlue->setReadOnly(true);
    // The signs stand centred in the gaps between the boxes, whole on any font.
    Widgets::Label(c, QStringLiteral("+"), {261, 243, 11, 20}, Qt::AlignHCenter);
    PercentWhite = Widgets::Box(c, {272, 242, 60, 22}, Qt::AlignCenter);
    PercentWhite->setReadOnly(true);
    Widgets::Label(c, QStringLiteral("="), {334, 243, 12, 20}, Qt::AlignHCenter);
    PercentAvg = Widgets::Box(c, {346, 242, 44, 22}, Qt::AlignCenter);
    PercentAvg->setReadOnly(true);
    Widgets::Label(c, QStringLiteral("%"), {393, 243, 12, 20});
    SetBack(CCT, kGrey);
    SetBack(PercentAvg, kGrey);

    Sample = new PictureBox(c);
    Sample->setGeometry(412, 32, 220, 236);
    Sample->BackColor = Qt::white;

    Timer = new QTimer(this);
    Timer->setInterval(500);

    connect(Goal, &QLineEdit::textChanged, this,
            [this] { Guarded(QStringLiteral("Goal_Change"), [this] { Goal_Change(); }); });
    connect(CursorBlue, &QScrollBar::sliderMoved, this, [this] { CursorBlue_Scroll(); });
    connect(CursorWhite, &QScrollBar::sliderMoved, this, [this] { CursorWhite_Scroll(); });
    connect(CursorBlue, &QScrollBar::valueChanged, this,
            [this] { Guarded(QStringLiteral("CursorBlue_Change"), [this] { CursorBlue_Change(); }); });
    connect(CursorWhite, &QScrollBar::valueChanged, this,
            [this] { Guarded(QStringLiteral("CursorWhite_Change"), [this] { CursorWhite_Change(); }); });
    connect(Timer, &QTimer::timeout, this, [this] { Timer_Timer(); });

    resize(644, 282 + menuBar()->sizeHint().height());
}

void LumAdjust::ResetControls()
{
    // The design values; the goal is filled at the first activation.
    const QSignalBlocker goal(Goal), blue(CursorBlue), white(CursorWhite);
    Goal->clear();
    CCT->clear();
    CursorBlue->setRange(0, 100);
    CursorBlue->setValue(0);
    CursorWhite->setRange(0, 100);
    CursorWhite->setValue(0);
    PercentBlue->clear();
    PercentWhite->clear();
    PercentAvg->clear();
    SetBack(Goal, kWhite);
    Timer->stop();
    SetBlueColours(kWhite, kBlue);
    sampleLines_.clear();
    Sample->Cls();
    PL->Cls();
    if (!diagram_.isNull())
        PL->Image = OnScreenImage(diagram_, *PL, PL->BackColor, QImage::Format_ARGB32_Premultiplied);
}

void LumAdjust::AfterParameters()
{
    MakeType->setText(Make);
}

void LumAdjust::AfterUnload()
{
    Activated = false;
    Timer->stop();
}

void LumAdjust::ShowModal()
{
    QPointer<LumAdjust> self(this);
    // Each showing is a fresh load, even after one that a failure cut short.
    if (IsLoaded())
        UnloadForm();
    LoadForm();
    if (!self || !IsLoaded())
        return;
    Form_Activate();
    if (!self || !IsLoaded())
        return;
    RunModalWindow(*this, QStringLiteral("LumAdjust"));
    if (self)
        UnloadForm();
}

void LumAdjust::Form_Activate()
{
    if (!Activated)
        Goal->setText(Format3Sig(InputCCT));
    Activated = true;
}

int LumAdjust::BluePercent() const
{
    return CursorBlue->maximum() - CursorBlue->value();
}

int LumAdjust::WhitePercent() const
{
    return CursorWhite->maximum() - CursorWhite->value();
}

void LumAdjust::ShowChannel(QScrollBar* cursor, QLineEdit* box)
{
    box->setText(ChannelText(cursor->maximum() - cursor->sliderPosition()));
    const int blue = CursorBlue->maximum() - CursorBlue->sliderPosition();
    const int white = CursorWhite->maximum() - CursorWhite->sliderPosition();
    PercentAvg->setText(AverageText(blue, white));
}

void LumAdjust::CursorBlue_Scroll()
{
    ShowChannel(CursorBlue, PercentBlue);
}

void LumAdjust::CursorWhite_Scroll()
{
    ShowChannel(CursorWhite, PercentWhite);
}

void LumAdjust::CursorBlue_Change()
{
    ShowChannel(CursorBlue, PercentBlue);
    ComputeMixCct();
    if (!Searching)
        ShowAdjustResults();
}

void LumAdjust::CursorWhite_Change()
{
    ShowChannel(CursorWhite, PercentWhite);
    ComputeMixCct();
    if (!Searching)
        ShowAdjustResults();
}

float LumAdjust::NativeBlue()
{
    // Worked out once per luminaire: every cursor step of a search needs it.
    if (nativeBlueFor_ != NativCCT) {
        nativeBlue_ = BlueFractionForCct(NativCCT);
        nativeBlueFor_ = NativCCT;
    }
    return nativeBlue_;
}

void LumAdjust::ComputeMixCct()
{
    const Mix m = ChannelMix(NativeBlue(), BluePercent(), WhitePercent());
    if (m.lit) {
        MixBlueShare = m.blueShare;
        MixCctValue = m.cct;
    } else {
        MixCctValue = 0;
    }
    CCT->setText(CctText(MixCctValue));
    if (TypedNumber(PercentBlue->text()) > 100) {
        Timer->start();
    } else {
        Timer->stop();
        SetBlueColours(kWhite, kBlue);
    }
}

void LumAdjust::Timer_Timer()
{
    const QPalette p = PercentBlue->palette();
    const QColor text = p.color(QPalette::Text), back = p.color(QPalette::Base);
    QPalette swapped = p;
    swapped.setColor(QPalette::Text, back);
    swapped.setColor(QPalette::Base, text);
    PercentBlue->setPalette(swapped);
}

void LumAdjust::SetBack(QLineEdit* box, int colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, Colour(colour));
    box->setPalette(p);
}

void LumAdjust::SetBlueColours(int text, int back)
{
    QPalette p = PercentBlue->palette();
    p.setColor(QPalette::Text, Colour(text));
    p.setColor(QPalette::Base, Colour(back));
    PercentBlue->setPalette(p);
}

void LumAdjust::ClearSample()
{
    Sample->BackColor = Qt::white;
    Sample->Cls();
    sampleLines_.clear();
}

void LumAdjust::Goal_Change()
{
    // Back to blue 0 % / white 100 %, each move running its cursor's own handler.
    CursorBlue->setValue(100);
    CursorBlue->setMaximum(100);
    CursorWhite->setValue(0);
    // Narrowing the range moves no cursor: a blue box still showing a pushed channel is redone here.
    if (PercentBlue->text() != ChannelText(BluePercent()))
        CursorBlue_Change();
    MixCctValue = G_WhiteLedCct;

    const double goal = TypedNumber(Goal->text());
    if (!(goal > MixCctValue)) {
        SetBack(Goal, kRed);
        ClearSample();
        return;
    }
    SetBack(Goal, kWhite);
    Searching = true;
    auto apply = [this](const SearchResult& s) {
        if (!s.set)
            return;
        if (s.blueMax > CursorBlue->maximum())
            CursorBlue->setMaximum(s.blueMax);
        CursorBlue->setValue(CursorBlue->maximum() - s.blue);
        CursorWhite->setValue(CursorWhite->maximum() - s.white);
    };
    const SearchResult first = SearchChannels(goal, Percent, NativeBlue(), MixCctValue, 100, false);
    apply(first);
    if (goal > MixCctValue) {
        const QString start = QStringLiteral("Il n'est pas possible d'obtenir une CCT de ") + Goal->text() +
                              QStringLiteral("K avec une puissance globale de ") + PercentAvg->text() + u'%';
        // With the white channel already off there is nothing left to give to the blue one.
        bool push = false;
        if (first.whiteEmpty || WhitePercent() <= 0) {
            MsgBoxLogged(start + QStringLiteral(", même avec le canal blanc éteint."), vbExclamation,
                         windowTitle());
        } else {
            push = MsgBoxEx(vbQuestion, windowTitle(),
                            start + QStringLiteral(" même avec le canal bleu à 100%.") + u'\n' +
                                QStringLiteral("Certains luminaires permettent de dépasser cette limite.") +
                                QStringLiteral("\r\n") +
                                QStringLiteral("Voulez-vous pousser le canal bleu au-delà de 100% ?"),
                            QStringLiteral("Oui"), QStringLiteral("Non")) == 1;
        }
        if (push) {
            const SearchResult second =
                SearchChannels(goal, Percent, NativeBlue(), MixCctValue, CursorBlue->maximum(), true);
            apply(second);
            if (goal > MixCctValue)
                MsgBoxLogged(QStringLiteral("Il n'est pas possible d'obtenir une CCT de ") + Goal->text() +
                                 QStringLiteral("K avec une puissance globale de ") + PercentAvg->text() +
                                 QStringLiteral("%, même avec le canal blanc éteint."),
                             vbExclamation, windowTitle());
        }
    }
    PercentBlue->setText(ChannelText(BluePercent()));
    PercentWhite->setText(ChannelText(WhitePercent()));
    Searching = false;
    ComputeMixCct();
    ShowAdjustResults();
}

void LumAdjust::DrawPoint()
{
    PL->Cls();
    if (!diagram_.isNull())
        PL->Image = OnScreenImage(diagram_, *PL, PL->BackColor, QImage::Format_ARGB32_Premultiplied);
    const Point at = DiagramPixel(MixChromaticity(MixBlueShare));
    const std::array<double, 3> rgb = LightColour(MixChromaticity(MixBlueShare));
    PL->Circle(at.x, at.y, 3, Qt::black, Colour(FadedColour(rgb, 1)));
    PL->Refresh();
}

void LumAdjust::ShowAdjustResults()
{
    const Surface top =
        SurfaceLight(LuxTop, PARTop, Percent, InputCCT, MixCctValue, BluePercent(), WhitePercent());
    Sample->BackColor = Qt::white;
    Sample->Cls();
    DrawPoint();
    const std::array<double, 3> rgb = LightColour(MixChromaticity(MixBlueShare));

    // The sample works in twips: one line of colour per pixel row, from the surface down.
    Sample->ScaleWidth = Sample->WidthTwips();
    Sample->ScaleHeight = Sample->HeightTwips();
    const double width = Sample->ScaleWidth, height = Sample->ScaleHeight;
    double h = TypedNumber(G_AdjustWaterHeight); // the height box's text, as typed
    if (!std::isfinite(h))
        h = 0;
    Sample->BeginBatch();
    // Each row a box down to the next one: on a scaled desktop a row is more than one device pixel,
    // and lines one point apart would leave a blank device row every few.
    for (int i = 0; i <= int(height); i += PictureBox::TwipsPerPixel)
        Sample->FillBox(0, i, width, i + PictureBox::TwipsPerPixel,
                        Colour(FadedColour(rgb, WaterTransmission(i * h / height))));
    Sample->EndBatch();

    auto colourAt = [this](double x, double y) {
        const QSize size = Sample->PictureSize();
        const QPoint p(std::clamp(Sample->PixelX(x), 0, size.width() - 1),
                       std::clamp(Sample->PixelY(y), 0, size.height() - 1));
        const QColor c = Sample->PixelAt(p);
        return Colour(ContrastTextColour(c.red() + 256 * c.green() + 65536 * c.blue()));
    };
    const double th = Sample->TextHeight(QStringLiteral("X"));
    auto startOf = [&](const QString& t) { return width / 2 - Sample->TextWidth(t) / 2; };
    sampleLines_.clear();
    if (CCT->text() == QStringLiteral("???")) {
        sampleLines_ = {QStringLiteral("CCT inconnue"), QStringLiteral("impossible de calculer"),
                        QStringLiteral("éclairement et PAR")};
        const double ys[3] = {height / 2 - 1.5 * th, height / 2 - 0.5 * th, height / 2 + 0.5 * th};
        const QColor ink = colourAt(startOf(sampleLines_[0]), ys[0]);
        for (int k = 0; k < 3; ++k)
            Sample->Print(startOf(sampleLines_[k]), ys[k], sampleLines_[k], ink);
    } else {
        const std::array<QString, 3> lines = ColumnLines(top, h);
        const double ys[3] = {0, height / 2 - th / 2, height - th};
        for (int k = 0; k < 3; ++k) {
            sampleLines_ << lines[size_t(k)];
            const double x = startOf(lines[size_t(k)]);
            Sample->Print(x, ys[k], lines[size_t(k)], colourAt(x, ys[k]));
        }
    }
    Sample->Refresh();
}
