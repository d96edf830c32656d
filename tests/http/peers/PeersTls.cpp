// The in-process servers and the test certificates (the one place that compiles
// cpp-httplib with its TLS support).
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

#include "peers/Peers.h"

namespace vjm::testpeers {
namespace {

// In seconds, the unit X509_gmtime_adj expects for its offset from the current time.
constexpr long kDay = 24 * 60 * 60;

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

Key NewKey() {
    return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

// The value uses OpenSSL's configuration syntax, such as "critical,CA:TRUE". The context supplies
// the certificates that some values are computed from: "hash" digests the subject's public key, so
// the key must be set before this is called. X509_add_ext stores a copy, which is why the
// extension is freed here whether or not adding it worked.
bool AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool ok = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return ok;
}

// A certificate for `key`, signed by issuer/issuerKey (itself when null).
Certificate MakeCertificate(EVP_PKEY* key, const char* commonName, const char* altNames,
                            X509* issuer, EVP_PKEY* issuerKey, long notBefore, long notAfter,
                            bool authority) {
    // Shared by all calls, so certificates from the same authority get different serials; issuer
    // and serial together identify a certificate.
    static long serial = 1;
    Certificate certificate(X509_new(), &X509_free);
    X509* x = certificate.get();
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    X509_gmtime_adj(X509_getm_notBefore(x), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(x), notAfter);
    X509_set_pubkey(x, key);
    // This points into the certificate and is not freed separately. The common name must be added
    // before the issuer is set, because a self-signed certificate copies this same name as its
    // issuer.
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : x;
    bool ok = AddExtension(x, signer, NID_basic_constraints,
                           authority ? "critical,CA:TRUE" : "critical,CA:FALSE") &&
              AddExtension(x, signer, NID_subject_key_identifier, "hash");
    if (authority)
        ok = ok && AddExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    else
        ok = ok && AddExtension(x, signer, NID_subject_alt_name, altNames) &&
             AddExtension(x, signer, NID_ext_key_usage, "serverAuth");
    // Signing comes last because the signature covers the fields and extensions set above.
    // X509_sign returns the signature size, or 0 on failure.
    if (!ok || X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256()) <= 0)
        return Certificate(nullptr, &X509_free);
    return certificate;
}

// Writes the certificate if one is given, otherwise the private key, unencrypted so that a server
// can load it without a passphrase.
bool WritePem(const std::string& path, X509* certificate, EVP_PKEY* key) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    const bool ok =
        certificate ? PEM_write_X509(file, certificate) == 1
                    : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    return ok;
}

}  // namespace

// The authority comes first because three of the four leaves are signed with its key. Failing to
// make a key or certificate returns at once, while a failed write is remembered in ok and reported
// at the end.
bool MakeCertificates(const TempDir& dir, CertificateFiles* files, std::string* why) {
    Key authorityKey = NewKey();
    Certificate authority = MakeCertificate(authorityKey.get(), "VJM Test Authority", nullptr,
                                            nullptr, nullptr, -kDay, 30 * kDay, true);
    if (!authorityKey || !authority) {
        *why = "could not make the test authority";
        return false;
    }
    files->authority = dir.File("authority.pem");
    bool ok = WritePem(files->authority, authority.get(), nullptr);

    // The two string pointers are outputs that receive paths inside *files. The name serves as
    // common name, file stem and label in the error message.
    struct Leaf {
        std::string* certificate;
        std::string* key;
        const char* name;
        const char* altNames;
        bool selfSigned;
        long notBefore, notAfter;
    };
    // Each bad certificate differs from the valid one in one respect, so a rejection has one
    // cause. The expired one was valid from 400 to 30 days ago and still carries matching names,
    // the wrong one is current and signed by the authority, and the self-signed one has matching
    // names and dates.
    const Leaf leaves[] = {
        {&files->valid, &files->validKey, "valid", "DNS:localhost,IP:127.0.0.1", false, -kDay,
         30 * kDay},
        {&files->expired, &files->expiredKey, "expired", "DNS:localhost,IP:127.0.0.1", false,
         -400 * kDay, -30 * kDay},
        {&files->wrongName, &files->wrongNameKey, "wrong", "DNS:camera.invalid", false, -kDay,
         30 * kDay},
        {&files->selfSigned, &files->selfSignedKey, "self", "DNS:localhost,IP:127.0.0.1", true,
         -kDay, 30 * kDay},
    };
    for (const Leaf& leaf : leaves) {
        Key key = NewKey();
        Certificate certificate = MakeCertificate(
            key.get(), leaf.name, leaf.altNames, leaf.selfSigned ? nullptr : authority.get(),
            leaf.selfSigned ? nullptr : authorityKey.get(), leaf.notBefore, leaf.notAfter, false);
        if (!key || !certificate) {
            *why = std::string("could not make the certificate ") + leaf.name;
            return false;
        }
        *leaf.certificate = dir.File(std::string(leaf.name) + ".pem");
        *leaf.key = dir.File(std::string(leaf.name) + ".key");
        ok = ok && WritePem(*leaf.certificate, certificate.get(), nullptr) &&
             WritePem(*leaf.key, nullptr, key.get());
    }
    if (!ok)
        *why = "could not write the certificates to " + dir.Path();
    return ok;
}

// Headers and body leave in separate writes; without TCP_NODELAY the body would wait
// for the client's delayed acknowledgement.
LoopbackServer::LoopbackServer() : myServer(std::make_unique<httplib::Server>()) {
    myServer->set_tcp_nodelay(true);
}

LoopbackServer::LoopbackServer(const std::string& certificateFile, const std::string& keyFile)
    : myServer(std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str())),
      myTls(true) {
    myServer->set_tcp_nodelay(true);
}

LoopbackServer::~LoopbackServer() {
    Stop();
}

bool LoopbackServer::Start() {
    // A constructor cannot return an error, so a TLS server that could not load its certificate or
    // key is reported here.
    if (!myServer->is_valid())
        return false;
    myPort = myServer->bind_to_any_port("127.0.0.1");
    if (myPort <= 0)
        return false;
    // The socket listens already; connections wait in its backlog until the loop runs.
    myThread = std::thread([this] { myServer->listen_after_bind(); });
    // Stop() only reaches a server whose loop has started.
    for (int i = 0; i < 5000 && !myServer->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Ends the accept loop, then waits for its thread. This has to happen before the members are
// destroyed, because the thread uses myServer and destroying a joinable std::thread terminates the
// program. After the join the thread is no longer joinable, so a repeated call returns at once.
void LoopbackServer::Stop() {
    if (!myThread.joinable())
        return;
    myServer->stop();
    myThread.join();
}

// The host changes just the text of the URL, for instance to "localhost" for a name check; the
// socket stays bound to 127.0.0.1. Call it after Start, since the port is 0 until then.
std::string LoopbackServer::Url(const std::string& path, const std::string& host) const {
    return std::string(myTls ? "https://" : "http://") + host + ":" + std::to_string(myPort) + path;
}

}  // namespace vjm::testpeers
