#pragma once

#include "Transport.h"

#include <memory>

namespace zr::platform {
class CatalogueService;
}

namespace tunekit {

/// The operations answered in-process from a catalogue document, with the same service that
/// stands behind the test platform. Lessons are file: URLs of the media beside the document.
class LocalTransport final : public Transport {
public:
    /// `location`: a path (relative to the program folder), a file: URL, or empty for the
    /// program's demo catalogue.
    explicit LocalTransport(const std::string& location);
    ~LocalTransport() override;
    Exchange send(const std::string& operation, const std::string& body, const std::string& token) override;

    static std::string documentPath(const std::string& location);

private:
    std::unique_ptr<zr::platform::CatalogueService> m_service;
    std::string m_error;
};

} // namespace tunekit
