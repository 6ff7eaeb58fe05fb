#include "ZrNet.h"

#include "CurlSetup.h"
#include "Download.h"
#include "RestConnection.h"

#include <curl/curl.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace ZR_Client {

namespace {

constexpr long kMaxRedirects = 10;
// A transfer below this many bytes per second for kStallSeconds is abandoned.
constexpr long kDownloadLowSpeed = 1;
constexpr long kUploadLowSpeed = 19;
constexpr long kStallSeconds = 20;
// libcurl's 16 KiB receive buffer costs a callback and a system call per 16 KiB on a fast link.
constexpr long kReceiveBuffer = 100 * 1024;

thread_local char t_lastError[1024] = "";

std::mutex g_initMutex;
bool g_initialised = false;

// Forwards libcurl's progress to a record whose `progress` member takes the record itself.
template <typename Record>
int forwardProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
    auto* record = static_cast<Record*>(user);
    const int result = record->progress(record, static_cast<double>(dlTotal), static_cast<double>(dlNow),
                                        static_cast<double>(ulTotal), static_cast<double>(ulNow));
    return result != 0 ? 1 : 0;
}

template <typename Record>
void reportProgress(CURL* handle, Record* record)
{
    if (!record->progress)
        return;
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, forwardProgress<Record>);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, record);
}

size_t appendToString(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return count;
}

} // namespace

bool ZrNet::download(const std::string& url, TransferCallbacks* callbacks, int64_t offset, int64_t extraOffset)
{
    globalInit();
    CURL* handle = curl_easy_init();
    if (!handle) {
        setLastError("curl init error");
        return false;
    }
    const int64_t resumeAt = offset + extraOffset;
    Download download(handle, callbacks, resumeAt);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    limitToWebProtocols(handle);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Download::writeBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    reportProgress(handle, callbacks);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kDownloadLowSpeed);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
    curl_easy_setopt(handle, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    verifyTls(handle);
    // An open range rather than libcurl's own resume, which fails a 200 before the head hook
    // could take the whole body.
    const std::string range = std::to_string(resumeAt) + "-";
    if (resumeAt > 0)
        curl_easy_setopt(handle, CURLOPT_RANGE, range.c_str());
    const bool ok = download.finish(curl_easy_perform(handle));
    curl_easy_cleanup(handle);
    return ok;
}

std::string ZrNet::upload(const std::string& url, UploadProgress* progress, const std::string& localPath,
                          const std::string& fileName, bool* ok)
{
    std::string body;
    if (ok)
        *ok = false;
    globalInit();
    CURL* handle = curl_easy_init();
    if (!handle) {
        setLastError("curl init error");
        return body;
    }
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    limitToWebProtocols(handle);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendToString);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    reportProgress(handle, progress);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kUploadLowSpeed);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    verifyTls(handle);
    curl_mime* form = curl_mime_init(handle);
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, "file1");
    curl_mime_filedata(part, localPath.c_str());
    curl_mime_filename(part, fileName.c_str());
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, form);
    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK)
        setLastError("upload err: %s", curl_easy_strerror(code));
    curl_easy_cleanup(handle);
    curl_mime_free(form);
    if (ok)
        *ok = code == CURLE_OK;
    return body;
}

std::string ZrNet::lastError()
{
    return t_lastError;
}

void ZrNet::setLastError(const char* fmt, ...)
{
    va_list arguments;
    va_start(arguments, fmt);
    std::vsnprintf(t_lastError, sizeof t_lastError, fmt, arguments);
    va_end(arguments);
}

void ZrNet::clearLastError()
{
    t_lastError[0] = '\0';
}

void ZrNet::globalInit()
{
    std::lock_guard<std::mutex> lock(g_initMutex);
    if (!g_initialised)
        g_initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

void ZrNet::globalCleanup()
{
    std::lock_guard<std::mutex> lock(g_initMutex);
    if (g_initialised)
        curl_global_cleanup();
    g_initialised = false;
}

ZrNet::ZrNet(const std::string& baseUrl) : m_connection(std::make_unique<RestConnection>(baseUrl)) {}

ZrNet::~ZrNet() = default;

void ZrNet::setUserAgent(const std::string& userAgent)
{
    m_connection->setUserAgent(userAgent);
}

void ZrNet::setTimeout(int seconds)
{
    m_connection->setTimeout(seconds);
}

void ZrNet::appendHeader(const std::string& key, const std::string& value)
{
    m_connection->appendHeader(key, value);
}

void ZrNet::setCaInfoFile(const std::string& path)
{
    m_connection->setCaInfoFile(path);
}

void ZrNet::setCertPath(const std::string& path)
{
    m_connection->setCertPath(path);
}

void ZrNet::setCertType(const std::string& type)
{
    m_connection->setCertType(type);
}

void ZrNet::setKeyPath(const std::string& path)
{
    m_connection->setKeyPath(path);
}

void ZrNet::setKeyPassword(const std::string& password)
{
    m_connection->setKeyPassword(password);
}

void ZrNet::setVerifyPeer(bool verify)
{
    m_connection->setVerifyPeer(verify ? 1 : 0);
}

void ZrNet::setVerifyHost(bool verify)
{
    m_connection->setVerifyHost(verify ? 1 : 0);
}

RestResponse ZrNet::post(const std::string& uri, const std::string& data)
{
    return m_connection->post(uri, data);
}

RestResponse ZrNet::get(const std::string& uri)
{
    return m_connection->get(uri);
}

} // namespace ZR_Client
