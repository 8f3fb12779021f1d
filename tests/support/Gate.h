#pragma once

#include <future>

// Holds a thread (the dispatch thread in an event handler, say) until the
// test opens it; opened at the latest when the test ends.
class Gate
{
public:
    void open()
    {
        if (!m_opened)
            m_promise.set_value();
        m_opened = true;
    }
    ~Gate() { open(); }
    std::shared_future<void> future() const { return m_future; }

private:
    std::promise<void> m_promise;
    std::shared_future<void> m_future = m_promise.get_future().share();
    bool m_opened = false;
};
