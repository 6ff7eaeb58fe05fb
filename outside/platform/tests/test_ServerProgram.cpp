// zr_platform_server as tests and demos run it: a child process on a port of the system's choice.
#include "TestCatalogue.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare this; it hands the test's own environment to the
// child.
extern char** environ;

namespace zr::platform {
namespace {

// `output` is the read end of a pipe and stays open until exitCode closes it. A pid of -1 means
// that no process was started.
struct Child {
    pid_t pid = -1;
    int output = -1;
};

// `captured`: the child's output that Child::output reads.
Child spawnServer(std::vector<std::string> arguments, int captured = STDOUT_FILENO)
{
    arguments.insert(arguments.begin(), ZR_PLATFORM_SERVER);
    // The pointers lead into `arguments`, which is this function's own copy and stays unchanged
    // until the spawn is done.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the captured stream goes into the pipe; the child's other streams stay those of the
    // test.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], captured);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    Child child;
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or reading would never meet the end of the output
    // after the child exits.
    close(pipeFds[1]);
    child.output = pipeFds[0];
    return child;
}

// The first line the child prints, waiting at most ten seconds.
std::string firstLine(const Child& child)
{
    std::string line;
    pollfd readable{child.output, POLLIN, 0};
    char c = 0;
    // Reads single bytes so that nothing after the newline is taken from the pipe. A closed pipe
    // ends the loop as well, leaving an empty line if nothing was printed.
    while (poll(&readable, 1, 10'000) > 0 && read(child.output, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// All the child writes until it closes its output, waiting at most ten seconds for each part.
std::string wholeOutput(const Child& child)
{
    std::string text;
    pollfd readable{child.output, POLLIN, 0};
    char part[512];
    ssize_t size = 0;
    while (poll(&readable, 1, 10'000) > 0 && (size = read(child.output, part, sizeof part)) > 0)
        text.append(part, static_cast<std::size_t>(size));
    return text;
}

// Waits without a time limit, so the child must be about to exit or have been signalled. Call it
// once per child, as it also closes the pipe. Death by a signal gives -1, which sets it apart from
// a regular exit.
int exitCode(const Child& child)
{
    int status = 0;
    waitpid(child.pid, &status, 0);
    close(child.output);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServerProgram, ServesUntilTerminatedAndHonoursFaults)
{
    testing::TestCatalogue catalogue;
    const Child child = spawnServer({"--catalogue", catalogue.path(), "--port", "0", "--fault", "version=status:418"});
    ASSERT_GT(child.pid, 0);
    const std::string line = firstLine(child);
    const std::string prefix = "listening on http://127.0.0.1:";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    // stoi stops at the first character that is not a digit, so text after the port does no harm.
    const int port = std::stoi(line.substr(prefix.size()));
    httplib::Client client("127.0.0.1", port);
    const auto version = client.Get("/version?app=TestPlayer");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->status, 418);
    const auto picture = client.Get((std::string("/pictures/") + testing::TestCatalogue::kCover).c_str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    const Child second = spawnServer({"--catalogue", catalogue.path(), "--port", std::to_string(port)});
    EXPECT_EQ(firstLine(second), "") << "a second server listens on the port";
    // Keeps the wait below from hanging should the second server be running after all.
    kill(second.pid, SIGTERM);
    EXPECT_EQ(exitCode(second), 1);
    kill(child.pid, SIGTERM);
    // Zero shows that the program handles SIGTERM and exits by itself; being killed by it would
    // give -1.
    EXPECT_EQ(exitCode(child), 0);
}

// A faulty command line must exit with 2, while a well-formed one naming a missing catalogue exits
// with 1.
TEST(ServerProgram, RefusesBadCommandLinesAndBadCatalogues)
{
    testing::TestCatalogue catalogue;
    const std::vector<std::string> usageErrors[] = {
        {}, {"--port", "0"}, {"--catalogue"}, {"--catalogue", catalogue.path(), "--port", "x"},
        {"--catalogue", catalogue.path(), "--fault", "media=teapot"}, {"--catalogue", catalogue.path(), "--verbose", "1"}};
    for (const auto& arguments : usageErrors)
        EXPECT_EQ(exitCode(spawnServer(arguments)), 2) << arguments.size();
    EXPECT_EQ(exitCode(spawnServer({"--catalogue", catalogue.folder() + "/missing.json"})), 1);
}

// The kinds in the first column of the protocol's fault table, such as "status:CODE".
std::vector<std::string> documentedFaultKinds()
{
    std::ifstream protocol(ZR_PLATFORM_PROTOCOL);
    // Captures the text between the backticks of the first cell. The table's dashed separator line
    // does not match, yet it starts with a bar and so does not end the table.
    const std::regex row(R"(\| `([^`]+)` \|.*)");
    std::vector<std::string> kinds;
    bool inTable = false;
    for (std::string line; std::getline(protocol, line);) {
        std::smatch match;
        if (line.rfind("| kind |", 0) == 0)
            inTable = true;
        else if (inTable && std::regex_match(line, match, row))
            kinds.push_back(match[1]);
        else if (inTable && line.rfind('|', 0) != 0)
            break;
    }
    return kinds;
}

TEST(ServerProgram, HelpNamesEveryDocumentedFaultKind)
{
    const Child child = spawnServer({"--help"}, STDERR_FILENO);
    ASSERT_GT(child.pid, 0);
    // Read to the end before waiting: a child blocked on a full pipe would never exit.
    const std::string help = wholeOutput(child);
    exitCode(child);
    const std::vector<std::string> kinds = documentedFaultKinds();
    // Without this, an unreadable protocol file or a renamed table heading would leave nothing to
    // compare and the test would pass.
    ASSERT_FALSE(kinds.empty());
    for (const std::string& kind : kinds)
        EXPECT_NE(help.find(kind), std::string::npos) << kind << " is not in:\n" << help;
}

} // namespace
} // namespace zr::platform
