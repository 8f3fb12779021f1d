/*
 * Runs the QtUtil setting readers and writers against the real store file of the user scope. The
 * fixture empties that store before its tests, so they begin with absent keys and read back only
 * what they wrote. Many checks take two routes: the typed reader, and stored() or the file's own
 * bytes, which show what is held before any deciphering. The helpers readAs, sampleFor and writeAs
 * choose by Kind, so one loop can cover the whole key table. The last test stands outside the
 * fixture and removes the store's folder itself.
 */
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "Shared/Util/SettingsWriteBatch.h"
#include "support/AppLogRecorder.h"
#include "support/ChildProcess.h"
#include "support/FileModes.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr QSettings::Scope User = QSettings::UserScope;
const char* const CipherKey = SettingsKeys::PasswordCipherKey;

class SettingsStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // CreateSettings hands over an object the caller must delete, hence the scoped pointer.
        QScopedPointer<QSettings> settings(QtUtil::CreateSettings(User));
        settings->clear();
        // Forces the cleared state into the file now, so that the separate readers and writers
        // used by a test meet an empty store.
        settings->sync();
    }

    // What a store file holds for key, as text.
    static QString stored(const char* key) { return QtUtil::ReadSetting(User, key); }
};

// Reads a key through the reader that fits its kind. It must stay in step with writeAs: an
// enciphered key read as plain text would give the cipher text. The Text case leaves the switch
// and uses the std::string overload, so that overload is covered as well.
QVariant readAs(SettingsKeys::Kind kind, const char* key)
{
    switch (kind) {
    case SettingsKeys::Kind::Bool:
        return QtUtil::ReadBoolSetting(User, key);
    case SettingsKeys::Kind::Int:
        return QtUtil::ReadIntSetting(User, key);
    case SettingsKeys::Kind::EncryptedText:
        return QtUtil::ReadEncryptedSetting(User, key, CipherKey);
    case SettingsKeys::Kind::Text:
        break;
    }
    return QtUtil::ReadSetting(User, std::string(key));
}

// The text samples end in the key's own name, so two text keys that shared one entry would be
// noticed on reading back. They also carry a non-ASCII letter, and the plain ones a semicolon and
// an equals sign, which have a meaning in INI files and must come back unchanged.
QVariant sampleFor(SettingsKeys::Kind kind, const char* key)
{
    switch (kind) {
    case SettingsKeys::Kind::Bool:
        return true;
    case SettingsKeys::Kind::Int:
        return -42;
    case SettingsKeys::Kind::EncryptedText:
        return QString::fromUtf8("pässwört of ") + key;
    case SettingsKeys::Kind::Text:
        break;
    }
    return QString::fromUtf8("välue; of=") + key;
}

// Counterpart of readAs: the value goes out through the typed writer for its kind, with the same
// cipher key that readAs uses.
void writeAs(SettingsKeys::Kind kind, const char* key, const QVariant& value)
{
    switch (kind) {
    case SettingsKeys::Kind::Bool:
        QtUtil::WriteBoolSetting(User, key, value.toBool());
        return;
    case SettingsKeys::Kind::Int:
        QtUtil::WriteIntSetting(User, key, value.toInt());
        return;
    case SettingsKeys::Kind::EncryptedText:
        QtUtil::WriteEncryptedSetting(User, key, value.toString(), CipherKey);
        return;
    case SettingsKeys::Kind::Text:
        QtUtil::WriteSetting(User, std::string(key), value.toString());
        return;
    }
}

} // namespace

TEST_F(SettingsStoreTest, StoreLivesUnderTheCompanyAndProductNames)
{
    QScopedPointer<QSettings> settings(QtUtil::CreateSettings(User));
    EXPECT_EQ(settings->organizationName(), "Quorvan");
    EXPECT_EQ(settings->applicationName(), "Quorvan Tavo Zavudidiredo");
    EXPECT_TRUE(settings->fileName().endsWith("/Quorvan/Quorvan Tavo Zavudidiredo.conf"))
        << settings->fileName().toStdString();
}

TEST_F(SettingsStoreTest, EveryKeyReadsItsEmptyValueWhenAbsentAndKeepsWhatIsWritten)
{
    const auto& keys = SettingsKeys::all();
    // Pins the size of the key table. Adding or dropping a key means changing this number too, and
    // a new kind needs a case in the three helpers above.
    ASSERT_EQ(keys.size(), 34u);
    for (const auto& key : keys)
        EXPECT_EQ(readAs(key.kind, key.name), SettingsKeys::absentValue(key.kind)) << key.name;
    // Writing starts only after the loop above has seen every key absent; one merged loop could
    // not tell a default from a value left by an earlier key.
    for (const auto& key : keys)
        writeAs(key.kind, key.name, sampleFor(key.kind, key.name));
    // Read back only after every key was written: no key overwrites another.
    for (const auto& key : keys)
        EXPECT_EQ(readAs(key.kind, key.name), sampleFor(key.kind, key.name)) << key.name;
    // Enciphered keys do not hold the password in the clear.
    EXPECT_FALSE(stored(SettingsKeys::VelkPassword).contains("pässwört"));
    // Guards the check above, which an empty entry would also pass: the password must really have
    // been stored.
    EXPECT_FALSE(stored(SettingsKeys::CrmPassword).isEmpty());
}

TEST_F(SettingsStoreTest, DialogShowsSomeAbsentKeysDifferentlyFromTheirReaders)
{
    // Visible on purpose: a fresh store shows auto login ticked, yet reads false.
    const struct
    {
        const char* key;
        QVariant shown;
    } cases[] = {{SettingsKeys::AutoLogin, true},
                 {SettingsKeys::AutoReconnect, true},
                 {SettingsKeys::PresenceSetting, true},
                 {SettingsKeys::EnabledLD, true},
                 {SettingsKeys::LastDigits, 10},
                 {SettingsKeys::OnAppearance, true},
                 {SettingsKeys::AutoLaunch, false},
                 {SettingsKeys::AdAuth, false},
                 {SettingsKeys::AppUsed, 0},
                 {SettingsKeys::BindType, QString()},
                 {SettingsKeys::ConfigRead, QVariant()},
                 {SettingsKeys::ConfigPath, QVariant()}};
    for (const auto& c : cases) {
        const SettingsKeys::Key* key = SettingsKeys::find(c.key);
        // find() gives a null pointer for an unknown name, so the test has to stop here before the
        // pointer is used.
        ASSERT_NE(key, nullptr) << c.key;
        EXPECT_EQ(key->shownWhenAbsent, c.shown) << c.key;
    }
    // Nothing was written in this test, so this is the reader's answer for an absent key: false,
    // where the table above shows true.
    EXPECT_FALSE(QtUtil::ReadBoolSetting(User, SettingsKeys::AutoLogin));
}

TEST_F(SettingsStoreTest, KeysAreCaseSensitive)
{
    // The calls in this test mix const char* and QString keys on purpose of coverage: both
    // overloads must reach the same entry.
    QtUtil::WriteSetting(User, SettingsKeys::BindType, "device");
    EXPECT_EQ(QtUtil::ReadSetting(User, "bindtype"), "");
    EXPECT_EQ(QtUtil::ReadSetting(User, QString("BindType")), "device");
    EXPECT_EQ(SettingsKeys::find("bindtype"), nullptr);
    EXPECT_NE(SettingsKeys::find("BindType"), nullptr);
}

TEST_F(SettingsStoreTest, PasswordsAreStoredInTheCipherFormat)
{
    EXPECT_EQ(QtUtil::ReadEncryptedSetting(User, SettingsKeys::VelkPassword, CipherKey), "");

    // An empty password is stored as empty text, not as a cipher block. Encrypt itself would turn
    // it into one block of 24 characters, so the writer has to treat this case apart.
    QtUtil::WriteEncryptedSetting(User, SettingsKeys::VelkPassword, "", CipherKey);
    EXPECT_EQ(stored(SettingsKeys::VelkPassword), "");
    EXPECT_EQ(QtUtil::ReadEncryptedSetting(User, SettingsKeys::VelkPassword, CipherKey), "");

    const struct
    {
        QString password;
        // Length of the Base64 text. The password gets a closing NUL and is filled up to whole
        // 16-byte blocks: 5 + 1 bytes fit one block, which makes 24 characters; 16 + 1 and 20 + 1
        // bytes need two blocks, 32 bytes, which make 44.
        int storedLength;
    } cases[] = {{"abcde", 24}, {QString(16, 'x'), 44}, {QString(20, 'y'), 44}};
    for (const auto& c : cases) {
        QtUtil::WriteEncryptedSetting(User, std::string(SettingsKeys::CrmPassword), c.password, std::string(CipherKey));
        EXPECT_EQ(stored(SettingsKeys::CrmPassword).size(), c.storedLength) << c.password.toStdString();
        EXPECT_EQ(QtUtil::ReadEncryptedSetting(User, std::string(SettingsKeys::CrmPassword), std::string(CipherKey)),
                  c.password);
    }
}

TEST_F(SettingsStoreTest, NumbersAndFlagsConvertFromStoredText)
{
    // Number and flag are converted separately from the same text. Text that is no number, or one
    // too large for an int such as 99999999999, reads as 0. The flag is false only for the empty
    // text, "0" and "false", so "abc" gives 0 and yet true.
    const struct
    {
        const char* text;
        int number;
        bool flag;
    } cases[] = {{"7", 7, true},           {"-3", -3, true},  {"abc", 0, true},    {"", 0, false},
                 {"99999999999", 0, true}, {"true", 0, true}, {"false", 0, false}, {"0", 0, false}};
    for (const auto& c : cases) {
        QtUtil::WriteSetting(User, SettingsKeys::LastDigits, c.text);
        EXPECT_EQ(QtUtil::ReadIntSetting(User, SettingsKeys::LastDigits), c.number) << c.text;
        EXPECT_EQ(QtUtil::ReadBoolSetting(User, SettingsKeys::LastDigits), c.flag) << c.text;
    }
}

TEST_F(SettingsStoreTest, WritersOnSeveralThreadsLoseNothing)
{
    constexpr int Threads = 4;
    constexpr int KeysEach = 20;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t)
        writers.emplace_back([t] {
            // No two threads share a key, so a missing value cannot be explained by one writer
            // replacing another's entry. It would mean that a writer saved the file from a copy
            // lacking someone else's keys. Values tell the writers apart too: thread 2, key 5
            // holds 2005.
            for (int i = 0; i < KeysEach; ++i)
                QtUtil::WriteIntSetting(User, QString("Thread%1Key%2").arg(t).arg(i), t * 1000 + i);
        });
    for (auto& writer : writers)
        writer.join();
    for (int t = 0; t < Threads; ++t)
        for (int i = 0; i < KeysEach; ++i)
            EXPECT_EQ(QtUtil::ReadIntSetting(User, QString("Thread%1Key%2").arg(t).arg(i)), t * 1000 + i);
}

// Another process, or the user with an editor, may change the file while the
// program runs: every read sees the file as it is now, and every write is in
// the file when it returns.
TEST_F(SettingsStoreTest, ReadsSeeTheFileAsItIsNowAndWritesReachItAtOnce)
{
    const QString file = QtUtil::CreateSettings(User)->fileName();
    // Reads the file without QSettings, so a value that is still only in memory does not count as
    // written.
    const auto fileText = [&file] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    };
    const auto writeByHand = [&file](const QByteArray& text, qint64 shiftMs) {
        QFile out(file);
        // Taken before the file is opened, since truncating it changes the modification time.
        const QDateTime before = QFileInfo(file).lastModified();
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
        ASSERT_TRUE(out.setFileTime(before.addMSecs(shiftMs), QFileDevice::FileModificationTime));
        out.close();
    };
    // The value "pbx-b.example" is as long as the "pbx-a.example" written before each case, so the
    // size cannot give that change away. "pbx-long.example" is three characters longer.
    const struct
    {
        const char* name;
        std::function<void()> change;
        const char* expected;
    } cases[] = {
        {"same size, a second later", [&] { writeByHand("[General]\nVelkUrl=pbx-b.example\n", 1000); },
         "pbx-b.example"},
        {"other size, same time", [&] { writeByHand("[General]\nVelkUrl=pbx-long.example\n", 0); }, "pbx-long.example"},
        {"written by another process",
         [&] {
             QProcess child;
             // With sh -c, the argument after the script becomes $0. Passing the path that way, in
             // quotes, keeps the spaces in the product name from splitting it.
             child.start("/bin/sh", {"-c", "printf '[General]\\nVelkUrl=%s\\n' pbx-child > \"$0\"", file});
             ASSERT_TRUE(child.waitForFinished(10000));
             ASSERT_EQ(child.exitCode(), 0);
         },
         "pbx-child"},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(file)); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QtUtil::WriteSetting(User, SettingsKeys::VelkUrl, "pbx-a.example");
        EXPECT_TRUE(fileText().contains("VelkUrl=pbx-a.example")) << fileText().toStdString();
        ASSERT_EQ(stored(SettingsKeys::VelkUrl), "pbx-a.example");
        // An ASSERT that fails inside the change returns from the lambda only, so the reads below
        // still run.
        c.change();
        EXPECT_EQ(stored(SettingsKeys::VelkUrl), c.expected);
        // Repeated because the first read may itself refresh some kept state; the new value has to
        // stay after that.
        EXPECT_EQ(stored(SettingsKeys::VelkUrl), c.expected) << "a second read";
    }
}

// A set of options goes to the file in one write when its batch ends, so a
// process ended meanwhile leaves none of it; a batch begun inside another
// joins it.
TEST_F(SettingsStoreTest, ABatchReachesTheStoreWholeWhenItEnds)
{
    {
        const SettingsWriteBatch batch;
        QtUtil::WriteSetting(User, SettingsKeys::CrmLogin, "first");
        {
            // Ending the inner batch must not write anything: LastDigits is still absent when it
            // is read below, while the outer batch is open.
            const SettingsWriteBatch inner;
            QtUtil::WriteIntSetting(User, SettingsKeys::LastDigits, 7);
        }
        QtUtil::WriteEncryptedSetting(User, SettingsKeys::CrmPassword, "secret", CipherKey);
        // Second write to CrmLogin within the batch; the later value is the one that must reach
        // the store.
        QtUtil::WriteSetting(User, SettingsKeys::CrmLogin, "last");
        // Reads inside the batch answer from the store and do not show the waiting writes. Code
        // that needs a value it has just written must end the batch first.
        EXPECT_EQ(stored(SettingsKeys::CrmLogin), "");
        EXPECT_EQ(stored(SettingsKeys::LastDigits), "");
    }
    EXPECT_EQ(stored(SettingsKeys::CrmLogin), "last");
    EXPECT_EQ(QtUtil::ReadIntSetting(User, SettingsKeys::LastDigits), 7);
    EXPECT_EQ(QtUtil::ReadEncryptedSetting(User, SettingsKeys::CrmPassword, CipherKey), "secret");
}

// A write to a store past its bound could outlast the exit's wait for it: it
// is not begun, and the log says why.
TEST_F(SettingsStoreTest, AStoreLargerThanItsBoundIsNotWritten)
{
    {
        QScopedPointer<QSettings> settings(QtUtil::CreateSettings(User));
        // Written straight through QSettings, because the QtUtil writer would refuse. The padding
        // alone has as many characters as the bound has bytes, so the key name and the section
        // line push the file past it.
        settings->setValue("Padding", QString(static_cast<int>(QtUtil::MaxSettingsStoreBytes), QLatin1Char('p')));
        settings->sync();
    }
    AppLogRecorder log;
    QtUtil::WriteSetting(User, SettingsKeys::CrmLogin, "anything");
    // Reading has to go on working for such a store; the key is simply absent.
    EXPECT_EQ(stored(SettingsKeys::CrmLogin), "");
    // The message contains the store's size, so only the parts before and after it are matched.
    EXPECT_EQ(log.count("QtUtil::WriteSetting; settings store of "), 1u);
    EXPECT_EQ(log.count(", not written, key=CrmLogin"), 1u);
}

// QSettings' lock file, left by a process ended inside a write, holds no
// later write.
TEST_F(SettingsStoreTest, ALockLeftByAProcessEndedInsideAWriteHoldsNoLaterWrite)
{
    const QString lockFile = QScopedPointer<QSettings>(QtUtil::CreateSettings(User))->fileName() + ".lock";
    ChildProcess child([&lockFile](const auto& tell) {
        QLockFile lock(lockFile);
        // A timeout of 0 means one attempt without waiting; 'n' would show that someone else holds
        // the lock.
        tell(lock.tryLock(0) ? 'y' : 'n');
        // Ended without its destructors, as the exit's deadline ends it.
        ::_exit(0);
        return 0;
    });
    ASSERT_EQ(child.hear(), 'y');
    // The child has to be gone before the write starts: QLockFile regards a lock as stale once the
    // process named in it no longer runs.
    ASSERT_EQ(child.exitCode(), 0);
    // Confirms the starting point. Had the lock file vanished with the child, the write below
    // would prove nothing.
    ASSERT_TRUE(QFile::exists(lockFile));

    auto write = std::async(std::launch::async, [] { QtUtil::WriteSetting(User, SettingsKeys::CrmLogin, "next"); });
    ASSERT_EQ(write.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(stored(SettingsKeys::CrmLogin), "next");
    // The writer took over the stale lock and removed the file when it released its own.
    EXPECT_FALSE(QFile::exists(lockFile));
}

// The store holds the enciphered passwords: nobody but the user may read it
// or list its folder, whether this run makes them or an older run left them
// open to others.
TEST(SettingsStoreFiles, TheStoreAndItsFolderAreOwnerOnly)
{
    filemodes::ScopedUmask mask;
    const QString file = QtUtil::CreateSettings(User)->fileName();
    const QString folder = QFileInfo(file).path();
    const struct
    {
        const char* name;
        bool leftOpenBefore;
    } cases[] = {{"made by this run", false}, {"left open by an older run", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp does not run for this plain TEST, so each case clears the ground itself, folder
        // included.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        if (c.leftOpenBefore) {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(filemodes::set(folder, 0755));
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            // A setting from before the change of modes. Reading BindType at the end shows that
            // tightening the file keeps its contents.
            old.write("[General]\nBindType=device\n");
            old.close();
            ASSERT_TRUE(filemodes::set(file, 0644));
        }
        // One ordinary write has to do all of it: make the folder and file if they are missing, or
        // narrow the modes 0755 and 0644 if they exist.
        QtUtil::WriteEncryptedSetting(User, SettingsKeys::VelkPassword, "secret", CipherKey);
        EXPECT_EQ(filemodes::of(folder), 0700);
        EXPECT_EQ(filemodes::of(file), 0600);
        EXPECT_EQ(QtUtil::ReadEncryptedSetting(User, SettingsKeys::VelkPassword, CipherKey), "secret");
        EXPECT_EQ(QtUtil::ReadSetting(User, SettingsKeys::BindType), c.leftOpenBefore ? "device" : "");
    }
}
