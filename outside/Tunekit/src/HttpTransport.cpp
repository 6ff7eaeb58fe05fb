/*
 * Sends an operation as a blocking libcurl POST and turns the outcome into an Exchange. send()
 * builds the handle and headers, appendBody() gathers the reply piece by piece into a Body, and
 * then the size, the transfer code and the HTTP status are checked in that order. The first check
 * that fails decides the text for the user. Calls share just the base address and the time limit,
 * which stay as the constructor set them.
 */
#include "HttpTransport.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace tunekit {

namespace {

// The reply as it arrives; a reply past the limit stops the transfer instead of filling memory.
struct Body {
    std::string bytes;
    bool tooLarge = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target)
{
    auto* body = static_cast<Body*>(target);
    const std::size_t length = size * count;
    // The bytes held never pass the limit, so the subtraction cannot wrap. With 10 bytes of room
    // left, a piece of 10 is still taken and one of 11 is refused whole.
    if (length > HttpTransport::kReplyLimit - body->bytes.size()) {
        body->tooLarge = true;
        return 0; // libcurl ends the transfer with a write error
    }
    body->bytes.append(data, length);
    return length;
}

// Texts without the address or the token: both may be credentials.
std::string failureText(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return "无法连接到课程平台，请检查网络连接后重试。";
    case CURLE_OPERATION_TIMEDOUT:
        return "连接课程平台超时，请检查网络连接后重试。";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
        return "无法与课程平台建立安全连接（证书未通过校验），请检查网络环境或联系客服。";
    default:
        return std::string("与课程平台通信失败（") + curl_easy_strerror(code) + "），请稍后重试。";
    }
}

std::string tooLargeText()
{
    return "课程平台返回的数据过大（超过 " + std::to_string(HttpTransport::kReplyLimit >> 20)
        + " MiB），已停止接收，请稍后重试。";
}

std::string statusText(long status)
{
    return "课程平台暂时无法处理请求（HTTP " + std::to_string(status) + "），请稍后重试。";
}

} // namespace

HttpTransport::HttpTransport(std::string baseUrl, long timeoutMs)
    : m_baseUrl(std::move(baseUrl))
    , m_timeoutMs(timeoutMs)
{
    // Trailing slashes go because send() puts "/api/" behind the base itself.
    while (!m_baseUrl.empty() && m_baseUrl.back() == '/')
        m_baseUrl.pop_back();
    // curl_global_init() is meant to run once per process, however many transports are made.
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Exchange HttpTransport::send(const std::string& operation, const std::string& body, const std::string& token)
{
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
    if (!handle)
        return {false, failureText(CURLE_FAILED_INIT)};
    curl_slist* rawHeaders = curl_slist_append(nullptr, "Content-Type: application/json");
    if (!token.empty())
        rawHeaders = curl_slist_append(rawHeaders, ("Authorization: Bearer " + token).c_str());
    // Owns the list from here on; libcurl does not copy it, so it has to outlive the transfer.
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(rawHeaders, &curl_slist_free_all);

    const std::string url = m_baseUrl + "/api/" + operation;
    Body reply;
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which would not suit calls from several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, m_timeoutMs);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_timeoutMs);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // libcurl keeps this pointer without copying the text; `body` outlives the transfer. The size
    // set next spares libcurl a strlen().
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    // A reply that announces more is refused before its body comes.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kReplyLimit));

    const CURLcode code = curl_easy_perform(h);
    // Comes before the general check, because a refusal by appendBody() arrives there as a mere
    // write error.
    if (reply.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return {false, tooLargeText()};
    if (code != CURLE_OK)
        return {false, failureText(code)};
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Redirects are not followed, so a 302 ends here as a failure too.
    if (status < 200 || status >= 300)
        return {false, statusText(status)};
    return {true, std::move(reply.bytes)};
}

} // namespace tunekit
