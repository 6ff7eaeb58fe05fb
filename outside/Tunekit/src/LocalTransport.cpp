#include "LocalTransport.h"

#include "CatalogueService.h"
#include "PlatformServer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tunekit {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDemoCatalogue = "platform/demo-catalogue.json";

std::string programFolder()
{
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).parent_path().string();
}

// The file in the user's data folder ($XDG_DATA_HOME, else ~/.local/share) that keeps the
// files server's port; empty when the user has no home.
fs::path portFile()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path folder;
    if (dataHome && *dataHome)
        folder = dataHome;
    else if (home && *home)
        folder = fs::path(home) / ".local/share";
    else
        return {};
    folder /= "Tunekit";
    std::error_code error;
    fs::create_directories(folder, error);
    fs::permissions(folder, fs::perms::owner_all, error);
    return folder / "files-port";
}

// 0 when no port is kept (or there is no file).
int keptPort(const fs::path& file)
{
    std::error_code error;
    int port = 0;
    if (fs::is_regular_file(file, error))
        std::ifstream(file) >> port;
    return port > 0 && port <= 65535 ? port : 0;
}

// Lesson URLs carry the port, and the player keeps a lesson's resume position under its URL,
// so the server takes the port of its last run again, unless another socket holds it.
int startOnKeptPort(zr::platform::PlatformServer& files)
{
    const fs::path file = portFile();
    const int kept = keptPort(file);
    int port = kept ? files.start(kept) : 0;
    if (port == 0)
        port = files.start();
    if (port != 0 && port != kept && !file.empty())
        std::ofstream(file) << port << '\n';
    return port;
}

} // namespace

LocalTransport::LocalTransport(const std::string& location)
{
    using zr::platform::PlatformServer;
    const auto catalogue = zr::platform::Catalogue::load(documentPath(location), m_error);
    if (!catalogue)
        return;
    auto files = std::make_unique<PlatformServer>(catalogue, zr::platform::systemClock, PlatformServer::Routes::FilesOnly);
    if (startOnKeptPort(*files) == 0)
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
    return fs::path(path).is_absolute() ? path : programFolder() + "/" + path;
}

} // namespace tunekit
