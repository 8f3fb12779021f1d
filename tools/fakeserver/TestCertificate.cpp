/*
 * Makes a P-256 key and a certificate signed with that same key in memory, and frees both on
 * destruction. When signing fails the certificate is null and its fingerprint an empty string.
 */
#include "tools/fakeserver/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstdio>

TestCertificate::TestCertificate(const std::string& organisation, const std::string& commonName)
{
    m_key = EVP_EC_gen("P-256");
    if (!m_key)
        return;
    m_certificate = X509_new();
    // The field counts from zero: 2 means X.509 version 3.
    X509_set_version(m_certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), 1);
    // Valid from an hour ago, which tolerates a client clock slightly behind, until 30 days from
    // now.
    X509_gmtime_adj(X509_getm_notBefore(m_certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(m_certificate), 3600L * 24 * 30);
    X509_set_pubkey(m_certificate, m_key);
    X509_NAME* name = X509_get_subject_name(m_certificate);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(organisation.c_str()),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    // Issuer equal to subject makes it self-signed. Signing comes last because the signature
    // covers every field set above.
    X509_set_issuer_name(m_certificate, name);
    if (X509_sign(m_certificate, m_key, EVP_sha256()) <= 0) {
        X509_free(m_certificate);
        m_certificate = nullptr;
    }
}

TestCertificate::~TestCertificate()
{
    X509_free(m_certificate);
    EVP_PKEY_free(m_key);
}

std::string TestCertificate::sha256Fingerprint() const
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    std::string text;
    if (!m_certificate || X509_digest(m_certificate, EVP_sha256(), digest, &length) != 1)
        return text;
    for (unsigned int i = 0; i < length; ++i) {
        char hex[4];
        // Two digits, a colon and the terminator fill the four characters. The last byte gets no
        // colon, so 32 bytes give 95 characters.
        std::snprintf(hex, sizeof hex, i + 1 < length ? "%02X:" : "%02X", digest[i]);
        text += hex;
    }
    return text;
}
