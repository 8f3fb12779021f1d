#pragma once

#include <QScopedPointer>
#include <QSettings>
#include <QString>

#include <chrono>
#include <mutex>
#include <string>

namespace QtUtil {

constexpr const char* SourceFileName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

// Builds the checked-call report for description, logs it and returns it.
std::string FormatError(const std::string& description, const std::string& file, const std::string& function, int line);
// Nothing when ok; otherwise logs "General QT error" and throws it as
// std::runtime_error: a failed connection is a programming error.
void CheckQtResult(bool ok, const std::string& file, const std::string& function, int line);

// The folder of the running program, "/", fileName.
QString PathInAppFolder(const QString& fileName);
// Creates path when it is missing, owner-only, and takes group and other
// access away from it. A failure is logged as a checked call; false when the
// folder is not there, with the system's error code left as the last error.
bool VerifyPath(const std::wstring& path);

// The per-user settings store under the company and product names of the
// build. Every access below opens the store anew and closes it before it
// returns, so any thread may use them and nothing is cached.
QScopedPointer<QSettings> CreateSettings(QSettings::Scope scope);

// Waits up to timeout for a write in progress to reach the file, and keeps
// every write from starting while the returned lock is held (one that
// does not own its mutex: the write did not end in time). The exit holds it
// when it ends the process without waiting for its threads.
std::unique_lock<std::timed_mutex> HoldSettingsWrites(std::chrono::milliseconds timeout);

// An absent key reads as the empty text, false or 0. Each accessor comes with
// QString, std::string (UTF-8) and plain C string keys.
QString ReadSetting(QSettings::Scope scope, const QString& key);
QString ReadSetting(QSettings::Scope scope, const std::string& key);
QString ReadSetting(QSettings::Scope scope, const char* key);
void WriteSetting(QSettings::Scope scope, const QString& key, const QString& value);
void WriteSetting(QSettings::Scope scope, const std::string& key, const QString& value);
void WriteSetting(QSettings::Scope scope, const char* key, const QString& value);

// A value that does not convert reads as 0; out-of-range text does not wrap.
int ReadIntSetting(QSettings::Scope scope, const QString& key);
int ReadIntSetting(QSettings::Scope scope, const std::string& key);
int ReadIntSetting(QSettings::Scope scope, const char* key);
void WriteIntSetting(QSettings::Scope scope, const QString& key, const int& value);
void WriteIntSetting(QSettings::Scope scope, const std::string& key, const int& value);
void WriteIntSetting(QSettings::Scope scope, const char* key, const int& value);

bool ReadBoolSetting(QSettings::Scope scope, const QString& key);
bool ReadBoolSetting(QSettings::Scope scope, const std::string& key);
bool ReadBoolSetting(QSettings::Scope scope, const char* key);
void WriteBoolSetting(QSettings::Scope scope, const QString& key, const bool& value);
void WriteBoolSetting(QSettings::Scope scope, const std::string& key, const bool& value);
void WriteBoolSetting(QSettings::Scope scope, const char* key, const bool& value);

// The enciphered passwords (PasswordCipher). An empty value is stored as the
// empty text, never as an enciphered empty text.
QString ReadEncryptedSetting(QSettings::Scope scope, const QString& key, const QString& cipherKey);
QString ReadEncryptedSetting(QSettings::Scope scope, const std::string& key, const std::string& cipherKey);
QString ReadEncryptedSetting(QSettings::Scope scope, const char* key, const char* cipherKey);
void WriteEncryptedSetting(QSettings::Scope scope, const QString& key, const QString& value, const QString& cipherKey);
void WriteEncryptedSetting(QSettings::Scope scope, const std::string& key, const QString& value,
                           const std::string& cipherKey);
void WriteEncryptedSetting(QSettings::Scope scope, const char* key, const QString& value, const char* cipherKey);

QString Encrypt(const QString& plainText, const QString& key);
QString Decrypt(const QString& cipherText, const QString& key);

} // namespace QtUtil

// Checks a Qt call (usually a QObject::connect) at the call site.
#define QTUTIL_CHECK(ok, function)                                                                                     \
    QtUtil::CheckQtResult(static_cast<bool>(ok), QtUtil::SourceFileName(__FILE__), (function), __LINE__)
