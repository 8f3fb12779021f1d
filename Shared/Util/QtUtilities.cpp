#include "Shared/Util/QtUtilities.h"

#include "platform/PrivateFiles.h"
#include "platform/SystemError.h"
#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/PasswordCipher.h"
#include "Shared/Util/ProxySelector.h"
#include "Shared/Util/SettingsWriteBatch.h"
#include "Shared/Util/SettingsWriteGate.h"
#include "Shared/Util/TextConvert.h"
#include "Shared/Util/WinUtilities.h"
#include "Version.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace QtUtil {

std::string FormatError(const std::string& description, const std::string& file, const std::string& function, int line)
{
    std::ostringstream text;
    text << "Error: file=" << file << " ,function=" << function << " , line=" << line << "\n"
         << "The error with and description=" << description;
    ProxySelector() << text.str();
    return text.str();
}

void CheckQtResult(bool ok, const std::string& file, const std::string& function, int line)
{
    if (ok)
        return;
    throw std::runtime_error(FormatError("General QT error", file, function, line));
}

QString PathInAppFolder(const QString& fileName)
{
    const QString program = QString::fromStdWString(WinUtil::GetPrimaryModuleName());
    return QFileInfo(program).path() + "/" + fileName;
}

bool VerifyPath(const std::wstring& path)
{
    const std::string folder = QFile::encodeName(QString::fromStdWString(path)).toStdString();
    // Our folders hold the log, dumps and settings: owner-only, also when an
    // older run left them wider.
    int error = platform::PrivateFiles::makeFolders(folder);
    const bool made = error == 0;
    if (made)
        error = platform::PrivateFiles::makeOwnerOnly(folder);
    if (error != 0) {
        platform::SystemError::setLastCode(error);
        WinUtil::CheckResult(false, WINUTIL_WIDEN(__FILE__), L"QtUtil::VerifyPath", __LINE__);
        // Left for the caller's own report.
        platform::SystemError::setLastCode(error);
    }
    return made;
}

namespace {

// The build's names, or the program's own when its file can be read; they
// do not change while it runs.
struct StoreNames
{
    QString company;
    QString product;
};

const StoreNames& storeNames()
{
    static const StoreNames names = [] {
        std::wstring company = TextConvert::fromUtf8(QUORVAN_COMPANY_NAME);
        std::wstring product = TextConvert::fromUtf8(QUORVAN_PRODUCT_NAME);
        std::wstring version;
        WinUtil::GetPrimaryModuleProductInfo(company, product, version);
        return StoreNames{QString::fromStdWString(company), QString::fromStdWString(product)};
    }();
    return names;
}

QSettings* openSettings(QSettings::Scope scope)
{
    const StoreNames& names = storeNames();
    QScopedPointer<QSettings> settings(new QSettings(QSettings::NativeFormat, scope, names.company, names.product));
    // The store holds the enciphered passwords. Qt keeps the mode of an
    // existing file and folder, so both are made owner-only before it writes.
    if (scope == QSettings::UserScope) {
        const std::string file = QFile::encodeName(settings->fileName()).toStdString();
        if (const int error = platform::PrivateFiles::prepareFile(file))
            APP_LOG_AT("QtUtil::CreateSettings") << "settings store not made private, file=" << file
                                                 << ", error=" << platform::SystemError::describe(error);
    }
    return settings.take();
}

// What tells one version of the store file from another without reading it.
struct FileStamp
{
    bool exists = false;
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;

    bool operator==(const FileStamp& other) const
    {
        return exists == other.exists && modified == other.modified && size == other.size;
    }
};

FileStamp stampOf(const std::string& file)
{
    std::error_code error;
    FileStamp stamp;
    stamp.modified = std::filesystem::last_write_time(file, error);
    if (error)
        return FileStamp();
    stamp.size = std::filesystem::file_size(file, error);
    if (error)
        return FileStamp();
    stamp.exists = true;
    return stamp;
}

// One store per scope stays open for reading; it is opened anew as soon as
// its file differs from the one it read, so a value another process or the
// user wrote is seen by the next read.
struct OpenStore
{
    std::mutex mutex;
    std::unique_ptr<QSettings> settings;
    std::string file;
    FileStamp stamp;
};

OpenStore& openStore(QSettings::Scope scope)
{
    // Never destroyed: reads may come from any thread until the process ends.
    static OpenStore* const stores = new OpenStore[2];
    return stores[scope == QSettings::UserScope ? 0 : 1];
}

// Under store.mutex.
QSettings& currentSettings(OpenStore& store, QSettings::Scope scope)
{
    // The stamp is taken before the file is read, so that a change made
    // meanwhile shows at the next read.
    const FileStamp stamp = stampOf(store.file);
    if (store.settings && store.settings->status() == QSettings::NoError && stamp == store.stamp)
        return *store.settings;
    store.settings.reset(openSettings(scope));
    // Used from any thread under the mutex; it must not take events.
    store.settings->moveToThread(nullptr);
    const std::string file = QFile::encodeName(store.settings->fileName()).toStdString();
    store.stamp = file == store.file ? stamp : stampOf(file);
    store.file = file;
    return *store.settings;
}

} // namespace

QScopedPointer<QSettings> CreateSettings(QSettings::Scope scope)
{
    QScopedPointer<QSettings> settings(openSettings(scope));
    // The store's place can be moved (QSettings::setPath); the open store
    // follows the last one made.
    OpenStore& store = openStore(scope);
    std::lock_guard<std::mutex> lock(store.mutex);
    if (store.settings && store.settings->fileName() != settings->fileName())
        store.settings.reset();
    return QScopedPointer<QSettings>(settings.take());
}

namespace {

QVariant readValue(QSettings::Scope scope, const QString& key)
{
    OpenStore& store = openStore(scope);
    std::lock_guard<std::mutex> lock(store.mutex);
    QSettings& settings = currentSettings(store, scope);
    const QVariant value = settings.value(key);
    if (settings.status() != QSettings::NoError)
        APP_LOG_AT("QtUtil::ReadSetting") << "settings store unreadable, key=" << key.toStdString();
    return value;
}

// The size of the store's file now; 0 when there is none.
qint64 storeBytes(QSettings::Scope scope)
{
    OpenStore& store = openStore(scope);
    std::lock_guard<std::mutex> lock(store.mutex);
    // Its place is known once the store was opened at it.
    if (!store.settings)
        currentSettings(store, scope);
    const FileStamp stamp = stampOf(store.file);
    return stamp.exists ? static_cast<qint64>(stamp.size) : 0;
}

void writeValue(QSettings::Scope scope, const QString& key, const QVariant& value)
{
    if (SettingsWriteBatch* batch = SettingsWriteBatch::current()) {
        batch->add(scope, key, value);
        return;
    }
    WriteSettings(scope, {qMakePair(key, value)});
}

// The keys of a write, for its log lines.
std::string keysOf(const QVector<QPair<QString, QVariant>>& values)
{
    std::string keys = values.front().first.toStdString();
    if (values.size() > 1)
        keys += " and " + std::to_string(values.size() - 1) + " more";
    return keys;
}

} // namespace

void WriteSettings(QSettings::Scope scope, const QVector<QPair<QString, QVariant>>& values)
{
    if (values.isEmpty())
        return;
    const char* const where = "QtUtil::WriteSetting";
    struct Turn
    {
        SettingsWriteGate& gate = SettingsWriteGate::instance();
        const bool taken = gate.begin();
        ~Turn()
        {
            if (taken)
                gate.end();
        }
    } turn;
    if (!turn.taken) {
        APP_LOG_AT(where) << "the program is ending, settings not written, key=" << keysOf(values);
        return;
    }
    // A larger file could outlast the exit's wait for the write.
    const qint64 bytes = storeBytes(scope);
    if (bytes > MaxSettingsStoreBytes) {
        APP_LOG_AT(where) << "settings store of " << bytes << " bytes is larger than " << MaxSettingsStoreBytes
                          << ", not written, key=" << keysOf(values);
        return;
    }
    // Writes are rare: each one opens the store at its current place and
    // reaches the file before it returns.
    QScopedPointer<QSettings> settings(CreateSettings(scope));
    if (settings->status() != QSettings::NoError) {
        // Writing now would replace a store we could not read.
        APP_LOG_AT(where) << "settings store unreadable, not written, key=" << keysOf(values);
    } else {
        // Qt's default, relied on here: the new file replaces the old one
        // whole (a rename), so a process ended meanwhile leaves the old one.
        settings->setAtomicSyncRequired(true);
        for (const auto& entry : values)
            settings->setValue(entry.first, entry.second);
        settings->sync();
        if (settings->status() != QSettings::NoError) {
            APP_LOG_AT(where) << "settings store not written, key=" << keysOf(values);
            // Qt keeps the unwritten values with the file while any store on
            // it is open: the open store goes, so that reads show the file.
            settings.reset();
            OpenStore& store = openStore(scope);
            std::lock_guard<std::mutex> lock(store.mutex);
            store.settings.reset();
        }
    }
}

QString ReadSetting(QSettings::Scope scope, const QString& key)
{
    return readValue(scope, key).toString();
}

QString ReadSetting(QSettings::Scope scope, const std::string& key)
{
    return ReadSetting(scope, QString::fromStdString(key));
}

QString ReadSetting(QSettings::Scope scope, const char* key)
{
    return ReadSetting(scope, QString::fromUtf8(key));
}

void WriteSetting(QSettings::Scope scope, const QString& key, const QString& value)
{
    writeValue(scope, key, value);
}

void WriteSetting(QSettings::Scope scope, const std::string& key, const QString& value)
{
    WriteSetting(scope, QString::fromStdString(key), value);
}

void WriteSetting(QSettings::Scope scope, const char* key, const QString& value)
{
    WriteSetting(scope, QString::fromUtf8(key), value);
}

int ReadIntSetting(QSettings::Scope scope, const QString& key)
{
    const QVariant value = readValue(scope, key);
    if (value.type() == QVariant::Int)
        return value.toInt();
    // QVariant's own toInt() wraps text beyond the int range; refuse it.
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(number);
}

int ReadIntSetting(QSettings::Scope scope, const std::string& key)
{
    return ReadIntSetting(scope, QString::fromStdString(key));
}

int ReadIntSetting(QSettings::Scope scope, const char* key)
{
    return ReadIntSetting(scope, QString::fromUtf8(key));
}

void WriteIntSetting(QSettings::Scope scope, const QString& key, const int& value)
{
    writeValue(scope, key, QVariant(value));
}

void WriteIntSetting(QSettings::Scope scope, const std::string& key, const int& value)
{
    WriteIntSetting(scope, QString::fromStdString(key), value);
}

void WriteIntSetting(QSettings::Scope scope, const char* key, const int& value)
{
    WriteIntSetting(scope, QString::fromUtf8(key), value);
}

bool ReadBoolSetting(QSettings::Scope scope, const QString& key)
{
    return readValue(scope, key).toBool();
}

bool ReadBoolSetting(QSettings::Scope scope, const std::string& key)
{
    return ReadBoolSetting(scope, QString::fromStdString(key));
}

bool ReadBoolSetting(QSettings::Scope scope, const char* key)
{
    return ReadBoolSetting(scope, QString::fromUtf8(key));
}

void WriteBoolSetting(QSettings::Scope scope, const QString& key, const bool& value)
{
    writeValue(scope, key, QVariant(value));
}

void WriteBoolSetting(QSettings::Scope scope, const std::string& key, const bool& value)
{
    WriteBoolSetting(scope, QString::fromStdString(key), value);
}

void WriteBoolSetting(QSettings::Scope scope, const char* key, const bool& value)
{
    WriteBoolSetting(scope, QString::fromUtf8(key), value);
}

QString ReadEncryptedSetting(QSettings::Scope scope, const QString& key, const QString& cipherKey)
{
    return Decrypt(ReadSetting(scope, key), cipherKey);
}

QString ReadEncryptedSetting(QSettings::Scope scope, const std::string& key, const std::string& cipherKey)
{
    return ReadEncryptedSetting(scope, QString::fromStdString(key), QString::fromStdString(cipherKey));
}

void WriteEncryptedSetting(QSettings::Scope scope, const QString& key, const QString& value, const QString& cipherKey)
{
    WriteSetting(scope, key, value.isEmpty() ? QString() : Encrypt(value, cipherKey));
}

void WriteEncryptedSetting(QSettings::Scope scope, const std::string& key, const QString& value,
                           const std::string& cipherKey)
{
    WriteEncryptedSetting(scope, QString::fromStdString(key), value, QString::fromStdString(cipherKey));
}

QString ReadEncryptedSetting(QSettings::Scope scope, const char* key, const char* cipherKey)
{
    return ReadEncryptedSetting(scope, QString::fromUtf8(key), QString::fromUtf8(cipherKey));
}

void WriteEncryptedSetting(QSettings::Scope scope, const char* key, const QString& value, const char* cipherKey)
{
    WriteEncryptedSetting(scope, QString::fromUtf8(key), value, QString::fromUtf8(cipherKey));
}

QString Encrypt(const QString& plainText, const QString& key)
{
    return PasswordCipher::encrypt(plainText, key);
}

QString Decrypt(const QString& cipherText, const QString& key)
{
    return PasswordCipher::decrypt(cipherText, key);
}

} // namespace QtUtil
