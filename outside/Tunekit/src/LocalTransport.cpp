#include "LocalTransport.h"

#include "CatalogueService.h"
#include "Url.h"

#include <filesystem>

namespace tunekit {

namespace {

constexpr const char* kDemoCatalogue = "platform/demo-catalogue.json";

std::string programFolder()
{
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
}

} // namespace

LocalTransport::LocalTransport(const std::string& location)
{
    const auto catalogue = zr::platform::Catalogue::load(documentPath(location), m_error);
    if (catalogue)
        m_service = std::make_unique<zr::platform::CatalogueService>(
            catalogue, zr::platform::fileUrl(catalogue->folder()) + "/");
}

LocalTransport::~LocalTransport() = default;

Exchange LocalTransport::send(const std::string& operation, const std::string& body, const std::string& token)
{
    if (!m_service)
        return {false, m_error};
    return {true, m_service->handle(operation, body, token)};
}

std::string LocalTransport::documentPath(const std::string& location)
{
    std::string path = location.empty() ? kDemoCatalogue : location;
    if (path.compare(0, 7, "file://") == 0)
        path.erase(0, 7);
    else if (path.compare(0, 5, "file:") == 0)
        path.erase(0, 5);
    return std::filesystem::path(path).is_absolute() ? path : programFolder() + "/" + path;
}

} // namespace tunekit
