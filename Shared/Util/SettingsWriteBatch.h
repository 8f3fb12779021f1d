#pragma once

#include <QPair>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVector>

// Gathers the settings writes made on this thread while it lives (QtUtil's
// Write*Setting) and writes them in one write of the store when it goes, so
// that a set of options reaches the file whole or not at all. Reads meanwhile
// see the store as it is, not the values gathered. One made while another
// lives on the same thread joins that one.
class SettingsWriteBatch
{
public:
    SettingsWriteBatch();
    ~SettingsWriteBatch();
    SettingsWriteBatch(const SettingsWriteBatch&) = delete;
    SettingsWriteBatch& operator=(const SettingsWriteBatch&) = delete;

    // The batch that gathers this thread's writes; null when none lives.
    static SettingsWriteBatch* current();
    void add(QSettings::Scope scope, const QString& key, const QVariant& value);

private:
    using Values = QVector<QPair<QString, QVariant>>;
    Values m_user;
    Values m_system;
    bool m_joined = false;
};
