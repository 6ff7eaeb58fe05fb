#pragma once

#include "TransferCallbacks.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

/// What one download handed to its callbacks. The progress function returns non-zero once
/// `stop` is set; the head hook answers `acceptHead`.
class Received final {
public:
    Received();
    Received(const Received&) = delete;
    Received& operator=(const Received&) = delete;

    ZR_Client::TransferCallbacks* callbacks() { return &m_callbacks; }

    std::string bytes;
    int writes = 0;
    std::vector<ZR_Client::ResponseHead> heads;
    std::size_t bytesAtHead = 0;
    bool acceptHead = true;
    std::atomic<bool> stop{false};
    std::atomic<int> progressCalls{0};

private:
    ZR_Client::TransferCallbacks m_callbacks;
};

/// A new private folder under the system's temporary folder.
std::string makeTempFolder();
std::string readFile(const std::string& path);
