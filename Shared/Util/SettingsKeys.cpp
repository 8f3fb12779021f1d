/*
 * Expands the header's key list into one table, built on first use, which lookups scan in order
 * for an exact match.
 */
#include "Shared/Util/SettingsKeys.h"

const std::vector<SettingsKeys::Key>& SettingsKeys::all()
{
#define QUORVAN_SETTINGS_KEY_ENTRY(name, kind, shown) Key{#name, Kind::kind, QVariant(shown)},
    static const std::vector<Key> keys{QUORVAN_SETTINGS_KEYS(QUORVAN_SETTINGS_KEY_ENTRY)};
#undef QUORVAN_SETTINGS_KEY_ENTRY
    return keys;
}

// The result points into the static table, so callers must not free it.
const SettingsKeys::Key* SettingsKeys::find(const QString& name)
{
    for (const Key& key : all())
        if (name == QLatin1String(key.name))
            return &key;
    return nullptr;
}

QVariant SettingsKeys::absentValue(Kind kind)
{
    switch (kind) {
    case Kind::Bool:
        return false;
    case Kind::Int:
        return 0;
    case Kind::Text:
    case Kind::EncryptedText:
        break;
    }
    return QString();
}
