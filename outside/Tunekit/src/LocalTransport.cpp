#include "LocalTransport.h"

#include "CatalogueService.h"
#include "PlatformServer.h"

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
    using zr::platform::PlatformServer;
    const auto catalogue = zr::platform::Catalogue::load(documentPath(location), m_error);
    if (!catalogue)
        return;
    auto files = std::make_unique<PlatformServer>(catalogue, zr::platform::systemClock, PlatformServer::Routes::FilesOnly);
    if (files->start() == 0)
        m_error = "无法在本机启动课程文件服务，请稍后重试。";
    else
        m_files = std::move(files);
}

LocalTransport::~LocalTransport() = default;

Exchange LocalTransport::send(const std::string& operation, const std::string& body, const std::string& token)
{
    if (!m_files)
        return {false, m_error};
    return {true, m_files->service().handle(operation, body, token)};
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
