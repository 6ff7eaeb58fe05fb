#include "RestConnection.h"

#include "CurlSetup.h"
#include "ZrNet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace ZR_Client {

namespace {

constexpr char kDefaultUserAgent[] = "restclient-cpp/M4_RESTCLIENT_VERSION";
constexpr char kTimeoutText[] = "Operation Timeout.";

CURL* curl(void* handle)
{
    return static_cast<CURL*>(handle);
}

std::string trimmed(const std::string& text)
{
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(first), blank).base();
    return std::string(first, last);
}

size_t appendBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<RestResponse*>(user)->body.append(data, size * count);
    return size * count;
}

// "Key: value" becomes key and value without their blanks; a line without ":" (the status line)
// becomes a key with the value "present".
size_t readHeaderLine(char* data, size_t size, size_t count, void* user)
{
    auto* response = static_cast<RestResponse*>(user);
    const std::string line(data, size * count);
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
        const std::string key = trimmed(line);
        if (!key.empty())
            response->headers[key] = "present";
    } else {
        response->headers[trimmed(line.substr(0, colon))] = trimmed(line.substr(colon + 1));
    }
    return size * count;
}

struct UploadSource {
    const char* next;
    size_t left;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* source = static_cast<UploadSource*>(user);
    const size_t copied = std::min(source->left, size * count);
    std::copy_n(source->next, copied, buffer);
    source->next += copied;
    source->left -= copied;
    return copied;
}

void setIfGiven(CURL* handle, CURLoption option, const std::string& value)
{
    if (!value.empty())
        curl_easy_setopt(handle, option, value.c_str());
}

} // namespace

RestConnection::RestConnection(const std::string& baseUrl) : m_baseUrl(baseUrl)
{
    ZrNet::globalInit();
    m_handle = curl_easy_init();
    if (!m_handle)
        throw std::runtime_error("Couldn't initialize curl handle");
}

RestConnection::~RestConnection()
{
    curl_easy_cleanup(curl(m_handle));
}

void RestConnection::setTimeout(int seconds)
{
    m_timeout = seconds;
}

void RestConnection::setFollowRedirects(bool follow)
{
    setFollowRedirects(follow, -1);
}

void RestConnection::setFollowRedirects(bool follow, int maxRedirects)
{
    m_followRedirects = follow;
    m_maxRedirects = maxRedirects;
}

void RestConnection::setNoSignal(bool noSignal)
{
    m_noSignal = noSignal;
}

void RestConnection::setBasicAuth(const std::string& user, const std::string& password)
{
    m_userName = user;
    m_password = password;
}

void RestConnection::setUserAgent(const std::string& userAgent)
{
    m_userAgent = userAgent;
}

std::string RestConnection::userAgent() const
{
    return m_userAgent.empty() ? kDefaultUserAgent : m_userAgent;
}

void RestConnection::setCaInfoFile(const std::string& path)
{
    m_caInfoFile = path;
}

void RestConnection::setCertPath(const std::string& path)
{
    m_certPath = path;
}

void RestConnection::setCertType(const std::string& type)
{
    m_certType = type;
}

void RestConnection::setKeyPath(const std::string& path)
{
    m_keyPath = path;
}

void RestConnection::setKeyPassword(const std::string& password)
{
    m_keyPassword = password;
}

void RestConnection::setProxy(const std::string& proxy)
{
    std::string scheme = proxy.substr(0, 4);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::toupper(c); });
    m_proxy = proxy.empty() || scheme == "HTTP" ? proxy : "http://" + proxy;
}

void RestConnection::setVerifyPeer(int verify)
{
    m_verifyPeer = verify;
}

void RestConnection::setVerifyHost(int verify)
{
    m_verifyHost = verify;
}

void RestConnection::setHeaders(const std::map<std::string, std::string>& headers)
{
    m_headers = headers;
}

void RestConnection::appendHeader(const std::string& key, const std::string& value)
{
    m_headers[key] = value;
}

std::map<std::string, std::string> RestConnection::headers() const
{
    return m_headers;
}

RestConnectionInfo RestConnection::info() const
{
    return {m_baseUrl,  m_headers,  m_timeout,     m_followRedirects, m_maxRedirects,
            m_noSignal, m_userName, m_password,    m_certPath,        m_certType,
            m_keyPath,  m_keyPassword, m_userAgent, m_proxy,          m_lastRequest};
}

RestResponse RestConnection::get(const std::string& uri)
{
    return perform(uri);
}

RestResponse RestConnection::post(const std::string& uri, const std::string& data)
{
    CURL* handle = curl(m_handle);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, data.data());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(data.size()));
    return perform(uri);
}

RestResponse RestConnection::put(const std::string& uri, const std::string& data)
{
    CURL* handle = curl(m_handle);
    UploadSource source{data.data(), data.size()};
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(handle, CURLOPT_READDATA, &source);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE, static_cast<long>(data.size()));
    return perform(uri);
}

RestResponse RestConnection::del(const std::string& uri)
{
    curl_easy_setopt(curl(m_handle), CURLOPT_CUSTOMREQUEST, "DELETE");
    return perform(uri);
}

RestResponse RestConnection::head(const std::string& uri)
{
    CURL* handle = curl(m_handle);
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "HEAD");
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    return perform(uri);
}

RestResponse RestConnection::perform(const std::string& uri)
{
    CURL* handle = curl(m_handle);
    RestResponse response;
    const std::string url = m_baseUrl + uri;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    limitToWebProtocols(handle);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, readHeaderLine);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response);
    curl_slist* headerList = nullptr;
    for (const auto& [key, value] : m_headers)
        headerList = curl_slist_append(headerList, (key + ": " + value).c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList);
    const std::string userPassword = m_userName + ":" + m_password;
    if (!m_userName.empty()) {
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(handle, CURLOPT_USERPWD, userPassword.c_str());
    }
    applySettings();

    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        response.code = static_cast<int>(status);
    } else {
        response.code = code;
        response.body = code == CURLE_OPERATION_TIMEDOUT ? kTimeoutText : curl_easy_strerror(code);
    }
    readTimings();
    curl_slist_free_all(headerList);
    curl_easy_reset(handle);
    return response;
}

void RestConnection::applySettings()
{
    CURL* handle = curl(m_handle);
    const std::string agent = userAgent();
    curl_easy_setopt(handle, CURLOPT_USERAGENT, agent.c_str());
    if (m_timeout != 0) {
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(m_timeout));
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    }
    if (m_followRedirects) {
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(m_maxRedirects));
    }
    if (m_noSignal)
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    if (m_verifyPeer != -1)
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, m_verifyPeer != 0 ? 1L : 0L);
    if (m_verifyHost != -1)
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, m_verifyHost != 0 ? 2L : 0L);
    setIfGiven(handle, CURLOPT_CAINFO, m_caInfoFile);
    setIfGiven(handle, CURLOPT_SSLCERT, m_certPath);
    setIfGiven(handle, CURLOPT_SSLCERTTYPE, m_certType);
    setIfGiven(handle, CURLOPT_SSLKEY, m_keyPath);
    setIfGiven(handle, CURLOPT_KEYPASSWD, m_keyPassword);
    if (!m_proxy.empty()) {
        curl_easy_setopt(handle, CURLOPT_PROXY, m_proxy.c_str());
        curl_easy_setopt(handle, CURLOPT_HTTPPROXYTUNNEL, 1L);
    }
}

void RestConnection::readTimings()
{
    CURL* handle = curl(m_handle);
    curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME, &m_lastRequest.totalTime);
    curl_easy_getinfo(handle, CURLINFO_NAMELOOKUP_TIME, &m_lastRequest.nameLookupTime);
    curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME, &m_lastRequest.connectTime);
    curl_easy_getinfo(handle, CURLINFO_APPCONNECT_TIME, &m_lastRequest.appConnectTime);
    curl_easy_getinfo(handle, CURLINFO_PRETRANSFER_TIME, &m_lastRequest.preTransferTime);
    curl_easy_getinfo(handle, CURLINFO_STARTTRANSFER_TIME, &m_lastRequest.startTransferTime);
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_TIME, &m_lastRequest.redirectTime);
    long redirects = 0;
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &redirects);
    m_lastRequest.redirectCount = static_cast<int>(redirects);
}

} // namespace ZR_Client
