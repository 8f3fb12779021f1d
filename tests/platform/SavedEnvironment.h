#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>
#include <utility>
#include <vector>

// Variables of the process environment that a test changes, put back as they
// were (set or not) when it ends, so the next test finds what this one found.
class SavedEnvironment
{
public:
    SavedEnvironment(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_saved.push_back({name, {qEnvironmentVariableIsSet(name), qgetenv(name)}});
    }

    ~SavedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value.first)
                qputenv(name, value.second);
            else
                qunsetenv(name);
        }
    }

    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

private:
    std::vector<std::pair<const char*, std::pair<bool, QByteArray>>> m_saved;
};
