#pragma once

#include "RestRecords.h"

#include <map>
#include <string>

namespace ZR_Client {

// One libcurl handle with a base URL, request headers and connection settings. Every request
// starts from libcurl's defaults, so no option of one request reaches the next. One thread at a
// time.
class RestConnection {
public:
    // Throws std::runtime_error when libcurl gives no handle.
    explicit RestConnection(const std::string& baseUrl);
    ~RestConnection();
    RestConnection(const RestConnection&) = delete;
    RestConnection& operator=(const RestConnection&) = delete;

    void setTimeout(int seconds);
    // Following without a limit.
    void setFollowRedirects(bool follow);
    void setFollowRedirects(bool follow, int maxRedirects);
    void setNoSignal(bool noSignal);
    void setBasicAuth(const std::string& user, const std::string& password);
    void setUserAgent(const std::string& userAgent);
    // The custom user agent, or the default one.
    std::string userAgent() const;
    void setCaInfoFile(const std::string& path);
    void setCertPath(const std::string& path);
    void setCertType(const std::string& type);
    void setKeyPath(const std::string& path);
    void setKeyPassword(const std::string& password);
    // A proxy without an http or https scheme gets "http://" in front.
    void setProxy(const std::string& proxy);
    // -1 keeps libcurl's default (verify), 0 turns the check off, any other value turns it on.
    void setVerifyPeer(int verify);
    void setVerifyHost(int verify);

    void setHeaders(const std::map<std::string, std::string>& headers);
    void appendHeader(const std::string& key, const std::string& value);
    std::map<std::string, std::string> headers() const;
    RestConnectionInfo info() const;

    RestResponse get(const std::string& uri);
    RestResponse post(const std::string& uri, const std::string& data);
    RestResponse put(const std::string& uri, const std::string& data);
    RestResponse del(const std::string& uri);
    RestResponse head(const std::string& uri);

private:
    RestResponse perform(const std::string& uri);
    void applySettings();
    void readTimings();

    void* m_handle = nullptr;
    std::string m_baseUrl;
    std::map<std::string, std::string> m_headers;
    int m_timeout = 0;
    bool m_followRedirects = false;
    int m_maxRedirects = -1;
    bool m_noSignal = false;
    std::string m_userName;
    std::string m_password;
    std::string m_userAgent;
    std::string m_caInfoFile;
    RequestTimings m_lastRequest;
    std::string m_certPath;
    std::string m_certType;
    std::string m_keyPath;
    std::string m_keyPassword;
    std::string m_proxy;
    int m_verifyPeer = -1;
    int m_verifyHost = -1;
};

} // namespace ZR_Client
