#include "PhotoLoad.h"

#include "photoanalysis.h"

#include "shell/dialogs/BusyPointer.h"
#include "shell/dialogs/PleaseWait.h"

#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QScopedValueRollback>
#include <QWidget>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace Photo {

namespace {

// What the window and its load share: the load may outlive the window's wait.
struct LoadState {
    std::mutex mutex;
    QEventLoop* loop = nullptr; // the window's wait, null once it stopped waiting
    bool finished = false;
    std::atomic<bool> abandoned{false};
    LoadedPhoto result;
    std::exception_ptr failure;
};

// Ends the load's event loop when its window closes.
class ClosingWatch : public QObject {
public:
    ClosingWatch(QWidget* window, QEventLoop& loop, std::atomic<bool>& abandoned)
        : loop_(loop), abandoned_(abandoned)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A window the window manager minimises is hidden too, and still open.
        if ((event->type() == QEvent::Hide && !event->spontaneous()) || event->type() == QEvent::Destroy) {
            abandoned_ = true;
            loop_.quit();
        }
        return false;
    }

private:
    QEventLoop& loop_;
    std::atomic<bool>& abandoned_;
};

} // namespace

bool LoadOffTheWindow(QWidget* window, bool& loading,
                      std::function<LoadedPhoto(const std::function<bool()>& isAbandoned)> load,
                      LoadedPhoto& loaded)
{
    const BusyPointer busy;
    const QScopedValueRollback<bool> marked(loading, true);
    const QPointer<QWidget> watched(window);
    auto state = std::make_shared<LoadState>();
    QEventLoop loop;
    state->loop = &loop;
    ClosingWatch watch(window, loop, state->abandoned);
    // Shown only when the load lasts past the wait's first tick.
    SetWaitMessage(QStringLiteral("Chargement de la photo\r\nmerci de patienter ..."));
    // Detached: a read held by a share must not hold the window's closing. The thread holds only the
    // state it shares with this call, and the program's end destroys nothing it uses.
    std::thread([state, load = std::move(load)] {
        LoadedPhoto result;
        std::exception_ptr failure;
        try {
            result = load([&state] { return state->abandoned.load(); });
        } catch (...) {
            failure = std::current_exception(); // raised again on the window's thread, to its handler
        }
        const std::lock_guard lock(state->mutex);
        state->result = std::move(result);
        state->failure = failure;
        state->finished = true;
        if (state->loop)
            QMetaObject::invokeMethod(state->loop, &QEventLoop::quit, Qt::QueuedConnection);
    }).detach();
    if (!state->abandoned)
        loop.exec();
    bool finished = false;
    {
        const std::lock_guard lock(state->mutex);
        state->loop = nullptr;
        finished = state->finished;
    }
    UnloadWait();
    if (!finished || state->abandoned || !watched) {
        state->abandoned = true;
        return false;
    }
    if (state->failure)
        std::rethrow_exception(state->failure);
    loaded = std::move(state->result);
    return true;
}

bool LoadFittedOffTheWindow(QWidget* window, bool& loading, const QString& path, QSize box,
                            LoadedPhoto& loaded)
{
    return LoadOffTheWindow(
        window, loading,
        [path, box](const std::function<bool()>& isAbandoned) {
            LoadedPhoto made;
            made.picture = LoadFittedPicture(path, box, made.ratio, made.painted, &made.refusal, isAbandoned,
                                             &made.bytes);
            return made;
        },
        loaded);
}

} // namespace Photo
