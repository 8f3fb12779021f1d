#pragma once

#include <QPair>
#include <QScopedPointer>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVector>

#include <chrono>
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

// The largest store file the program writes to: a write to a larger one is
// refused with a log line, so that every write ends within SettingsWriteBound.
// Above what the dialogs write with every text field at its longest (about
// 2 MiB as the store escapes text).
constexpr qint64 MaxSettingsStoreBytes = 4 * 1024 * 1024;
// How long the exit waits for a write in progress to reach the file: five
// times what one to a store of MaxSettingsStoreBytes took on a busy machine
// (a read and an atomic rewrite of the file, 0.3 to 0.45 s).
constexpr std::chrono::milliseconds SettingsWriteBound{2000};

// Writes every value in one write of the store: its file then holds all of
// them or, if the process ends meanwhile, none. Refused with a log line once
// the exit has begun (SettingsWriteGate) or when the file is too large.
void WriteSettings(QSettings::Scope scope, const QVector<QPair<QString, QVariant>>& values);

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
