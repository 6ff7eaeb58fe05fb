#include "LogFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <ctime>

namespace zr::LogFiles {

namespace {

bool folderUsable(const char* folder)
{
    if (DIR* dir = opendir(folder)) {
        closedir(dir);
        return true;
    }
    return mkdir(folder, 0700) == 0;
}

} // namespace

std::string now(const char* format)
{
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

std::string path(const char* name, const char* folder, const std::string& stamp, const char* suffix)
{
    if (folder)
        return folderUsable(folder) ? std::string(folder) + "/" + name + stamp + suffix : std::string();
    if (folderUsable("log/"))
        return std::string("log/") + name + suffix;
    return std::string(name) + suffix;
}

FILE* openForAppend(const std::string& path, bool& notOwned)
{
    FILE* file = std::fopen(path.c_str(), "a+");
    notOwned = file == nullptr;
    return file ? file : stderr;
}

} // namespace zr::LogFiles
