#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>

// A real MIT Kerberos KDC for one test: its own realm, database and
// configuration in a temporary folder, listening on a free 127.0.0.1 port.
// start() creates a principal for the user running the test, writes its key
// to a keytab, gets a ticket into a private cache with kinit and points this
// process's KRB5_CONFIG, KRB5CCNAME, KRB5_KTNAME and replay cache at them, so GSSAPI calls
// in the test see exactly this realm. Nothing of the machine's own Kerberos
// set-up is used or changed.
class TestKdc
{
public:
    static constexpr const char* kRealm = "TEST.QUORVAN";

    TestKdc();
    ~TestKdc();
    TestKdc(const TestKdc&) = delete;
    TestKdc& operator=(const TestKdc&) = delete;

    // False with error() set when a tool is missing or a step fails.
    bool start();
    const std::string& error() const { return m_error; }

    // "user@TEST.QUORVAN" for the user running the test.
    std::string principal() const;
    // Forgets the ticket: the cache is destroyed.
    void destroyTickets();

    // The server side: accepts token with the keytab and returns the
    // client's principal, or empty with *error set.
    static std::string acceptToken(const std::string& token, std::string* error);

private:
    bool run(const QString& program, const QStringList& arguments, const QByteArray& input = {});

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_kdc;
    QProcessEnvironment m_environment;
    std::string m_user;
    std::string m_error;
};
