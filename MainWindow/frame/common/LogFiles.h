#pragma once

#include <cstdio>
#include <string>

// File helpers shared by the logger and the tracer.
namespace zr::LogFiles {

// The local time of now in a strftime format.
std::string now(const char* format);

// "<folder>/<name><stamp><suffix>" when the folder exists or can be made (else empty);
// without a folder "log/<name><suffix>", or "<name><suffix>" when "log/" cannot be made.
std::string path(const char* name, const char* folder, const std::string& stamp, const char* suffix);

// Opens the path for appending, falling back to standard error.
FILE* openForAppend(const std::string& path, bool& notOwned);

} // namespace zr::LogFiles
