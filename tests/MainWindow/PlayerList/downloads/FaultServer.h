#pragma once

#include <memory>
#include <string>
#include <vector>

// A loopback HTTP server for download tests: serves one body at "/lesson" with one way of
// answering at a time, and records the Range header of every request.
class FaultServer final
{
public:
    enum class Mode {
        Ranges,      // 206 from the asked offset, as a good server does
        IgnoreRange, // 200 with the whole body, whatever was asked
        Unsatisfiable, // 416 with "bytes */SIZE"
        Cut,         // the asked bytes, but the connection ends after `cutAfter` of them
        WrongStart,  // 206 with the whole body, whatever offset was asked
        Endless,     // 200 with the body sent again and again, with no length and no end
    };

    explicit FaultServer(std::string body);
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    std::string url() const;
    const std::string& body() const { return m_body; }
    void setMode(Mode mode, size_t cutAfter = 0);
    // Sends at most this many bytes a millisecond (0: as fast as it can).
    void setPace(size_t bytesPerMs);
    // The Range header of each request so far, "" for none.
    std::vector<std::string> ranges() const;
    // The query of each request so far.
    std::vector<std::string> queries() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_body;
};
