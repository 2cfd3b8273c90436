#include "PhotoLoad.h"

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
#include <thread>

namespace Photo {

namespace {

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
                      const std::function<void(const std::function<bool()>& isAbandoned)>& load)
{
    const BusyPointer busy;
    const QScopedValueRollback<bool> marked(loading, true);
    const QPointer<QWidget> watched(window);
    std::atomic<bool> abandoned{false};
    QEventLoop loop;
    ClosingWatch watch(window, loop, abandoned);
    // Shown only when the load lasts past the wait's first tick.
    SetWaitMessage(QStringLiteral("Chargement de la photo\r\nmerci de patienter ..."));
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            load([&abandoned] { return abandoned.load(); });
        } catch (...) {
            failure = std::current_exception(); // raised again on the window's thread, to its handler
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!abandoned)
        loop.exec();
    // The load stops at the decoder's next question once abandoned; its reading of the file ends first.
    worker.join();
    UnloadWait();
    if (failure)
        std::rethrow_exception(failure);
    return !abandoned && watched;
}

} // namespace Photo
