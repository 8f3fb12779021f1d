#pragma once

#include <memory>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// A self-signed server certificate made at test time (EC P-256 key, SHA-256
// signature), so no key material lives in the tree.
class TestCertificate
{
public:
    // subject and issuer are "/O=<organisation>/CN=<commonName>".
    explicit TestCertificate(const std::string& organisation = "Quorvan", const std::string& commonName = "localhost");
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    bool isValid() const { return m_key && m_certificate; }
    EVP_PKEY* key() const { return m_key; }
    X509* certificate() const { return m_certificate; }
    // "AB:CD:..." as the client logs it.
    std::string sha256Fingerprint() const;

private:
    EVP_PKEY* m_key = nullptr;
    X509* m_certificate = nullptr;
};
