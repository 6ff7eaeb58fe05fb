#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

/// A platform of a test's own on 127.0.0.1 (port of the system's choice) that answers
/// POST /api/ROUTE with the body the test scripted for ROUTE, however hostile. Every wait is
/// bounded, so the destructor returns promptly.
class ScriptedPlatform final {
public:
    struct Answer {
        std::string body;
        /// The body is sent this many times in a row, so a huge reply needs no huge string.
        std::size_t repeat = 1;
        /// Sent in chunks without a length, so the client cannot know the size in advance.
        bool streamed = false;
        /// When set, this length is announced, the body is sent once and the reply then stalls
        /// (at most kHoldLimit): only a client that believes the length ends it at once.
        std::size_t announced = 0;
    };

    /// How long a held route waits for its release at most.
    static constexpr std::chrono::seconds kHoldLimit{10};

    ScriptedPlatform();
    ~ScriptedPlatform();
    ScriptedPlatform(const ScriptedPlatform&) = delete;
    ScriptedPlatform& operator=(const ScriptedPlatform&) = delete;

    /// "http://127.0.0.1:PORT/"; empty when the server did not come up.
    std::string baseUrl() const;

    /// A route without an answer replies 404.
    void script(const std::string& route, Answer answer);
    /// Requests of `route` wait until release (at most kHoldLimit) before they answer.
    void hold(const std::string& route);
    void release(const std::string& route);

    /// Waits (at most `limit`) until `count` requests of `route` have arrived.
    bool waitForRequests(const std::string& route, int count, std::chrono::milliseconds limit) const;
    /// Requests of `route` answered without running out a hold.
    int answeredInTime(const std::string& route) const;
    /// Streamed answers of `route` that the client read to their end.
    int streamedWhole(const std::string& route) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
