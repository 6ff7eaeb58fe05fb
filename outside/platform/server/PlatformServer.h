#pragma once

#include "Catalogue.h"
#include "RouteFault.h"
#include "Signer.h"

#include <chrono>
#include <memory>
#include <string>

namespace zr::platform {

class CatalogueService;

/// The loopback test platform: the catalogue service over HTTP on 127.0.0.1, the signed media
/// route with Range support, public course pictures, the updater's version route and a fault
/// switch per route. Routes are named after the operations ("StudentLogin", ...) and "media",
/// "pictures", "version". Every wait is bounded, so stop() returns promptly.
class PlatformServer final {
public:
    /// The whole platform, or only the routes of the catalogue's files ("media", "pictures"):
    /// the network module serves a local catalogue's files so, and answers its operations itself.
    enum class Routes { Platform, FilesOnly };

    explicit PlatformServer(std::shared_ptr<const Catalogue> catalogue, Clock clock = systemClock,
                            Routes routes = Routes::Platform);
    ~PlatformServer();
    PlatformServer(const PlatformServer&) = delete;
    PlatformServer& operator=(const PlatformServer&) = delete;

    /// Listens on 127.0.0.1:`port` (0: the system's choice); the port, or 0 when it cannot, as
    /// when another socket holds the port.
    int start(int port = 0);
    void stop();
    /// "http://127.0.0.1:PORT/"
    std::string baseUrl() const;
    /// The service that answers the operations with this server's addresses; after a start
    /// that succeeded.
    const CatalogueService& service() const;

    void setFault(const std::string& route, const RouteFault& fault);
    int requests(const std::string& route) const;
    /// Waits until `route` has counted `count` requests, at most `limit`; whether it has.
    bool waitForRequests(const std::string& route, int count, std::chrono::milliseconds limit) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zr::platform
