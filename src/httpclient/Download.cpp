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

Download::Download(CURL* handle, TransferCallbacks* callbacks, int64_t resumeAt)
    : m_handle(handle), m_callbacks(callbacks), m_resumeAt(resumeAt)
{
}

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
    switch (m_refusal) {
    case Refusal::Status:
        ZrNet::setLastError("download err: HTTP status %ld", m_head.status);
        break;
    case Refusal::Range:
        ZrNet::setLastError("download err: %s", curl_easy_strerror(CURLE_RANGE_ERROR));
        break;
    case Refusal::Caller:
        ZrNet::setLastError("download err: response refused (HTTP status %ld)", m_head.status);
        break;
    case Refusal::None:
        ZrNet::setLastError("download err: %s", curl_easy_strerror(code));
        break;
    }
    return false;
}

// Whether the final response may be delivered: checked once, at its first body byte or, for a
// response without a body, after the transfer.
bool Download::headAccepted()
{
    if (!m_headSeen) {
        m_headSeen = true;
        m_head = readHead();
        m_refusal = judge();
    }
    return m_refusal == Refusal::None;
}

// The hook sees every final head, an error status too. A caller with a hook decides itself
// whether a resume answered otherwise than asked is usable (a whole body from byte 0 is);
// without one, only the asked range is delivered.
Download::Refusal Download::judge() const
{
    const bool callerTakes = !m_callbacks->head || m_callbacks->head(m_callbacks, m_head);
    if (m_head.status >= 400)
        return Refusal::Status;
    if (!callerTakes)
        return Refusal::Caller;
    return m_callbacks->head || deliversAskedRange() ? Refusal::None : Refusal::Range;
}

bool Download::deliversAskedRange() const
{
    return m_resumeAt <= 0 || (m_head.status == 206 && m_head.rangeFirst == m_resumeAt);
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
