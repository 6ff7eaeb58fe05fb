// One lesson download (HttpDownload, the program's own road) of a 1 GiB lesson from the loopback
// test platform against the curl command fetching the same signed URL, alternating over pairs
// of runs. Prints the throughput of each and their median ratio (target: at least 0.95 of curl).
#include "DownloadCatalogue.h"
#include "HttpDownload.h"
#include "LoopbackPlatform.h"
#include "PartTransfer.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Times two ways of fetching the same signed URL and compares their rates. Both helpers delete the
// target, start a monotonic clock and give wall seconds, or -1 on failure. main runs them in turn
// on one shared target path, so the first result has to be checked before the second run replaces
// it. A bad pair ends the program with code 1 before a summary is printed; good pairs add one rate
// per side and one ratio.
constexpr qint64 kMiB = 1024 * 1024;

// Seconds for one download of `url` into `target` through the program's download.
double throughHttpDownload(const QString& url, const QString& target)
{
    // Without this, a file left by the previous curl run could satisfy the size check in main.
    QFile::remove(target);
    HttpDownload download(url, target, QFileInfo(target).path());
    QEventLoop loop;
    bool ok = false;
    // Success sets the flag before leaving the loop; failure only leaves it, so ok stays false and
    // the result is -1.
    QObject::connect(&download, &HttpDownload::sg_finished, &loop, [&] { ok = true; loop.quit(); });
    QObject::connect(&download, &HttpDownload::sg_failed, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    if (!download.start())
        return -1;
    loop.exec();
    return ok ? double(clock.nsecsElapsed()) / 1e9 : -1;
}

double throughCurl(const QString& url, const QString& target)
{
    QFile::remove(target);
    QElapsedTimer clock;
    clock.start();
    // Blocks until curl exits, so the time includes starting the process. A curl that cannot start
    // or crashes gives a negative code, which also ends as -1.
    const int code = QProcess::execute("curl", {"-sS", "-o", target, url});
    return code == 0 ? double(clock.nsecsElapsed()) / 1e9 : -1;
}

// Sorts its own copy, leaving the caller's order alone. An even count gives the upper middle
// value: of four, index 2.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The final 0 keeps a platform already set in the environment. QApplication reads the variable
    // while it is constructed, so this comes first.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    qint64 sizeMib = 1024;
    int pairs = 3;
    const QStringList arguments = app.arguments();
    // Options are read as name and value pairs; a last name without a value is ignored.
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == "--size-mib")
            sizeMib = arguments[i + 1].toLongLong();
        else if (arguments[i] == "--pairs")
            pairs = arguments[i + 1].toInt();
    }
    std::printf("making a catalogue with a %lld MiB lesson ...\n", sizeMib);
    std::fflush(stdout);
    DownloadCatalogue catalogue(sizeMib * kMiB);
    LoopbackPlatform platform(ZR_PLATFORM_SERVER, catalogue.path());
    if (platform.address().isEmpty()) {
        std::fprintf(stderr, "the loopback platform did not start\n");
        return 1;
    }
    const QString url = signedMediaUrl(platform.address(), "dl/big.bin", QDateTime::currentSecsSinceEpoch() + 3600);
    QTemporaryDir folder(QDir::tempPath() + "/download-bench-XXXXXX");
    const QString target = folder.path() + "/lesson.bin";

    std::vector<double> ours;
    std::vector<double> curls;
    std::vector<double> ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        const double own = throughHttpDownload(url, target);
        const bool whole = QFileInfo(target).size() == sizeMib * kMiB;
        const double reference = throughCurl(url, target);
        if (own <= 0 || reference <= 0 || !whole) {
            std::fprintf(stderr, "a download failed (HttpDownload %.3f s, curl %.3f s)\n", own, reference);
            return 1;
        }
        const double ownRate = double(sizeMib) / own;
        const double curlRate = double(sizeMib) / reference;
        std::printf("pair %d: HttpDownload %.0f MiB/s, curl %.0f MiB/s\n", pair + 1, ownRate, curlRate);
        ours.push_back(ownRate);
        curls.push_back(curlRate);
        // Above 1 means HttpDownload was faster: 1024 MiB in 0.5 s against 0.4 s is 2048 / 2560 =
        // 0.80.
        ratios.push_back(ownRate / curlRate);
    }
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("median HttpDownload %.0f MiB/s, curl %.0f MiB/s\n", median(ours), median(curls));
    std::printf("throughput ratio HttpDownload/curl: median %.2f (range %.2f-%.2f), target >= 0.95\n",
                median(ratios), *low, *high);
    HttpDownload::stop_all(3000);
    return 0;
}
