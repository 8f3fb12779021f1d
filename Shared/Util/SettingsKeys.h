#pragma once

#include <QString>
#include <QVariant>

#include <vector>

// Every key of the per-user settings store, declared once below with its kind
// and what the options dialog shows while the store does not hold it. The
// accessors themselves read an absent key as the kind's empty value (empty
// text, false, 0), which differs from the dialog for "AutoLogin",
// "AutoReconnect" and "EnabledLD": a fresh install shows them set, yet the
// program does not log in, reconnect or cut digits until the dialog is saved.
// Keys are case-sensitive.
//
// KEY(name, kind, shown by the options dialog when absent)
#define QUORVAN_SETTINGS_KEYS(KEY)                                                                                     \
    KEY(VelkLogin, Text, QString())                                                                                    \
    KEY(VelkPassword, EncryptedText, QString())                                                                        \
    KEY(VelkUrl, Text, QString())                                                                                      \
    KEY(AdAuth, Bool, false)                                                                                           \
    KEY(CrmLogin, Text, QString())                                                                                     \
    KEY(CrmPassword, EncryptedText, QString())                                                                         \
    KEY(AutoLogin, Bool, true)                                                                                         \
    KEY(AutoReconnect, Bool, true)                                                                                     \
    KEY(PresenceSetting, Bool, true)                                                                                   \
    KEY(AutoLaunch, Bool, false)                                                                                       \
    KEY(BindType, Text, QString())                                                                                     \
    KEY(BindValue, Text, QString())                                                                                    \
    KEY(Inbound, Bool, false)                                                                                          \
    KEY(Outbound, Bool, false)                                                                                         \
    KEY(OnAnswer, Bool, false)                                                                                         \
    KEY(OnAppearance, Bool, true)                                                                                      \
    KEY(Prompt, Bool, false)                                                                                           \
    KEY(AppUsed, Int, 0)                                                                                               \
    KEY(AppPathSetting, Text, QString())                                                                               \
    KEY(CmdLineSetting, Text, QString())                                                                               \
    KEY(EnabledEnd, Bool, false)                                                                                       \
    KEY(AppUsedEnd, Int, 0)                                                                                            \
    KEY(AppPathEndSetting, Text, QString())                                                                            \
    KEY(CmdLineEndSetting, Text, QString())                                                                            \
    KEY(EnabledLD, Bool, true)                                                                                         \
    KEY(LastDigits, Int, 10)                                                                                           \
    KEY(CallerIdEmpty, Bool, false)                                                                                    \
    KEY(CallerIdMatch, Bool, false)                                                                                    \
    KEY(CallerIdPattern, Text, QString())                                                                              \
    KEY(PresenceLyncToVelk, Text, QString())                                                                           \
    KEY(PresenceVelktoLync, Text, QString())                                                                           \
    KEY(CadData, Text, QString())                                                                                      \
    KEY(ConfigRead, Int, QVariant())                                                                                   \
    KEY(ConfigPath, Text, QVariant())

class SettingsKeys
{
public:
    enum class Kind
    {
        Text,
        Bool,
        Int,
        EncryptedText
    };

    struct Key
    {
        const char* name;
        Kind kind;
        // What the options dialog shows while the key is absent; invalid for
        // the keys it does not show. "LastDigits" 0 also shows as 10, and
        // the two presence mappings are filled by the dialog when both are
        // empty.
        QVariant shownWhenAbsent;
    };

#define QUORVAN_SETTINGS_KEY_NAME(name, kind, shown) static constexpr const char* name = #name;
    QUORVAN_SETTINGS_KEYS(QUORVAN_SETTINGS_KEY_NAME)
#undef QUORVAN_SETTINGS_KEY_NAME

    // The key of the two enciphered passwords. Stored passwords depend on
    // it: it never changes between versions.
    static constexpr const char* PasswordCipherKey = "Qv7Tz2Lx9Rk4Wm8Hs3Jd6Pf1Gb5Yc0Na";

    // The table, in the order above.
    static const std::vector<Key>& all();
    // The entry of name (compared case-sensitively), or null.
    static const Key* find(const QString& name);
    // What the accessors read for an absent key of kind.
    static QVariant absentValue(Kind kind);
};
