#pragma once

#include <boost/log/sinks/sink.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

// Records every message written through appLogger while it lives, for tests
// of application code; the file sink, if any, keeps working beside it.
class AppLogRecorder
{
public:
    AppLogRecorder();
    ~AppLogRecorder();

    AppLogRecorder(const AppLogRecorder&) = delete;
    AppLogRecorder& operator=(const AppLogRecorder&) = delete;

    std::vector<std::string> messages() const;
    size_t count(const std::string& fragment) const;
    bool contains(const std::string& fragment) const { return count(fragment) > 0; }

    struct Backend;

private:
    boost::shared_ptr<Backend> m_backend;
    boost::shared_ptr<boost::log::sinks::sink> m_sink;
};
