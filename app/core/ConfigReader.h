#pragma once

#include "app/core/ConfigControlState.h"
#include "app/core/ControlLocks.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <string>

struct _xmlXPathContext;

// The administrator's configuration file: preset values for fourteen
// settings and the locks of dialog controls, read once at start-up and kept
// for the run so the dialogs can ask which controls stay enabled.
//
// The root element may be named "configuration" or "TavoConfiguration"
// (older exports). A file that cannot be read, is not well-formed, declares
// a document type (whose entities could grow without limit) or has another
// root yields nothing: load() returns false after one log line.
// Words are compared exactly ("Yes", "Ringing", "Url"); a number that is
// missing or malformed reads as 0.
class ConfigReader : public QObject, public ControlLocks
{
    Q_OBJECT

public:
    // Larger files are refused rather than read whole into memory.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    explicit ConfigReader(const QString& path, QObject* parent = nullptr);

    // Reads the file at the path; false (with a log line) when nothing could
    // be taken from it, in which case the fields keep their initial values.
    bool load();
    // The same from the file's bytes: a byte-order mark selects UTF-8, -16
    // or -32, otherwise valid UTF-8 is taken as such and anything else as
    // Latin-1. Whatever the document declares, the decoded text is parsed.
    bool loadContent(const QByteArray& content);

    // Writes the fourteen values into the user's settings store, replacing
    // what the user set for them.
    void writeSettings() const;

    bool onAnswer() const { return m_onAnswer; }
    bool onAppearance() const { return m_onAppearance; }
    bool prompt() const { return m_prompt; }
    int appUsed() const { return m_appUsed; }
    QString appPath() const { return m_appPath; }
    QString cmdLine() const { return m_cmdLine; }
    bool callerIdEmpty() const { return m_callerIdEmpty; }
    bool callerIdMatch() const { return m_callerIdMatch; }
    QString velkUrl() const { return m_velkUrl; }
    bool adAuth() const { return m_adAuth; }
    QString callerIdPattern() const { return m_callerIdPattern; }
    QString cadData() const { return m_cadData; }
    QString presenceLyncToVelk() const { return m_presenceLyncToVelk; }
    QString presenceVelkToLync() const { return m_presenceVelkToLync; }

    // A flag whose element is absent counts as set, as without a file.
    bool isVelkUrlEnabled() const { return m_velkUrlEnabled; }
    bool isAdAuthEnabled() const { return m_adAuthEnabled; }
    bool isPresenceMappingEnabled() const { return m_presenceMappingEnabled; }

    // In reading order (not the document's).
    QList<ConfigControlState> controlStates() const { return m_controlStates; }

    // The login dialog's two controls follow their flags; any other control
    // follows the last lock recorded for its name, and is enabled without one.
    bool isEnabled(const QString& objectName) const override;

signals:
    void enableControl(const QString& objectName, const bool enabled);

public slots:
    void enableControlSlot(const QString& objectName, const bool enabled);

private:
    std::optional<QString> getValue(const std::string& path) const;
    std::optional<QString> getAttribute(const std::string& path, const char* attribute) const;
    std::optional<QString> readElement(const char* name, const std::string& path) const;
    void emitEnable(const std::string& path);
    void readSingleValues();
    void readPresenceMappingLock();
    void readCadEntries();
    QString readPresenceList(const char* list) const;

    QString m_path;
    bool m_onAnswer = false;
    bool m_onAppearance = false;
    bool m_prompt = false;
    int m_appUsed = 0;
    QString m_appPath;
    QString m_cmdLine;
    bool m_callerIdEmpty = false;
    bool m_callerIdMatch = false;
    QString m_velkUrl;
    bool m_velkUrlEnabled = true;
    bool m_adAuth = false;
    bool m_adAuthEnabled = true;
    bool m_presenceMappingEnabled = true;
    QString m_callerIdPattern;
    QString m_cadData;
    QString m_presenceLyncToVelk;
    QString m_presenceVelkToLync;
    QList<ConfigControlState> m_controlStates;

    // Set only while loadContent runs.
    _xmlXPathContext* m_context = nullptr;
    std::string m_root;
};
