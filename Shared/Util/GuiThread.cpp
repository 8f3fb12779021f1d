#include "Shared/Util/GuiThread.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <memory>
#include <mutex>

namespace {

// The function on its way to the other thread. Qt's event queue orders the
// hand-over already; the lock only makes that order visible to
// ThreadSanitizer, which cannot see Qt's own locks.
struct Handover
{
    std::mutex mutex;
    std::function<void()> fn;
};

} // namespace

void GuiThread::post(QObject* context, std::function<void()> fn)
{
    auto handover = std::make_shared<Handover>();
    {
        std::lock_guard<std::mutex> lock(handover->mutex);
        handover->fn = std::move(fn);
    }
    QMetaObject::invokeMethod(
        context,
        [handover] {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> lock(handover->mutex);
                work = std::move(handover->fn);
            }
            if (work)
                work();
        },
        Qt::QueuedConnection);
}

void GuiThread::run(QObject* context, std::function<void()> fn)
{
    if (context->thread() == QThread::currentThread())
        fn();
    else
        post(context, std::move(fn));
}
