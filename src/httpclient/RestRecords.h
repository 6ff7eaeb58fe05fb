#pragma once

#include <map>
#include <string>

namespace ZR_Client {

// Timings of one request in seconds, as libcurl reports them.
struct RequestTimings {
    double totalTime = 0;
    double nameLookupTime = 0;
    double connectTime = 0;
    double appConnectTime = 0;
    double preTransferTime = 0;
    double startTransferTime = 0;
    double redirectTime = 0;
    int redirectCount = 0;
};

// The answer to one request: the HTTP status, or libcurl's error code with its text as the body.
struct RestResponse {
    int code = 0;
    std::string body;
    std::map<std::string, std::string> headers;
};

struct RestConnectionInfo {
    std::string baseUrl;
    std::map<std::string, std::string> headers;
    int timeout = 0;
    bool followRedirects = false;
    int maxRedirects = -1;
    bool noSignal = false;
    std::string userName;
    std::string password;
    std::string certPath;
    std::string certType;
    std::string keyPath;
    std::string keyPassword;
    std::string userAgent;
    std::string proxy;
    RequestTimings lastRequest;
};

} // namespace ZR_Client
