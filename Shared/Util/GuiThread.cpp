#include "Shared/Util/GuiThread.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

void GuiThread::post(QObject* context, std::function<void()> fn)
{
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

void GuiThread::run(QObject* context, std::function<void()> fn)
{
    if (context->thread() == QThread::currentThread())
        fn();
    else
        post(context, std::move(fn));
}
