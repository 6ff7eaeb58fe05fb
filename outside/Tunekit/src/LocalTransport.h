#pragma once

#include "Transport.h"

#include <memory>

namespace zr::platform {
class PlatformServer;
}

namespace tunekit {

/// The operations answered in-process from a catalogue document, with the same service that
/// stands behind the test platform. The catalogue's lessons and pictures are served over HTTP
/// on 127.0.0.1 by the test platform's own file routes, with their signatures, expiry and
/// ranges, so that a local lesson takes the road of a platform's lesson. The server runs from
/// the first request to the transport's end, on the port of its last run while that is free
/// (kept in the user's data folder), so that a lesson keeps its URL from run to run.
class LocalTransport final : public Transport {
public:
    /// `location`: a path (relative to the program folder), a file: URL, or empty for the
    /// program's demo catalogue.
    explicit LocalTransport(const std::string& location);
    ~LocalTransport() override;
    Exchange send(const std::string& operation, const std::string& body, const std::string& token) override;

    static std::string documentPath(const std::string& location);

private:
    std::unique_ptr<zr::platform::PlatformServer> m_files;
    std::string m_error;
};

} // namespace tunekit
