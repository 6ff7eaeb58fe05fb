// The test platform as a program: serves a catalogue document on 127.0.0.1 until SIGINT or
// SIGTERM. Prints "listening on http://127.0.0.1:PORT/" once it accepts connections.
#include "Catalogue.h"
#include "PlatformServer.h"
#include "RouteFault.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Options {
    std::string catalogue;
    int port = 0;
    std::vector<std::pair<std::string, zr::platform::RouteFault>> faults;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: zr_platform_server --catalogue FILE [--port N] [--fault ROUTE=KIND]...\n"
                 "  KIND: status:CODE | delay:MS | nonjson | error:TEXT | expired | rate:BYTES\n"
                 "  ROUTE: an operation (StudentLogin, GetStudentList, ...), media, pictures, version\n");
    return 2;
}

// Reads name and value in pairs. The loop stops before a name without a value, and the odd-argc
// test at the end then refuses it: "--catalogue F --port" makes argc 4, which fails.
bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--catalogue") {
            options.catalogue = value;
        } else if (name == "--port" && !value.empty() && value.size() <= 5
                   && value.find_first_not_of("0123456789") == std::string::npos && std::stoi(value) <= 65535) {
            // The length was checked first, so std::stoi cannot overflow; 0 passes and leaves the
            // choice of port to the system.
            options.port = std::stoi(value);
        } else if (name == "--fault" && value.find('=') != std::string::npos) {
            // The first '=' ends the route name, so the text of an error fault may hold further
            // ones: "media=error:a=b" gives "a=b".
            const auto fault = zr::platform::RouteFault::parse(value.substr(value.find('=') + 1));
            if (!fault)
                return false;
            // The route name is taken as typed, without a check against the known ones.
            options.faults.emplace_back(value.substr(0, value.find('=')), *fault);
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && !options.catalogue.empty();
}

} // namespace

// Exits with 2 for bad arguments, 1 when the catalogue cannot be loaded or the port not opened,
// and 0 after a signal.
int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
        return usage();
    std::string error;
    const auto catalogue = zr::platform::Catalogue::load(options.catalogue, error);
    if (!catalogue) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    // Blocked before any thread starts, so that only sigwait below receives them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    zr::platform::PlatformServer server(catalogue);
    for (const auto& [route, fault] : options.faults)
        server.setFault(route, fault);
    if (server.start(options.port) == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    std::printf("listening on %s\n", server.baseUrl().c_str());
    // Output to a pipe is buffered in blocks; without the flush a waiting parent process would not
    // see the line while sigwait blocks.
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
