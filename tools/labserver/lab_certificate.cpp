#include "lab_certificate.h"

#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace woc::labserver {

TLabCertificate::TLabCertificate()
{
    m_key = EVP_EC_gen("P-256");
    m_cert = X509_new();
    if (!m_key || !m_cert)
        throw std::runtime_error("cannot make a key");
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(m_cert, 2);
    unsigned char serial[8] = {};
    RAND_bytes(serial, sizeof serial);
    // With the top bit clear the serial stays positive in eight bytes: 0xFF becomes 0x7F.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(m_cert));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(m_cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(m_cert), 24 * 3600);
    X509_set_pubkey(m_cert, m_key);
    X509_NAME* name = X509_get_subject_name(m_cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Demo lab server"),
                               -1, -1, 0);
    X509_set_issuer_name(m_cert, name);
    AddExtension(NID_basic_constraints, "critical,CA:TRUE");
    // "hash" is computed from the certificate's public key, so X509_set_pubkey must come first.
    AddExtension(NID_subject_key_identifier, "hash");
    AddExtension(NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // The signature covers everything set above, so signing comes last.
    if (X509_sign(m_cert, m_key, EVP_sha256()) <= 0)
        throw std::runtime_error("cannot sign the certificate");
}

TLabCertificate::~TLabCertificate()
{
    X509_free(m_cert);
    EVP_PKEY_free(m_key);
}

void TLabCertificate::AddExtension(int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is both issuer and subject here, as it is self-signed.
    X509V3_set_ctx(&context, m_cert, m_cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        throw std::runtime_error("cannot make a certificate extension");
    // X509_add_ext stores a copy, so the extension is still ours to free.
    X509_add_ext(m_cert, extension, -1);
    X509_EXTENSION_free(extension);
}

std::string TLabCertificate::Pem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, m_cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The data belongs to the BIO, so it is copied before BIO_free.
    std::string pem(data, static_cast<size_t>(size));
    BIO_free(bio);
    return pem;
}

} // namespace woc::labserver
