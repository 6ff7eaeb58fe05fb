#pragma once

#include "TransferCallbacks.h"

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>

namespace ZR_Client {

// One download: the caller's record, and what became of the final response's head.
class Download {
public:
    // resumeAt > 0: the body was asked for from that byte on.
    Download(CURL* handle, TransferCallbacks* callbacks, int64_t resumeAt);

    // libcurl's write function: the final response's body goes to the caller's write function
    // (to standard output without one) once its head was accepted.
    static size_t writeBody(char* data, size_t size, size_t count, void* user);
    // The transfer's result; a failure leaves its text in the last error.
    bool finish(CURLcode code);

private:
    enum class Refusal { None, Status, Range, Caller };

    bool headAccepted();
    Refusal judge() const;
    bool deliversAskedRange() const;
    ResponseHead readHead() const;

    CURL* m_handle;
    TransferCallbacks* m_callbacks;
    int64_t m_resumeAt;
    ResponseHead m_head;
    bool m_headSeen = false;
    Refusal m_refusal = Refusal::None;
};

} // namespace ZR_Client
