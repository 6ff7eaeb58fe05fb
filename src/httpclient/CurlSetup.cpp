#include "CurlSetup.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>

namespace ZR_Client {

namespace {

constexpr char kWebProtocols[] = "http,https";
constexpr char kExtraCaVariable[] = "ZR_NET_CA_FILE";

// libcurl has loaded its CA store into the context when it calls this.
CURLcode addExtraCa(CURL*, void* sslContext, void* path)
{
    FILE* file = std::fopen(static_cast<const char*>(path), "r");
    if (!file)
        return CURLE_OK;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    while (X509* cert = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, cert);
        X509_free(cert);
    }
    // The end of the file leaves a "no start line" entry that libcurl would report as the
    // reason of a later TLS failure.
    ERR_clear_error();
    std::fclose(file);
    return CURLE_OK;
}

} // namespace

void limitToWebProtocols(CURL* handle)
{
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, kWebProtocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols);
}

void verifyTls(CURL* handle)
{
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    const char* extraCa = std::getenv(kExtraCaVariable);
    if (extraCa && *extraCa) {
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, addExtraCa);
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, extraCa);
    }
}

} // namespace ZR_Client
