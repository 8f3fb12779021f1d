/*
 * Drives the MIT Kerberos tools through QProcess to build a throwaway realm, then points this
 * process at it. start() writes the configuration, creates the database, principal and keytab,
 * runs krb5kdc, gets a ticket and, as its last step, exports the KRB5 variables. The short-lived
 * tools go through run(), which gives them m_environment and leaves the reason for a failure in
 * m_error. acceptToken() reads the exported variables through GSSAPI, so it needs a start() that
 * succeeded.
 */
#include "support/TestKdc.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>
#include <pwd.h>
#include <unistd.h>

namespace {

const QString kSbin = QStringLiteral("/usr/sbin/");

// Port 0 lets the system choose. The socket closes on return, which frees the port for krb5kdc; 0
// means that listening failed.
quint16 freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

bool writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Compares bytes, not characters, so a short write counts as a failure while an empty text, as
    // for kadm5.acl, succeeds with 0 == 0.
    return file.write(text.toUtf8()) == text.toUtf8().size();
}

// Goes by the effective user id. The result is empty when that id has no password entry, and
// start() then refuses to go on.
std::string currentUser()
{
    const passwd* entry = getpwuid(geteuid());
    return entry ? entry->pw_name : "";
}

} // namespace

TestKdc::TestKdc()
    : m_user(currentUser())
{}

TestKdc::~TestKdc()
{
    // m_kdc is null when start() failed before launching the daemon. The last wait collects a
    // killed process before its QProcess is destroyed.
    if (m_kdc) {
        m_kdc->terminate();
        if (!m_kdc->waitForFinished(5000))
            m_kdc->kill();
        m_kdc->waitForFinished(5000);
    }
    // These values name files in m_dir, which is removed with this object. They are unset, not put
    // back to what they were before start().
    for (const char* name : {"KRB5_CONFIG", "KRB5_KDC_PROFILE", "KRB5CCNAME", "KRB5_KTNAME", "KRB5RCACHEDIR"})
        qunsetenv(name);
}

std::string TestKdc::principal() const
{
    return m_user + "@" + kRealm;
}

// Runs one tool to its end, with both output channels merged so that m_error can quote whatever it
// printed.
bool TestKdc::run(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        m_error = "cannot start " + program.toStdString();
        return false;
    }
    if (!input.isEmpty())
        process.write(input);
    // The tool sees end of file after the input, instead of waiting for more until the time-out.
    process.closeWriteChannel();
    // The exit code means something only after a normal exit, so a time-out and a crash are ruled
    // out first.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = program.toStdString() + " " + arguments.join(' ').toStdString() +
                  " failed: " + process.readAll().toStdString();
        return false;
    }
    return true;
}

bool TestKdc::start()
{
    if (!m_dir.isValid() || m_user.empty()) {
        m_error = "no temporary folder or user name";
        return false;
    }
    for (const char* tool : {"/usr/sbin/krb5kdc", "/usr/sbin/kdb5_util", "/usr/sbin/kadmin.local", "/usr/bin/kinit"}) {
        if (!QFile::exists(tool)) {
            m_error = std::string("missing ") + tool + " (packages krb5-kdc, krb5-admin-server, krb5-user)";
            return false;
        }
    }
    const quint16 port = freePort();
    if (port == 0) {
        m_error = "no free port";
        return false;
    }
    const QString dir = m_dir.path();
    const QString realm = kRealm;
    const QString kdcConf = QStringLiteral("[kdcdefaults]\n kdc_ports = %2\n kdc_tcp_ports = %2\n"
                                           "[realms]\n %1 = {\n  database_name = %3/principal\n"
                                           "  acl_file = %3/kadm5.acl\n  key_stash_file = %3/stash\n"
                                           "  kdc_ports = %2\n  kdc_tcp_ports = %2\n  max_life = 1h\n"
                                           "  supported_enctypes = aes256-cts-hmac-sha1-96:normal\n }\n"
                                           "[logging]\n kdc = FILE:%3/kdc.log\n")
                                .arg(realm)
                                .arg(port)
                                .arg(dir);
    // With udp_preference_limit = 1 the client library tries TCP first for messages over one byte,
    // the same transport that the start-up wait probes. The DNS settings keep realm, KDC and
    // reverse lookups away from the machine's name service.
    const QString krb5Conf = QStringLiteral("[libdefaults]\n default_realm = %1\n dns_lookup_realm = false\n"
                                            " dns_lookup_kdc = false\n rdns = false\n"
                                            " udp_preference_limit = 1\n"
                                            "[realms]\n %1 = {\n  kdc = 127.0.0.1:%2\n }\n")
                                 .arg(realm)
                                 .arg(port);
    if (!writeFile(dir + "/kdc.conf", kdcConf) || !writeFile(dir + "/krb5.conf", krb5Conf) ||
        !writeFile(dir + "/kadm5.acl", "")) {
        m_error = "cannot write the configuration";
        return false;
    }

    const QString keytab = dir + "/user.keytab";
    const QString cache = "FILE:" + dir + "/ccache";
    // Only child processes see these values for now; this process's own environment stays as it
    // was if a later step fails.
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert("KRB5_CONFIG", dir + "/krb5.conf");
    m_environment.insert("KRB5_KDC_PROFILE", dir + "/kdc.conf");
    m_environment.insert("KRB5CCNAME", cache);
    m_environment.insert("KRB5_KTNAME", "FILE:" + keytab);
    // Accepting a token writes a replay cache, which would outlive the test
    // in the temporary folder.
    m_environment.insert("KRB5RCACHEDIR", dir);

    const QString user = QString::fromStdString(principal());
    // The order matters: the database must exist before the principal, and the principal before
    // its key can go to the keytab. The -s option stashes the master key, so krb5kdc can open the
    // database without a prompt, and -randkey means that no password is needed.
    if (!run(kSbin + "kdb5_util", {"create", "-s", "-r", realm, "-P", "master-key-of-the-test"}) ||
        !run(kSbin + "kadmin.local", {"-r", realm, "-q", "addprinc -randkey " + user}) ||
        !run(kSbin + "kadmin.local", {"-r", realm, "-q", "ktadd -k " + keytab + " " + user}))
        return false;

    m_kdc = std::make_unique<QProcess>();
    m_kdc->setProcessEnvironment(m_environment);
    m_kdc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -n keeps krb5kdc in the foreground, so m_kdc stays attached to the daemon itself and the
    // destructor's terminate() reaches it.
    m_kdc->start(kSbin + "krb5kdc", {"-n", "-r", realm});
    if (!m_kdc->waitForStarted(10000)) {
        m_error = "cannot start krb5kdc";
        return false;
    }
    // The KDC is another process: wait, boundedly, until it accepts connections.
    QDeadlineTimer deadline(20000);
    bool listening = false;
    // A refused connection fails at once, so the 50 ms pause keeps this from spinning; a probe
    // that hangs is given up after 500 ms.
    while (!listening && !deadline.hasExpired() && m_kdc->state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        listening = probe.waitForConnected(500);
        if (!listening)
            QThread::msleep(50);
    }
    if (!listening) {
        m_error = "krb5kdc did not start listening";
        return false;
    }
    // Needs the running KDC. -k with -t takes the key from the keytab, so kinit asks for no
    // password.
    if (!run("/usr/bin/kinit", {"-k", "-t", keytab, user}))
        return false;

    // GSSAPI calls in this process read its own environment, so the variables are copied into it
    // here. The destructor lists the names by hand: a KRB5 variable added above must be added
    // there too.
    for (const QString& name : m_environment.keys())
        if (name.startsWith("KRB5"))
            qputenv(name.toLatin1().constData(), m_environment.value(name).toLocal8Bit());
    return true;
}

void TestKdc::destroyTickets()
{
    // Relies on start() having set KRB5CCNAME in m_environment, which directs kdestroy to the
    // private cache. The keytab stays, so acceptToken() keeps its key.
    run("/usr/bin/kdestroy", {});
}

std::string TestKdc::acceptToken(const std::string& token, std::string* error)
{
    OM_uint32 minor = 0;
    gss_cred_id_t credentials = GSS_C_NO_CREDENTIAL;
    // No name is asked for, so the default acceptor credentials are used, from the keytab that
    // KRB5_KTNAME names.
    OM_uint32 major = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, GSS_C_NO_OID_SET, GSS_C_ACCEPT,
                                       &credentials, nullptr, nullptr);
    if (GSS_ERROR(major)) {
        *error = "gss_acquire_cred failed";
        return {};
    }
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    // The buffer type has no const form, hence the cast. It borrows token's bytes and so is not
    // released below.
    gss_buffer_desc input{token.size(), const_cast<char*>(token.data())};
    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    gss_name_t client = GSS_C_NO_NAME;
    major = gss_accept_sec_context(&minor, &context, credentials, &input, GSS_C_NO_CHANNEL_BINDINGS, &client, nullptr,
                                   &output, nullptr, nullptr, nullptr);
    std::string name;
    if (GSS_ERROR(major)) {
        *error = "gss_accept_sec_context failed, major=" + std::to_string(major) + " minor=" + std::to_string(minor);
    } else {
        gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
        // The text is copied by its length, since a GSSAPI buffer need not end in a null
        // character.
        if (!GSS_ERROR(gss_display_name(&minor, client, &text, nullptr)))
            name.assign(static_cast<const char*>(text.value), text.length);
        gss_release_buffer(&minor, &text);
    }
    // Reached on success and failure alike. A failed accept may leave no client name or context,
    // so those two are checked first.
    gss_release_buffer(&minor, &output);
    if (client != GSS_C_NO_NAME)
        gss_release_name(&minor, &client);
    if (context != GSS_C_NO_CONTEXT)
        gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
    gss_release_cred(&minor, &credentials);
    return name;
}
