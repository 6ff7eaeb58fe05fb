// Downloads one large file from a loopback file server into a file, through ZrNet::download (in
// transfer_bench_fetch, a program as small as curl) and through the curl command, each in a child
// process of its own, alternating over several pairs, and prints the throughput ratio and the CPU
// time (user + sys) per GiB of both.
#include "FileServer.h"
#include "MediaFixtures.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

// A run counts as failed until measure proves otherwise, so a program that could not be spawned
// comes back with ok still false.
struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    bool ok = false;
};

double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs the program with its arguments (no shell) and measures it.
Run measure(const std::vector<std::string>& arguments, const std::string& output, std::uintmax_t size)
{
    // The pointers borrow the strings of arguments, which outlive the call. posix_spawnp wants
    // mutable char pointers but leaves the text alone, hence the const_cast, and it finds the end
    // of the list by the null pointer.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    // A name without a slash is looked up in PATH, which is how "curl" is found; the fetcher comes
    // with its full path.
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, where getrusage with RUSAGE_CHILDREN would add up
    // all the runs so far.
    wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    std::error_code error;
    // On a missing file file_size returns the largest uintmax_t instead of throwing, so the
    // comparison fails. The output is then removed, outside the measured time, so that the next
    // run cannot pass on this one's file.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::file_size(output, error) == size;
    std::filesystem::remove(output, error);
    return run;
}

// Needs at least one value, and takes a copy because it sorts. An even count gives the mean of the
// middle two: 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printSide(const char* name, const std::vector<Run>& runs, std::uintmax_t size)
{
    std::vector<double> speeds, cpu;
    for (const Run& run : runs) {
        // With a size of 512 MiB, a run of 2 s gives 256 MiB/s, and 0.25 s of CPU time gives 0.5
        // s/GiB.
        speeds.push_back(static_cast<double>(size) / run.seconds / (1024 * 1024));
        cpu.push_back(run.cpuSeconds / (static_cast<double>(size) / kGiB));
    }
    std::printf("%-14s median %8.1f MiB/s  CPU %6.3f s/GiB  (speeds %.1f to %.1f MiB/s)\n", name, median(speeds),
                median(cpu), *std::min_element(speeds.begin(), speeds.end()),
                *std::max_element(speeds.begin(), speeds.end()));
}

} // namespace

int main(int argc, char** argv)
{
    std::uintmax_t mib = 1024;
    int pairs = 3;
    std::string keep;
    // Options come as name and value: a last name without a value is ignored, and an unknown name
    // is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size-mib") == 0)
            mib = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--pairs") == 0)
            pairs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = argv[i + 1];
    }
    const std::uintmax_t size = mib * 1024 * 1024;
    std::string folder = keep;
    if (folder.empty()) {
        folder = std::filesystem::temp_directory_path() / "transfer_bench-XXXXXX";
        // mkdtemp replaces the X's in place, so folder holds the real name afterwards.
        if (!mkdtemp(folder.data())) {
            std::fprintf(stderr, "cannot make a temporary folder\n");
            return 1;
        }
    }
    std::filesystem::create_directories(folder);
    const std::string source = folder + "/big.bin";
    std::error_code error;
    // A missing file also differs from size, as file_size then gives its error value. In a kept
    // folder a source of the right size is used again, which saves writing it.
    if (std::filesystem::file_size(source, error) != size && !zr::fixtures::writeRandomBytes(source, size, 11)) {
        std::fprintf(stderr, "cannot write %s\n", source.c_str());
        return 1;
    }

    zr::fixtures::FileServer server(folder);
    if (server.start() == 0) {
        std::fprintf(stderr, "the file server did not start\n");
        return 1;
    }
    const std::string url = server.url("big.bin");
    // The fetcher is expected beside this executable, whatever the working directory is.
    const std::string fetcher = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "transfer_bench_fetch";
    const std::string ours = folder + "/zrnet.out";
    const std::string theirs = folder + "/curl.out";
    const std::vector<std::string> zrnet{fetcher, url, ours};
    const std::vector<std::string> curl{"curl", "--silent", "--show-error", "--fail", "--output", theirs, url};

    std::printf("%ju MiB from %s, %d pairs, alternating\n", mib, url.c_str(), pairs);
    std::vector<Run> ourRuns, curlRuns;
    for (int pair = 0; pair < pairs; ++pair) {
        const bool oursFirst = pair % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            // Pair 0 runs ours and then curl, pair 1 curl and then ours, so neither side always
            // has the advantage or the cost of going first.
            const bool runOurs = (side == 0) == oursFirst;
            const Run run = runOurs ? measure(zrnet, ours, size) : measure(curl, theirs, size);
            if (!run.ok) {
                std::fprintf(stderr, "%s failed\n", runOurs ? "ZrNet::download" : "curl");
                return 1;
            }
            (runOurs ? ourRuns : curlRuns).push_back(run);
        }
    }
    printSide("ZrNet::download", ourRuns, size);
    printSide("curl", curlRuns, size);

    std::vector<double> speedRatios, cpuRatios;
    // A failed run has already ended the program, so index i holds the two runs of the same pair
    // in both vectors. Comparing within a pair keeps slow changes in the machine's load out of the
    // ratio.
    for (int i = 0; i < pairs; ++i) {
        // Both sides move the same bytes, so the size cancels out. Speed is the inverse of time,
        // which puts curl on top: 2.0 s for curl and 2.5 s for ours give 0.8, a slower ZrNet. The
        // CPU ratio has ours on top, so there lower is better.
        speedRatios.push_back(curlRuns[i].seconds / ourRuns[i].seconds);
        cpuRatios.push_back(ourRuns[i].cpuSeconds / curlRuns[i].cpuSeconds);
    }
    std::printf("throughput ZrNet/curl: median %.3f (%.3f to %.3f)  target >= 0.95\n", median(speedRatios),
                *std::min_element(speedRatios.begin(), speedRatios.end()),
                *std::max_element(speedRatios.begin(), speedRatios.end()));
    std::printf("CPU per GiB ZrNet/curl: median %.3f (%.3f to %.3f)  target <= 1.10\n", median(cpuRatios),
                *std::min_element(cpuRatios.begin(), cpuRatios.end()),
                *std::max_element(cpuRatios.begin(), cpuRatios.end()));
    server.stop();
    if (keep.empty())
        std::filesystem::remove_all(folder);
    return 0;
}
