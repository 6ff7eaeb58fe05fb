#pragma once

#include <cstddef>
#include <cstdint>

namespace ZR_Client {

// What the caller sees of the final response before its first body byte
// (after redirects were followed).
struct ResponseHead {
    long status = 0;
    int64_t rangeFirst = -1;      // first byte of Content-Range, -1 without one
    int64_t completeLength = -1;  // length after "/" of Content-Range, -1 when absent or "*"
};

struct TransferCallbacks {
    size_t (*write)(char* data, size_t size, size_t count, void* user) = nullptr;  // user = &record
    int (*progress)(void* user, double dlTotal, double dlNow, double ulTotal, double ulNow) = nullptr;
    void* owner = nullptr;
    // Optional. Called once with the final response's head, before any body byte reaches `write`
    // (also for a status >= 400, whose body never reaches `write`). Returning false aborts the
    // transfer: download() returns false.
    bool (*head)(void* user, const ResponseHead& head) = nullptr;
};

struct UploadProgress {
    int (*progress)(void* user, double dlTotal, double dlNow, double ulTotal, double ulNow) = nullptr;
};

} // namespace ZR_Client
