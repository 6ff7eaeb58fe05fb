#include "Download.h"

#include "ZrNet.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ZR_Client {

namespace {

// "bytes FIRST-LAST/COMPLETE" or "bytes */COMPLETE"; fields that do not parse stay -1.
void parseContentRange(const char* text, ResponseHead& head)
{
    constexpr char units[] = "bytes ";
    if (std::strncmp(text, units, sizeof units - 1) != 0)
        return;
    text += sizeof units - 1;
    char* end = nullptr;
    if (*text != '*') {
        const long long first = std::strtoll(text, &end, 10);
        if (end == text || *end != '-')
            return;
        head.rangeFirst = first;
    }
    const char* slash = std::strchr(text, '/');
    if (!slash || slash[1] == '*')
        return;
    const long long complete = std::strtoll(slash + 1, &end, 10);
    if (end != slash + 1)
        head.completeLength = complete;
}

} // namespace

Download::Download(CURL* handle, TransferCallbacks* callbacks) : m_handle(handle), m_callbacks(callbacks) {}

size_t Download::writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* download = static_cast<Download*>(user);
    if (!download->headAccepted())
        return 0; // libcurl ends the transfer before any of this body reaches the caller
    TransferCallbacks* callbacks = download->m_callbacks;
    if (!callbacks->write)
        return std::fwrite(data, size, count, stdout);
    return callbacks->write(data, size, count, callbacks);
}

bool Download::finish(CURLcode code)
{
    if (code == CURLE_OK && !headAccepted())
        code = CURLE_WRITE_ERROR;
    if (code == CURLE_OK)
        return true;
    if (m_refused && m_head.status >= 400)
        ZrNet::setLastError("download err: HTTP status %ld", m_head.status);
    else if (m_refused)
        ZrNet::setLastError("download err: response refused (HTTP status %ld)", m_head.status);
    else
        ZrNet::setLastError("download err: %s", curl_easy_strerror(code));
    return false;
}

// Whether the final response may be delivered: checked once, at its first body byte or, for a
// response without a body, after the transfer.
bool Download::headAccepted()
{
    if (!m_headSeen) {
        m_headSeen = true;
        m_head = readHead();
        const bool wanted = !m_callbacks->head || m_callbacks->head(m_callbacks, m_head);
        m_refused = m_head.status >= 400 || !wanted;
    }
    return !m_refused;
}

ResponseHead Download::readHead() const
{
    ResponseHead head;
    curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &head.status);
    curl_header* range = nullptr;
    if (curl_easy_header(m_handle, "Content-Range", 0, CURLH_HEADER, -1, &range) == CURLHE_OK)
        parseContentRange(range->value, head);
    return head;
}

} // namespace ZR_Client
