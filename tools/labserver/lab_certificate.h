#pragma once
// A self-signed certificate (its own CA) for 127.0.0.1 and localhost, made at start and valid
// for a day. The key never leaves the process.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

namespace woc::labserver {

class TLabCertificate {
public:
    TLabCertificate();
    ~TLabCertificate();
    TLabCertificate(const TLabCertificate&) = delete;
    TLabCertificate& operator=(const TLabCertificate&) = delete;

    X509* Certificate() const { return m_cert; }
    EVP_PKEY* Key() const { return m_key; }
    // The certificate in PEM.
    std::string Pem() const;

private:
    void AddExtension(int nid, const char* value);

    EVP_PKEY* m_key = nullptr;
    X509* m_cert = nullptr;
};

} // namespace woc::labserver
