#pragma once

#include <functional>

class QObject;

// Runs work on the thread a QObject lives on, in place of a signal connected
// to a slot of the same object only to change threads.
class GuiThread
{
public:
    // Queues fn to the event loop of context's thread, whichever thread calls;
    // dropped when context is destroyed before it runs.
    static void post(QObject* context, std::function<void()> fn);
    // Runs fn at once when called on context's thread, otherwise as post().
    static void run(QObject* context, std::function<void()> fn);
};
