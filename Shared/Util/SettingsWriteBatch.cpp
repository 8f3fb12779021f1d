/*
 * The outermost batch on a thread registers itself in a thread-local pointer, gathers values per
 * scope and writes them when destroyed.
 */
#include "Shared/Util/SettingsWriteBatch.h"

#include "Shared/Util/QtUtilities.h"

namespace {

thread_local SettingsWriteBatch* t_current = nullptr;

} // namespace

SettingsWriteBatch::SettingsWriteBatch()
    : m_joined(t_current != nullptr)
{
    if (!m_joined)
        t_current = this;
}

SettingsWriteBatch::~SettingsWriteBatch()
{
    if (m_joined)
        return;
    // Cleared before writing, so that current() no longer hands out a batch that is being
    // destroyed.
    t_current = nullptr;
    // Each scope is a separate write: the user values can reach their file while the system ones
    // are refused.
    QtUtil::WriteSettings(QSettings::UserScope, m_user);
    QtUtil::WriteSettings(QSettings::SystemScope, m_system);
}

SettingsWriteBatch* SettingsWriteBatch::current()
{
    return t_current;
}

void SettingsWriteBatch::add(QSettings::Scope scope, const QString& key, const QVariant& value)
{
    Values& values = scope == QSettings::UserScope ? m_user : m_system;
    // A key written twice keeps its last value, as in the store.
    for (auto& entry : values) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    values.append(qMakePair(key, value));
}
