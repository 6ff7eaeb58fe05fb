#pragma once

#include "TransferCallbacks.h"

#include <curl/curl.h>

#include <cstddef>

namespace ZR_Client {

// One download: the caller's record, and what became of the final response's head.
class Download {
public:
    Download(CURL* handle, TransferCallbacks* callbacks);

    // libcurl's write function: the final response's body goes to the caller's write function
    // (to standard output without one) once its head was accepted.
    static size_t writeBody(char* data, size_t size, size_t count, void* user);
    // The transfer's result; a failure leaves its text in the last error.
    bool finish(CURLcode code);

private:
    bool headAccepted();
    ResponseHead readHead() const;

    CURL* m_handle;
    TransferCallbacks* m_callbacks;
    ResponseHead m_head;
    bool m_headSeen = false;
    bool m_refused = false;
};

} // namespace ZR_Client
