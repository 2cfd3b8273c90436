/*
 * Works out how far a tank's bottom glass may overhang its stand, and the safety coefficient of
 * the overhang typed. The constructor builds the boxes, connects the button and ends with
 * ResetControls, which needs every box to exist. Calcul_Click parses the boxes into Kept, refuses
 * bad input one check at a time, completes Kept with the edge load and passes it to the
 * calculations. Loading and saving share the key table and BoxOfKey, and cover the typed values
 * but not the two results.
 */
#include "Portafo.h"

#include "fieldnumber.h"

#include "shell/core/Globals.h"
#include "shell/core/ListFile.h"
#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/drawing/ScreenImage.h"
#include "shell/tool/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>

using namespace Widgets;

namespace {

// Same order and number as the boxes in BoxOfKey, which pairs them by position. The words are
// written to the parameter file, so changing one makes values saved under the old word unknown on
// loading.
const char* const kKeys[] = {"Lo", "La", "H", "W", "EF", "EV", "CH", "PAF"};

// The bottom glass on its stand, the overhang beyond the stand's edge and the load at its free edge.
QPixmap Diagram(const QSize& size, qreal ratio)
{
    // At the screen's density `ratio`; the painter works in the label's own pixels.
    QImage image = ScreenImage(size, ratio, QColor(214, 214, 214));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    const qreal glassTop = h * 0.5, glassH = h * 0.05;
    const qreal standRight = w * 0.55, glassRight = w * 0.85;
    // Stand
    p.fillRect(QRectF(w * 0.08, glassTop + glassH, standRight - w * 0.08, h * 0.3), QColor(120, 120, 120));
    // Water over the bottom, the vertical pane at the free edge
    p.fillRect(QRectF(w * 0.08, h * 0.2, glassRight - w * 0.08 - w * 0.03, glassTop - h * 0.2),
               QColor(170, 190, 205));
    p.fillRect(QRectF(glassRight - w * 0.03, h * 0.12, w * 0.03, glassTop - h * 0.12), QColor(90, 110, 120));
    // Bottom glass
    p.fillRect(QRectF(w * 0.08, glassTop, glassRight - w * 0.08, glassH), QColor(60, 80, 90));
    // Overhang, a double arrow below the glass
    p.setPen(QPen(Qt::black, 2));
    const qreal ay = glassTop + glassH + h * 0.08;
    p.drawLine(QPointF(standRight, ay), QPointF(glassRight, ay));
    for (qreal x : {standRight, glassRight}) {
        // The barbs run inwards from each end, so both tips point outwards. The exact comparison
        // holds because x is a copy of standRight.
        const qreal d = x == standRight ? 8 : -8;
        p.drawLine(QPointF(x, ay), QPointF(x + d, ay - 5));
        p.drawLine(QPointF(x, ay), QPointF(x + d, ay + 5));
    }
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.drawLine(QPointF(standRight, glassTop + glassH), QPointF(standRight, ay + 10));
    p.drawLine(QPointF(glassRight, glassTop + glassH), QPointF(glassRight, ay + 10));
    p.drawText(QRectF(standRight, ay + 8, glassRight - standRight, 20), Qt::AlignCenter,
               QStringLiteral("Porte à faux"));
    // Resultant force at the free edge
    p.setPen(QPen(QColor(180, 0, 0), 3));
    // Middle of the vertical pane, half its 0.03 w width back from the free edge: at w = 400 the
    // pane spans 328 to 340 and fx is 334.
    const qreal fx = glassRight - w * 0.015;
    p.drawLine(QPointF(fx, h * 0.03), QPointF(fx, h * 0.1));
    p.drawLine(QPointF(fx, h * 0.1), QPointF(fx - 6, h * 0.1 - 9));
    p.drawLine(QPointF(fx, h * 0.1), QPointF(fx + 6, h * 0.1 - 9));
    // The painter must let go of the image before it is moved into the pixmap.
    p.end();
    return QPixmap::fromImage(std::move(image));
}

} // namespace

Portafo::Portafo() : ToolForm(QStringLiteral("Portafo"), QStringLiteral("Porte à faux"))
{
    auto* sheet = new QWidget(this);
    setCentralWidget(sheet);
    QFont small = sheet->font();
    small.setPointSizeF(7.5);
    sheet->setFont(small);
    Picture1 = new QLabel(sheet);
    Picture1->setGeometry(Twips(120, 120, 6975, 6135));
    Picture1->setPixmap(Diagram(Picture1->size(), Picture1->devicePixelRatioF()));

    // box points to the member itself, so the loop below can store each new widget in it.
    struct Field {
        QLineEdit** box;
        const char* label;
        int left, top;
    };
    const int tops[] = {6360, 6720, 7080, 7440};
    const Field fields[] = {
        {&Longueur, "Longueur [cm]", 1700, tops[0]},
        {&Largeur, "Largeur [cm]", 1700, tops[1]},
        {&Hauteur, "Hauteur [cm]", 1700, tops[2]},
        {&Water, "Hauteur d'eau [cm]", 1700, tops[3]},
        {&KEF, "Epaisseur du fond [mm]", 5880, tops[0]},
        {&KEV, "Epaisseur vitres verticales [mm]", 5880, tops[1]},
        {&KCH, "Charge additionnelle [kg]", 5880, tops[2]},
        {&KPAF, "Porte à faux [cm]", 5880, tops[3]},
    };
    for (const Field& f : fields) {
        // The box's left position tells the column. Labels end 60 twips before their box: 1700 -
        // 120 - 60 leaves 1520 on the left, 5880 - 2880 - 60 leaves 2940 on the right.
        const int labelLeft = f.left == 1700 ? 120 : 2880;
        Label(sheet, QString::fromUtf8(f.label), Twips(labelLeft, f.top, f.left - labelLeft - 60, 285),
              Qt::AlignRight | Qt::AlignVCenter);
        *f.box = Input(Box(sheet, Twips(f.left, f.top, 1095, 285)));
    }
    Calcul = new QPushButton(QStringLiteral("Calcul"), sheet);
    Calcul->setGeometry(Twips(120, 7800, 900, 285));
    Label(sheet, QStringLiteral("Coefficient de sécurité"), Twips(1050, 7800, 1710, 285),
          Qt::AlignRight | Qt::AlignVCenter);
    Coeff = Result(Box(sheet, Twips(2820, 7800, 1095, 285)));
    Label(sheet, QStringLiteral("Porte à faux max [cm]"), Twips(3960, 7800, 1860, 285),
          Qt::AlignRight | Qt::AlignVCenter);
    KPAFM = Result(Box(sheet, Twips(5880, 7800, 1095, 285)));
    for (QLineEdit* b : {Coeff, KPAFM}) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }
    // Tab goes down the left column, then the right one, then to the button. Nine widgets make
    // eight pairs, so the loop's 9 must follow the array's length.
    QWidget* order[] = {Longueur, Largeur, Hauteur, Water, KEF, KEV, KCH, KPAF, Calcul};
    for (int i = 0; i + 1 < 9; ++i)
        setTabOrder(order[i], order[i + 1]);
    connect(Calcul, &QPushButton::clicked, this, [this] { Calcul_Click(); });

    const QRect client = Twips(0, 0, 7140, 8130);
    FixPageSize(*sheet, client.size());
    ResetControls();
}

QString Portafo::ToolParameterFile() const
{
    return G_DataPath + QStringLiteral("/.par");
}

// Clears the results along with the inputs, and takes back the colour the last calculation gave
// the coefficient. Kept is not touched; the next calculation refills it.
void Portafo::ResetControls()
{
    for (QLineEdit* b : {Longueur, Largeur, Hauteur, Water, KEF, KEV, KCH, KPAF, KPAFM, Coeff})
        b->clear();
    SetBack(Coeff, kGrey);
}

// Null for an unknown key, which ReadParameter relies on; WriteParameters passes only words from
// the table and so gets a box each time.
QLineEdit* Portafo::BoxOfKey(const QString& key) const
{
    QLineEdit* const boxes[] = {Longueur, Largeur, Hauteur, Water, KEF, KEV, KCH, KPAF};
    for (int i = 0; i < 8; ++i)
        if (key == QLatin1String(kKeys[i]))
            return boxes[i];
    return nullptr;
}

// The value is taken from the reader only once the key is known, so a false return has consumed
// nothing.
bool Portafo::ReadParameter(const QString& key, ListReader& in)
{
    QLineEdit* box = BoxOfKey(key);
    if (!box)
        return false;
    box->setText(in.Next());
    return true;
}

// Saves the text as typed, one key and value per line, so even an entry that Calcul_Click would
// refuse comes back unchanged.
void Portafo::WriteParameters(LineWriter& out)
{
    for (const char* key : kKeys)
        out.Text(QLatin1String(key)).Text(BoxOfKey(QLatin1String(key))->text()).EndLine();
}

// The checks run from the most general to the most particular, and the first failure shows its
// message and ends the calculation.
void Portafo::Calcul_Click()
{
    using namespace Overhang;
    Guarded(QStringLiteral("Calcul_Click"), [this] {
        auto refuse = [this](const QString& text) { MsgBoxLogged(text, vbCritical, windowTitle()); };
        auto number = [](QLineEdit* b) { return TypedNumber(b->text()); };
        Kept.Lo = number(Longueur);
        Kept.La = number(Largeur);
        Kept.H = number(Hauteur);
        Kept.W = number(Water);
        // The glass is typed in millimetres and kept in centimetres like the other lengths: 12
        // becomes 1.2.
        Kept.EF = number(KEF) / 10;
        Kept.EV = number(KEV) / 10;
        const double load = number(KCH);
        const double overhang = number(KPAF);
        // Comes before the other checks, so that they and the formulas compare finite numbers
        // only.
        for (double v : {Kept.Lo, Kept.La, Kept.H, Kept.W, Kept.EF, Kept.EV, load, overhang})
            if (!Construction::Finite(v)) {
                refuse(QStringLiteral("Valeur trop grande"));
                return;
            }
        const QString refusal = DimensionRefusal(Kept.Lo, Kept.La, Kept.H, Kept.W);
        if (!refusal.isEmpty()) {
            refuse(refusal);
            return;
        }
        // A negative glass or load has no physical meaning and would keep the greatest overhang
        // above any typed one for every coefficient.
        if (Kept.EF < 0 || Kept.EV < 0) {
            refuse(QStringLiteral("L'épaisseur du verre ne peut pas être négative"));
            return;
        }
        if (load < 0) {
            refuse(QStringLiteral("La charge additionnelle ne peut pas être négative"));
            return;
        }
        // Must be set before the two calculations below, since they receive the load only through
        // Kept.
        Kept.Q = EdgeLoad(load, Kept.Lo, Kept.La);
        // The greatest overhang does not depend on the one typed, so it is shown before that one
        // is checked and stays on view if it is refused.
        const double xmax = MaxOverhang(Kept, kReference);
        KPAFM->setText(Construction::Finite(xmax) ? OneDecimalDown(xmax) : QStringLiteral("?"));
        if (!(overhang > 0)) {
            refuse(QStringLiteral("Le porte à faux doit être supérieur à 0"));
            return;
        }
        const Rating rating = SafetyCoefficient(Kept, number(KPAF));
        // A capped rating is a lower bound, hence the sign in front of it.
        Coeff->setText(rating.capped ? QStringLiteral(">") + OneDecimalDown(rating.s)
                                     : OneDecimalDown(rating.s));
        SetBack(Coeff, CoefficientColour(rating.s));
        // The coefficient and its colour are set before any message, so the user can read them
        // while it is open.
        switch (Judge(rating.s)) {
        case Verdict::Safe: break;
        case Verdict::Insufficient:
            MsgBoxLogged(QStringLiteral("Coefficient de sécurité insuffisant : diminuez le porte à faux !"),
                         vbExclamation, windowTitle());
            break;
        case Verdict::TooLow:
            MsgBoxLogged(QStringLiteral("Coefficient de sécurité trop faible"), vbInformation, windowTitle());
            break;
        }
    });
}
