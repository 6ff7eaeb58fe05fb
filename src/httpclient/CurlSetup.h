#pragma once

#include <curl/curl.h>

namespace ZR_Client {

// Only http and https, for the request and for every redirect.
void limitToWebProtocols(CURL* handle);

// Verifies the peer and its host name against the system's CA store. The PEM file named by
// ZR_NET_CA_FILE, when set, adds its certificates to that store (for test servers); it never
// replaces the store nor turns a check off.
void verifyTls(CURL* handle);

} // namespace ZR_Client
