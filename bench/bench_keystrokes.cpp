// What a keeper feels at each key: for every tool of the launcher, one real key event in its busiest
// box, timed until the window has laid itself out and painted, on real-sized data (2 000 luminaires,
// 500 pumps, ten years of logbook, 1 000 analyses, 10 x 10 ramps in the distribution, and in the tank
// dimensions under a long ramp height). Each must stay within a frame (16 ms). The busiest box is found
// by timing a few keys in every box the tool shows; its name is given in the benchmark's label. A key
// costs what it changes, not what the window holds: a window with lists of 3 650 and 20 000 rows its
// key never touches costs what one without them does (Painted/UntouchedLists), and the keys of a
// burst, its first included, cost the Log Book what its later keys do (Burst/LogBook, per key). Then
// the memory held with every tool open.

#include "BenchData.h"

#include "app/RegisterAllTools.h"
#include "construction/PumpFixture.h"
#include "lighting/catalogue/CatalogueFixture.h"
#include "lighting/catalogue/Luminaires.h"
#include "lighting/distribution/Angles.h"
#include "lighting/distribution/DimBac.h"
#include "records/lab/ICP.h"
#include "records/lab/analysis.h"
#include "records/lab/history.h"
#include "records/logbook/datafile.h"
#include "records/logbook/history.h"
#include "records/logbook/logrecord.h"
#include "shell/core/Globals.h"
#include "shell/core/TextCodec.h"
#include "shell/tool/ToolForm.h"
#include "shell/keyboard/TypingSettle.h"
#include "shell/tool/ToolTable.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>

namespace {

// A fresh data folder as an installed program has it, with the real-sized data each tool reads.
void PrepareData()
{
    RegisterAllTools();
    TestEnv::Fresh();
    TestEnv::InstallProgramFiles();
    CatalogueFixture::WriteRamps(BenchData::Luminaires(2000));
    CatalogueFixture::CopySampleTemplates();
    PumpFixture::WritePumps(BenchData::Pumps(500));
    QDir().mkpath(G_DataPath + QStringLiteral("/Log Book 1"));
    WriteFileAtomically(G_DataPath + QStringLiteral("/Log Book 1/Data.par"), BenchData::LogbookTenYears());
    WriteFileAtomically(G_DataPath + QStringLiteral("/ICP.log"), BenchData::Analyses(1000));
    G_HideSelectionWarning = true;
    // Every question a key may raise is answered with its first button.
    Dialogs::AnswerAll(1);
}

// What a tool shows before the keys: the state a keeper works in.
void Arrange(ToolForm* w)
{
    if (auto* lab = qobject_cast<ICP*>(w)) {
        // The history of the 1 000 analyses, all selected, in its chart.
        lab->LoadHistory();
        lab->BuildList_Click(1);
        lab->Busy = true;
        lab->HistoList->selectAll();
        lab->Busy = false;
        lab->Histo_Click(1);
    }
    if (auto* dimensions = qobject_cast<DimBac*>(w)) {
        // The first ramp listed, ten by ten, under a long number typed in its height: the corners of
        // every lit zone are circles of over a hundred thousand pixels, crossing the picture.
        dimensions->Rampe->setCurrentIndex(1);
        dimensions->Ramps[1]->setText(QStringLiteral("10"));
        dimensions->Ramps[2]->setText(QStringLiteral("10"));
        dimensions->H->setText(QStringLiteral("1396527"));
    }
    if (auto* angles = qobject_cast<Angles*>(w)) {
        // Ten ramps by ten.
        angles->KR[1]->setText(QStringLiteral("10"));
        angles->KR[2]->setText(QStringLiteral("10"));
        angles->Allumer_Click();
    }
}

// Counts the paint events the window's widgets receive.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Lets the window lay itself out and paint what the key changed: posted layout and update requests
// are handled until none is left.
void LayOutAndPaint()
{
    // Keys sent outside an event loop leave what they hand to deleteLater undeleted: each key would
    // otherwise walk a growing pile of them, and a tool's figure would depend on its number of keys.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// One real key at the end of the box: a digit, or a backspace taking the last one away again.
void Key(QLineEdit* box, bool& added)
{
    box->end(false);
    QTest::keyClick(box, added ? Qt::Key_Backspace : Qt::Key_1);
    added = !added;
    LayOutAndPaint();
}

QList<QLineEdit*> Typeable(ToolForm* w)
{
    QList<QLineEdit*> boxes;
    for (QLineEdit* box : w->findChildren<QLineEdit*>())
        if (box->isVisible() && box->isEnabled() && !box->isReadOnly())
            boxes << box;
    return boxes;
}

// The box's name, or its place among the tool's boxes (in the order they were made) when it has none.
QString NameOf(ToolForm* w, QLineEdit* box)
{
    if (!box->objectName().isEmpty())
        return box->objectName();
    return QStringLiteral("zone %1").arg(w->findChildren<QLineEdit*>().indexOf(box) + 1);
}

// The box whose keys cost most, each timed on a few keys.
QLineEdit* Busiest(ToolForm* w)
{
    QLineEdit* busiest = nullptr;
    qint64 worst = -1;
    for (QLineEdit* box : Typeable(w)) {
        QPointer<QLineEdit> held(box);
        const QString before = box->text();
        bool added = false;
        QElapsedTimer clock;
        std::vector<qint64> times;
        for (int i = 0; i < 4 && held && held->isVisible() && w->IsLoaded(); ++i) {
            clock.start();
            Key(held, added);
            times.push_back(clock.nsecsElapsed());
        }
        if (!held || !w->IsLoaded())
            continue;
        if (held->text() != before)
            held->setText(before);
        LayOutAndPaint();
        std::sort(times.begin(), times.end());
        if (!times.empty() && times[times.size() / 2] > worst) {
            worst = times[times.size() / 2];
            busiest = held;
        }
    }
    return busiest;
}

void Painted(benchmark::State& state, int index)
{
    PrepareData();
    QPointer<ToolForm> w = ToolWindow(index);
    w->LoadForm();
    if (!w || !w->IsLoaded()) {
        state.SkipWithError("the tool closed itself at load");
        ResetToolWindows();
        return;
    }
    Arrange(w);
    LayOutAndPaint();
    QLineEdit* box = Busiest(w);
    if (!box) {
        // A tool worked with the pointer alone (Spectro-CCT: a photo and a click) has no key to time.
        state.SkipWithError("no box to type into: this tool takes no keys");
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
        return;
    }
    PaintCounter counter;
    QApplication::instance()->installEventFilter(&counter);
    bool added = false;
    for (auto _ : state) {
        if (!w || !w->IsLoaded()) {
            state.SkipWithError("the window closed");
            break;
        }
        Key(box, added);
    }
    QApplication::instance()->removeEventFilter(&counter);
    state.SetLabel(NameOf(w, box).toStdString());
    state.counters["paints/key"] =
        benchmark::Counter(double(counter.paints), benchmark::Counter::kAvgIterations);
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
}

// A window as a tool's: a box whose rule writes a result, beside lists of `rows` rows its keys never
// touch (a journal's days, a catalogue).
void UntouchedLists(benchmark::State& state)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QLineEdit(&window);
    auto* result = new QLineEdit(&window);
    result->setReadOnly(true);
    layout->addWidget(box);
    layout->addWidget(result);
    QObject::connect(box, &QLineEdit::textChanged, result,
                     [result](const QString& text) { result->setText(QString::number(text.toDouble() * 2)); });
    for (const int rows : {int(state.range(0)), int(state.range(1))}) {
        if (rows <= 0)
            continue;
        auto* list = new QListWidget(&window);
        for (int i = 0; i < rows; ++i)
            list->addItem(QStringLiteral("%1  jour %2").arg(i, 5).arg(i % 365));
        list->setCurrentRow(rows / 2);
        layout->addWidget(list);
    }
    Typing::Watch(&window);
    window.show();
    box->setFocus();
    LayOutAndPaint();
    bool added = false;
    Key(box, added); // the keeper begins typing in the box
    for (auto _ : state)
        Key(box, added);
    Typing::Settle();
}

// Bursts of four keys in the Log Book's busiest box with ten years of records, each begun afresh after
// the typing settled: the time per key, the first of each burst included.
void Burst(benchmark::State& state)
{
    PrepareData();
    QPointer<ToolForm> w = ToolWindowByName(QStringLiteral("LogBook"));
    w->LoadForm();
    if (!w || !w->IsLoaded()) {
        state.SkipWithError("the tool closed itself at load");
        ResetToolWindows();
        return;
    }
    LayOutAndPaint();
    QLineEdit* box = Busiest(w);
    if (!box) {
        state.SkipWithError("no box to type into");
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
        return;
    }
    bool added = false;
    double keys = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Typing::Settle();
        LayOutAndPaint();
        state.ResumeTiming();
        for (int i = 0; i < 4 && w && w->IsLoaded(); ++i, ++keys)
            Key(box, added);
    }
    Typing::Settle();
    state.SetLabel(NameOf(w, box).toStdString() + ", 4 keys a burst");
    // The time above is a burst's; a key's is this.
    state.counters["per_key"] =
        benchmark::Counter(keys, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    TestEnv::DeleteToolWindows();
    ResetToolWindows();
}

double ResidentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Every tool open at once on the same data, each arranged and painted: the program's resident memory.
void AllToolsOpen(benchmark::State& state)
{
    for (auto _ : state) {
        PrepareData();
        for (const ToolEntry& e : ToolTable()) {
            ToolForm* w = ToolWindow(e.index);
            w->LoadForm();
            if (w->IsLoaded())
                Arrange(w);
            LayOutAndPaint();
        }
        state.counters["MB"] = ResidentMegabytes();
        state.PauseTiming();
        TestEnv::DeleteToolWindows();
        ResetToolWindows();
        state.ResumeTiming();
    }
}

const bool registered = [] {
    for (const ToolEntry& e : ToolTable()) {
        const int index = e.index;
        benchmark::RegisterBenchmark(("Painted/" + e.formName).toStdString().c_str(),
                                     [index](benchmark::State& state) { Painted(state, index); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Painted/UntouchedLists", UntouchedLists)
        ->Args({0, 0})
        ->Args({3650, 0})
        ->Args({3650, 20000})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Burst/LogBook", Burst)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory/AllToolsOpen", AllToolsOpen)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    return true;
}();

} // namespace
