/*
 * Turns a picture of a spectrum graph into a colour, a point on the colour chart and a colour
 * temperature. Loading paints the photograph into Graph and clears BackSet; a right click stores
 * the background colour, and only then does the release of a left drag pass its frame to Scan.
 * Scan reads Graph->Image, the same image the drag outline is drawn into, so the outline must be
 * gone first. The results go to PL and Sample, while Graph2 takes Graph's place to show the trace.
 * The flags scanning_ and loading_ keep a click from starting work on top of work in progress.
 */
#include "SpectroCCT.h"

#include "PhotoLoad.h"
#include "photoanalysis.h"
#include "picturefile.h"
#include "spectrum.h"

#include "shell/core/Numeric.h"
#include "shell/dialogs/MsgBox.h"
#include "shell/formulas/Colour.h"
#include "shell/tool/Files.h"
#include "shell/tool/Widgets.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <cmath>

using Widgets::Twips;

// The resource is decoded on the first call and kept. QImage shares its data until one copy is
// written to, so Scan can draw on the copy it gets and the kept chart stays bare.
QImage SpectroCCT::ChartPicture()
{
    static const QImage chart =
        QImage(QStringLiteral(":/photo/charts/cie-372x418.png")).convertToFormat(QImage::Format_RGB32);
    return chart;
}

// One text for two uses: the prompt after the right click, and the message when a drag gives no
// usable frame.
QString SpectroCCT::DragInstruction()
{
    return QStringLiteral("Cliquez et maintenez le bouton gauche sur l'axe horizontal au niveau de 400 nm") +
           QChar(10) +
           QStringLiteral("puis tirez un rectangle passant par 700 nm sur l'axe, et le point le plus haut du "
                          "graphique.");
}

SpectroCCT::SpectroCCT() : ToolForm(QStringLiteral("SpectroCCT"), QStringLiteral("Spectro-CCT"))
{
    QWidget* sheet = Widgets::Sheet(this, 8);
    QFont bold = sheet->font();
    bold.setBold(true);

    LoadPhoto = new QPushButton(QStringLiteral("Sélectionner une photo à analyser"), sheet);
    // Wider than designed: the caption is set in a wider font than the original's.
    LoadPhoto->setGeometry(Twips(120, 0, 3600, 615));
    LoadPhoto->setFont(bold);
    Sample = new QLabel(sheet);
    Sample->setGeometry(Twips(3825, 0, 2775, 615));
    Sample->setAlignment(Qt::AlignCenter);
    Sample->setAutoFillBackground(true);
    Instruction = new QLabel(sheet);
    Instruction->setGeometry(Twips(6750, 30, 8010, 600));
    Instruction->setAlignment(Qt::AlignCenter);
    Instruction->setFont(bold);
    Instruction->setWordWrap(true);

    PL = new PhotoBox(sheet);
    PL->setGeometry(Twips(120, 720, 5580, 6225));
    Graph2 = new PhotoBox(sheet);
    Graph2->setGeometry(Twips(5760, 720, 9000, 6000));
    Graph2->Back = palette().color(QPalette::Light);
    // Graph spans the places of both PL and Graph2 (120 to 14760 across, where Graph2 ends at 5760
    // + 9000). Raised, it covers them; hiding it in Scan uncovers the chart and the trace
    // together.
    Graph = new PhotoBox(sheet);
    Graph->setGeometry(Twips(120, 720, 14640, 6240));
    Graph->raise();

    connect(LoadPhoto, &QPushButton::clicked, this, [this] { LoadPhoto_Click(); });
    connect(Graph, &PhotoBox::MouseDown, this,
            [this](int b, double x, double y) { Graph_MouseDown(b, x, y); });
    connect(Graph, &PhotoBox::MouseMove, this,
            [this](int b, double x, double y) { Graph_MouseMove(b, x, y); });
    connect(Graph, &PhotoBox::MouseUp, this, [this](int b, double x, double y) { Graph_MouseUp(b, x, y); });

    const QSize client = Twips(0, 0, 14820, 7005).size();
    FixPageSize(*sheet, client);
    ResetControls();
}

void SpectroCCT::SetSample(int back, int text)
{
    QPalette p = Sample->palette();
    p.setColor(QPalette::Window, ColourFromValue(back));
    p.setColor(QPalette::WindowText, ColourFromValue(text));
    Sample->setPalette(p);
}

// BackSet and the frame's corners are left as they are, since they outlive a closing of the
// window; LoadPhoto_Click clears the flags once a new picture is in.
void SpectroCCT::ResetControls()
{
    Sample->clear();
    Sample->show();
    SetSample(0xFFFFFF, 0);
    Instruction->clear();
    Instruction->hide();
    Graph->show();
    Graph->ClearImage();
    Graph2->Image = QImage();
    PL->Image = ChartPicture();
    unsetCursor();
}

void SpectroCCT::LoadPhoto_Click()
{
    if (scanning_ || loading_)
        return;
    Guarded(QStringLiteral("LoadPhoto_Click"), [this] {
        PL->Image = ChartPicture();
        PL->update();
        const QString path = OpenImageDialog(QString(), QString(), this);
        if (path.isEmpty())
            return;
        Photo::LoadedPhoto loaded;
        // The flag loading_ is handed over because events still turn during the load and a second
        // click must be turned away. On false nothing more may be done to the window.
        if (!Photo::LoadFittedOffTheWindow(this, loading_, path, Graph->size(), loaded))
            return; // the keeper closed the window
        const QImage& picture = loaded.picture;
        const QSize& painted = loaded.painted;
        const QString& refusal = loaded.refusal;
        if (picture.isNull()) {
            MsgBoxLogged(Photo::RefusalMessage(refusal), vbExclamation, windowTitle());
            return;
        }
        // Graph is cleared only from here on, so a cancelled dialog or a refused file leaves the
        // graph on show as it was.
        Graph->show();
        Graph->raise();
        Graph2->hide();
        Graph->ClearImage();
        if (!painted.isEmpty()) {
            QPainter p(&Graph->Image);
            p.drawImage(QRect(QPoint(0, 0), painted), picture);
        }
        Graph->update();
        Sample->hide();
        Instruction->setText(QStringLiteral("Cliquez avec le bouton droit sur l'arrière-plan du graphique."));
        Instruction->show();
        // The stored background belonged to the previous picture. BoxShown must go too: the new
        // image holds no outline, and the next press would otherwise invert one into it while
        // trying to remove it.
        BackSet = false;
        BoxShown = false;
    });
}

void SpectroCCT::Graph_MouseDown(int button, double x, double y)
{
    if (scanning_)
        return;
    Guarded(QStringLiteral("Graph_MouseDown"), [&] {
        if (button == 2) {
            const int px = static_cast<int>(CLng(x)), py = static_cast<int>(CLng(y));
            // A click outside the image counts as a white background.
            QRgb c = qRgb(255, 255, 255);
            if (Graph->Image.rect().contains(px, py))
                c = Graph->Image.pixel(px, py);
            BackRef[0] = qRed(c);
            BackRef[1] = qGreen(c);
            BackRef[2] = qBlue(c);
            Instruction->setText(DragInstruction());
            setCursor(Qt::CrossCursor);
            BackSet = true;
        } else if (button == 1 && BackSet) {
            const int px = static_cast<int>(Int(x)), py = static_cast<int>(Int(y));
            // Outlines are removed by inverting the same pixels a second time, so this must run
            // while the box still holds the old corners.
            if (BoxShown)
                InvertOutline(Graph->Image, {BoxX0, BoxY0}, {BoxX1, BoxY1});
            BoxX0 = BoxX1 = px;
            BoxY0 = BoxY1 = py;
            BoxShown = false;
            Graph->update();
        } else {
            MsgBoxLogged(
                QStringLiteral("Cliquez d'abord avec le bouton DROIT sur l'arrière-plan du graphique."),
                vbExclamation, windowTitle());
        }
    });
}

void SpectroCCT::Graph_MouseMove(int button, double x, double y)
{
    if (button != 1 || scanning_)
        return;
    Guarded(QStringLiteral("Graph_MouseMove"), [&] {
        const int px = static_cast<int>(Int(x)), py = static_cast<int>(Int(y));
        // The old outline is taken off before the new one goes on, and the far corner is stored
        // last. BoxX0 and BoxY0 stay where the button went down, so the frame can be stretched and
        // shrunk freely during the drag.
        if (BoxShown)
            InvertOutline(Graph->Image, {BoxX0, BoxY0}, {BoxX1, BoxY1});
        InvertOutline(Graph->Image, {BoxX0, BoxY0}, {px, py});
        BoxX1 = px;
        BoxY1 = py;
        BoxShown = true;
        Graph->update();
    });
}

void SpectroCCT::Graph_MouseUp(int button, double, double)
{
    if (button != 1 || !BackSet || scanning_)
        return;
    Guarded(QStringLiteral("Graph_MouseUp"), [&] {
        // The outline lies in the image itself. Left there, its inverted pixels would be read by
        // the scan as part of the graph.
        if (BoxShown) {
            InvertOutline(Graph->Image, {BoxX0, BoxY0}, {BoxX1, BoxY1});
            BoxShown = false;
            Graph->update();
        }
        QRect source;
        // A frame dragged any other way than up and to the right has no spectrum in it: say how.
        if (!Spectrum::DragRectangle(BoxX0, BoxY0, BoxX1, BoxY1, source)) {
            MsgBoxLogged(DragInstruction(), vbExclamation, windowTitle());
            return;
        }
        Scan(source);
    });
}

// Goes through the framed picture column by column, adds up each column's height, then shows the
// figures that Spectrum::Finish draws from the sums.
void SpectroCCT::Scan(const QRect& source)
{
    SetSample(0xFFFFFF, 0);
    Instruction->hide();
    unsetCursor();
    const QImage working = Spectrum::WorkingPicture(Graph->Image, source);
    // Both images share their pixels until InvertColumn writes to Graph2's; from then on the trace
    // has its own copy, and ColumnStop keeps reading the unmarked one.
    Graph2->Image = working;
    Graph->hide();
    Graph2->show();

    // The trace shows the scan's progress; the picture is repainted in time slices, not per pixel.
    scanning_ = true;
    Spectrum::Sums sums;
    const int sh = working.height();
    QElapsedTimer slice;
    slice.start();
    for (int i = 0; i < Spectrum::kColumns; ++i) {
        // ColumnStop gives the row where the column ends against BackRef; the row becomes a
        // fraction of the height sh for the sums, and the pixels from it down to the last row, sh
        // - 1, are inverted as the trace.
        const int row = Spectrum::ColumnStop(working, i, BackRef);
        sums.AddColumn(i, Spectrum::HeightFraction(row, sh));
        InvertColumn(Graph2->Image, i, row, sh - 1);
        // At 40 ms a slice there are at most 25 repaints a second, however fast the columns go by.
        if (slice.elapsed() >= 40) {
            Graph2->repaint();
            slice.restart();
        }
    }
    Graph2->repaint();
    scanning_ = false;
    // Puts the unmarked picture back in place of the inverted trace.
    Graph2->Image = working;
    Graph2->update();

    const Spectrum::Result r = Spectrum::Finish(sums);
    if (!r.valid) {
        MsgBoxLogged(QStringLiteral("Les points de référence ne sont pas bien sélectionnés."), vbInformation,
                     windowTitle());
        Instruction->show();
        setCursor(Qt::CrossCursor);
        return;
    }
    SetSample(r.swatch, ContrastTextColour(r.swatch));
    QImage chart = ChartPicture();
    {
        // The inner block ends the painter before the chart is handed to PL.
        QPainter p(&chart);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        // The two guide lines run from the point to row 376 and to column 32. These are pixels of
        // this chart picture, so another picture would need other values.
        p.drawLine(QPointF(r.point.x(), 376), r.point);
        p.drawLine(QPointF(32, r.point.y()), r.point);
        p.drawEllipse(r.point, 4, 4);
    }
    PL->Image = chart;
    PL->update();
    // The point stays marked on the chart in both cases; only the temperature text depends on
    // cctFound.
    if (r.cctFound) {
        Sample->setText(QStringLiteral("\r\n") + Str(r.roundedCct) + QStringLiteral("K"));
        Sample->show();
    } else {
        Sample->clear();
        MsgBoxLogged(QStringLiteral("Couleur trop éloignée d'un rayonnement de corps noir.") + QChar(10) +
                         QStringLiteral("Il n'est pas possible de calculer la température de couleur."),
                     vbInformation, windowTitle());
    }
}
