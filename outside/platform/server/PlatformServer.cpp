/*
 * Serves the platform over HTTP on the loopback address: API operations, media files, pictures and
 * version information. A request passes through its route in Impl, which counts it and may play a
 * fault set for that route, before the real answer comes from CatalogueService, the catalogue or a
 * file on disk. Handlers run on the HTTP library's threads, so the counts, the faults and the
 * stopping flag are shared under one mutex. Two condition variables go with it: one ends delays
 * and paced streams at a stop, the other wakes callers waiting for requests. The services exist
 * only after start(), because they need the port for their base URL.
 */
#include "PlatformServer.h"

#include "CatalogueService.h"
#include "JsonUtil.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zr::platform {

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

// Returns the token after "Bearer ", matched exactly, or an empty string when the header is
// missing or has another form.
std::string bearerToken(const httplib::Request& request)
{
    const std::string header = request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    return header.compare(0, prefix.size(), prefix) == 0 ? header.substr(prefix.size()) : std::string();
}

// Goes by the extension of the requested name, in lower case only; whatever is not listed is sent
// as plain bytes.
const char* contentType(const std::string& name)
{
    const std::string extension = std::filesystem::path(name).extension().string();
    if (extension == ".mp4")
        return "video/mp4";
    if (extension == ".png")
        return "image/png";
    if (extension == ".jpg" || extension == ".jpeg")
        return "image/jpeg";
    if (extension == ".txt")
        return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

// A port in use is refused, even by another server of ours (no SO_REUSEPORT, which the library
// sets by default), while one whose last connections still linger is taken again at once.
void reuseAddressOnly(socket_t socket)
{
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// The HTTP status and the errcode in the body are separate: the ErrorReply fault sends an errcode
// with status 200.
void replyError(httplib::Response& response, int status, int code, const char* text)
{
    Json::Value body;
    body["errcode"] = code;
    body["errmsg"] = text;
    response.status = status;
    response.set_content(json::write(body), kJson);
}

// The file `name` below `folder`, unless it is missing or a link leads out of the folder.
std::optional<std::filesystem::path> fileInside(const std::string& folder, const std::string& name)
{
    std::error_code error;
    const auto root = std::filesystem::canonical(folder, error);
    if (error)
        return std::nullopt;
    // canonical() resolves links and ".." and fails on a missing file, so the test below sees the
    // real place of the file.
    const auto file = std::filesystem::canonical(root / name, error);
    if (error || !std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    // Compares whole path components, not text. With the root /srv/media, the file
    // /srv/media2/a.mp4 gives ../media2/a.mp4 and is refused, although the two paths begin with
    // the same characters.
    const auto relative = file.lexically_relative(root);
    if (relative.empty() || *relative.begin() == "..")
        return std::nullopt;
    return file;
}

// What a Range header asks of a file of `size` bytes. One range is served; a header that asks
// for several is ignored, which HTTP allows, and the whole file is sent.
struct ByteRange {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind kind = Kind::Whole;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
};

std::optional<std::uint64_t> decimal(const std::string& text)
{
    // At most 19 digits are taken, which fit in 64 bits, so stoull cannot throw on overflow. Signs
    // and spaces are refused too.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

// Reads a single range; a header it cannot make sense of gives Whole, as if there were none. For a
// file of 1000 bytes, "bytes=0-99" is the first 100 bytes, and "bytes=900-5000" is cut to 900 to
// 999.
ByteRange byteRange(const std::string& header, std::uint64_t size)
{
    const std::string unit = "bytes=";
    if (header.compare(0, unit.size(), unit) != 0 || header.find(',') != std::string::npos)
        return {};
    const std::string spec = header.substr(unit.size());
    const auto dash = spec.find('-');
    if (dash == std::string::npos)
        return {};
    const auto first = decimal(spec.substr(0, dash));
    const auto last = decimal(spec.substr(dash + 1));
    // Without a first number the last one is a count from the end: of 1000 bytes, "bytes=-200"
    // means 800 to 999, and "bytes=-5000" the whole file as a part. Nothing can be sent for a
    // count of 0 or from an empty file.
    if (!first && last) {
        if (*last == 0 || size == 0)
            return {ByteRange::Kind::Unsatisfiable};
        return {ByteRange::Kind::Part, size - std::min(*last, size), size - 1};
    }
    // Ignored here are "bytes=-", an end that is no number, and an end before the start, as in
    // "bytes=5-2". An open end such as "bytes=500-" passes.
    if (!first || (dash + 1 < spec.size() && !last) || (last && *last < *first))
        return {};
    // This also catches each start in an empty file, so size - 1 below cannot wrap around.
    if (*first >= size)
        return {ByteRange::Kind::Unsatisfiable};
    return {ByteRange::Kind::Part, *first, last ? std::min(*last, size - 1) : size - 1};
}

// Called after each piece of a stream with the bytes sent so far; false ends the stream.
using Pace = std::function<bool(std::uint64_t sent)>;

// Streams bytes from `offset` on, so that a lesson is never held in memory.
void provideFile(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length,
                 const char* type, const Pace& pace, std::size_t piece, httplib::Response& response)
{
    // An empty file is answered with an empty body directly; the provider below is used only when
    // there are bytes to stream.
    if (length == 0) {
        response.set_content(std::string(), type);
        return;
    }
    // The provider runs after the route has returned, so it captures its own copies of the path
    // and the pace, and opens the file itself.
    response.set_content_provider(
        static_cast<std::size_t>(length), type,
        [path, offset, pace, piece](std::size_t from, std::size_t count, httplib::DataSink& sink) {
            std::ifstream file(path, std::ios::binary);
            // The library counts `from` within the answer, and `offset` is where the answer begins
            // in the file: for a part starting at 800, position 0 is byte 800.
            file.seekg(static_cast<std::streamoff>(offset + from));
            std::vector<char> buffer(piece);
            std::uint64_t sent = 0;
            while (count > 0 && file) {
                file.read(buffer.data(), static_cast<std::streamsize>(std::min(count, piece)));
                const auto got = static_cast<std::size_t>(file.gcount());
                // False breaks the answer off. It happens when the client is gone, and when the
                // file has become shorter than the length already announced.
                if (got == 0 || !sink.write(buffer.data(), got))
                    return false;
                count -= got;
                sent += got;
                if (pace && !pace(sent))
                    return false;
            }
            return count == 0;
        });
}

void serveFile(const std::string& folder, const std::string& name, const httplib::Request& request,
               httplib::Response& response, const Pace& pace = {}, std::size_t piece = 64 * 1024)
{
    // A name outside the folder, a missing file and an unreadable size all get the same 404.
    const auto path = fileInside(folder, name);
    std::error_code error;
    const auto size = path ? std::filesystem::file_size(*path, error) : 0;
    if (!path || error) {
        replyError(response, 404, 5, "文件不存在。");
        return;
    }
    const std::string sizeText = std::to_string(size);
    const ByteRange range = byteRange(request.get_header_value("Range"), size);
    switch (range.kind) {
    case ByteRange::Kind::Whole:
        provideFile(*path, 0, size, contentType(name), pace, piece, response);
        return;
    case ByteRange::Kind::Part:
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-"
                                                 + std::to_string(range.last) + "/" + sizeText);
        // Both ends of the range are inclusive, hence the + 1: bytes 800 to 999 are 200 bytes.
        provideFile(*path, range.first, range.last - range.first + 1, contentType(name), pace, piece, response);
        return;
    case ByteRange::Kind::Unsatisfiable:
        response.status = 416;
        // The star stands in place of a range, and the size tells the client what it could have
        // asked for.
        response.set_header("Content-Range", "bytes */" + sizeText);
        return;
    }
}

// httplib would cut the answer again by its own reading of the Range header, which does not
// follow HTTP's rules for ranges that reach past the file; the file routes answer ranges
// themselves. The request is httplib's own non-const object, handed to the routes as const.
void answerRangesHere(const httplib::Request& request)
{
    const_cast<httplib::Request&>(request).ranges.clear();
}

} // namespace

// Holds the server and its state. The routes keep a plain pointer to it, so it must stay at one
// address until the thread has been joined.
struct PlatformServer::Impl {
    std::shared_ptr<const Catalogue> catalogue;
    Clock clock;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::unique_ptr<CatalogueService> service;
    // Signs with a clock set back beyond the URL lifetime, so that its URLs are born expired.
    std::unique_ptr<CatalogueService> expiredService;

    // Guards stopping, faults and counts. Waiting on either condition variable releases it, so a
    // delayed request does not hold up the others.
    mutable std::mutex mutex;
    std::condition_variable stopped;
    mutable std::condition_variable counted;
    bool stopping = false;
    std::map<std::string, RouteFault> faults;
    std::map<std::string, int> counts;

    /// Under the lock.
    int countOf(const std::string& route) const
    {
        const auto found = counts.find(route);
        return found == counts.end() ? 0 : found->second;
    }

    /// Counts the request and plays the route's fault; true when the fault has answered.
    bool intercept(const std::string& route, httplib::Response& response, RouteFault& fault)
    {
        std::unique_lock lock(mutex);
        // Counts before the fault is played, so that waitForRequests() can see a request that is
        // still being delayed or is about to be refused.
        ++counts[route];
        counted.notify_all();
        // The fault is copied out under the lock; a setFault() during the request affects later
        // requests only.
        fault = faults.count(route) ? faults[route] : RouteFault{};
        switch (fault.kind) {
        case RouteFault::Kind::Delay:
            // A delay postpones the normal answer and does not replace it. stop() cuts the wait
            // short.
            stopped.wait_for(lock, std::chrono::milliseconds(fault.delayMs), [this] { return stopping; });
            return false;
        case RouteFault::Kind::Status:
            response.status = fault.status;
            response.set_content("fault", "text/plain");
            return true;
        case RouteFault::Kind::NonJson:
            response.set_content("<html><body>Service Unavailable</body></html>", "text/html");
            return true;
        case RouteFault::Kind::ErrorReply:
            replyError(response, 200, 99, fault.text.c_str());
            return true;
        case RouteFault::Kind::None:
        // These two are left to the caller, which finds them in `fault`: operation() picks the
        // expired service, and serveRouteFile() slows the stream.
        case RouteFault::Kind::ExpiredSignature:
        case RouteFault::Kind::Rate:
            return false;
        }
        return false;
    }

    void operation(const httplib::Request& request, httplib::Response& response)
    {
        const std::string name = request.matches[1];
        // An unknown name is refused before intercept(), so it is not counted.
        if (!CatalogueService::isOperation(name)) {
            replyError(response, 404, 5, "未知的接口。");
            return;
        }
        RouteFault fault;
        if (intercept(name, response, fault))
            return;
        // The chosen service differs only in its clock. The media route checks against the normal
        // one, so the URLs handed out here are refused there.
        const CatalogueService& answering =
            fault.kind == RouteFault::Kind::ExpiredSignature ? *expiredService : *service;
        response.set_content(answering.handle(name, request.body, bearerToken(request)), kJson);
    }

    // The request is counted first, then its name is checked, then its signature, and only then is
    // the disk touched. Requests refused for their name or signature are therefore counted as
    // well.
    void media(const httplib::Request& request, httplib::Response& response)
    {
        answerRangesHere(request);
        RouteFault fault;
        if (intercept("media", response, fault))
            return;
        const std::string name = request.matches[1];
        if (!isSafeMediaName(name)) {
            replyError(response, 404, 5, "文件不存在。");
            return;
        }
        if (!service->acceptsMedia(name, request.get_param_value("expires"), request.get_param_value("sig"))) {
            replyError(response, 403, 4, "播放地址无效或已过期，请重新打开课程。");
            return;
        }
        serveRouteFile(catalogue->mediaFolder(), name, fault, request, response);
    }

    void serveRouteFile(const std::string& folder, const std::string& name, const RouteFault& fault,
                        const httplib::Request& request, httplib::Response& response)
    {
        if (fault.kind == RouteFault::Kind::Rate)
            serveFile(folder, name, request, response, paceAt(fault.bytesPerSecond), pieceAt(fault.bytesPerSecond));
        else
            serveFile(folder, name, request, response);
    }

    /// Keeps a stream at `rate` bytes a second; a stop ends it at once.
    Pace paceAt(int rate)
    {
        const auto start = std::chrono::steady_clock::now();
        return [this, rate, start](std::uint64_t sent) {
            // The due time is reckoned from the start of the stream and not from the previous
            // piece, so small delays don't add up. At 1000 bytes a second, 8192 bytes are due
            // after 8.192 seconds. The rate is a divisor and must be above zero.
            const auto due = start + std::chrono::microseconds(sent * 1000000 / static_cast<std::uint64_t>(rate));
            std::unique_lock lock(mutex);
            // wait_until returns the value of `stopping`: true means a stop and ends the stream,
            // while a timeout means the next piece may go.
            return !stopped.wait_until(lock, due, [this] { return stopping; });
        };
    }

    /// Pieces of about an eighth of a second, so that the pace stays even.
    static std::size_t pieceAt(int rate)
    {
        // At 80000 bytes a second a piece has 10000 bytes. A rate of 4000 would give 500 and is
        // raised to 1024; a rate of 1000000 would give 125000 and is held at 65536.
        return std::clamp<std::size_t>(static_cast<std::size_t>(rate / 8), 1024, 64 * 1024);
    }

    // Like media(), but without a signature: a well-formed name is enough. The faults and counts
    // of this route go under "pictures".
    void picture(const httplib::Request& request, httplib::Response& response)
    {
        answerRangesHere(request);
        RouteFault fault;
        if (intercept("pictures", response, fault))
            return;
        const std::string name = request.matches[1];
        if (!isSafeMediaName(name)) {
            replyError(response, 404, 5, "文件不存在。");
            return;
        }
        serveRouteFile(catalogue->pictureFolder(), name, fault, request, response);
    }

    void version(const httplib::Request& request, httplib::Response& response)
    {
        RouteFault fault;
        if (intercept("version", response, fault))
            return;
        const Release& release = catalogue->release();
        // A catalogue without a release and a question about another program get the same 404.
        if (release.version.empty() || request.get_param_value("app") != release.app) {
            replyError(response, 404, 5, "未找到该程序的版本信息。");
            return;
        }
        Json::Value body;
        body["version"] = release.version;
        body["notes"] = release.notes;
        response.set_content(json::write(body), kJson);
    }
};

// Sets limits and routes only; the port is taken in start(). Requests may carry a body of up to 1
// MiB, and the short timeouts keep idle or stuck connections from occupying a thread for long.
PlatformServer::PlatformServer(std::shared_ptr<const Catalogue> catalogue, Clock clock, Routes routes)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->catalogue = std::move(catalogue);
    m_impl->clock = std::move(clock);
    Impl* impl = m_impl.get();
    httplib::Server& server = impl->server;
    server.set_keep_alive_timeout(1);
    server.set_read_timeout(2);
    server.set_write_timeout(5);
    server.set_payload_max_length(1 << 20);
    server.set_socket_options(reuseAddressOnly);
    server.Get(R"(/media/(.+))", [impl](const auto& rq, auto& rs) { impl->media(rq, rs); });
    server.Get(R"(/pictures/(.+))", [impl](const auto& rq, auto& rs) { impl->picture(rq, rs); });
    // With FilesOnly the server knows just media and pictures; the API and the version route don't
    // exist on it.
    if (routes == Routes::FilesOnly)
        return;
    server.Post(R"(/api/([A-Za-z_]+))", [impl](const auto& rq, auto& rs) { impl->operation(rq, rs); });
    server.Get("/version", [impl](const auto& rq, auto& rs) { impl->version(rq, rs); });
}

// The thread must be joined before Impl goes, as it uses the server in it, and destroying a
// joinable thread would end the program.
PlatformServer::~PlatformServer()
{
    stop();
}

// Returns the port, or 0 when it cannot be bound. Port 0 lets the system choose a free one. On a
// running server the call changes nothing and returns the port in use.
int PlatformServer::start(int port)
{
    Impl& impl = *m_impl;
    if (impl.thread.joinable())
        return impl.port;
    if (port == 0)
        port = impl.server.bind_to_any_port("127.0.0.1");
    else if (!impl.server.bind_to_port("127.0.0.1", port))
        port = -1;
    if (port <= 0)
        return 0;
    // The order matters from here on: baseUrl() reads the port, the services need baseUrl(), and
    // both services must be there before the thread accepts a request.
    impl.port = port;
    const Clock clock = impl.clock;
    const std::int64_t lifetime = impl.catalogue->urlLifetime();
    impl.service = std::make_unique<CatalogueService>(impl.catalogue, baseUrl(), clock);
    // With the time at 10000 and a lifetime of 600 this clock shows 9399, so a URL signed by it
    // runs out at 9999, a second ago.
    impl.expiredService = std::make_unique<CatalogueService>(
        impl.catalogue, baseUrl(), [clock, lifetime] { return clock() - lifetime - 1; });
    impl.thread = std::thread([&impl] { impl.server.listen_after_bind(); });
    // stop() is lost on a server that has not begun to run yet; its first answer shows it runs.
    httplib::Client probe("127.0.0.1", port);
    probe.set_connection_timeout(2);
    probe.set_read_timeout(2);
    // The result is ignored, since any answer will do. No route matches "/", so the probe leaves
    // the counts alone.
    probe.Get("/");
    return port;
}

// Does nothing when the server is not running, so a second call and the one from the destructor do
// no harm.
void PlatformServer::stop()
{
    Impl& impl = *m_impl;
    if (!impl.thread.joinable())
        return;
    {
        // The flag is set under the lock so that a waiter cannot miss it between testing the flag
        // and falling asleep.
        std::lock_guard lock(impl.mutex);
        impl.stopping = true;
    }
    // The waiters are woken before the join; otherwise it would last until the longest delay or
    // paced stream had ended by itself.
    impl.stopped.notify_all();
    impl.server.stop();
    impl.thread.join();
}

// Ends with a slash. The port in it is 0 until start() has succeeded.
std::string PlatformServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_impl->port) + "/";
}

// May be called only after a successful start(), which creates the service; before that there is
// no object to refer to.
const CatalogueService& PlatformServer::service() const
{
    return *m_impl->service;
}

// Replaces the route's earlier fault; one of kind None brings back normal answers. Routes are
// named as in intercept(): "media", "pictures", "version" or the name of an operation.
void PlatformServer::setFault(const std::string& route, const RouteFault& fault)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->faults[route] = fault;
}

// The number since the server object was made; a route not yet asked for gives 0.
int PlatformServer::requests(const std::string& route) const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->countOf(route);
}

// Returns true at once when the count has already been reached, and false when the limit passes
// first. The count is a total, so to wait for one more request, pass the present number plus one.
bool PlatformServer::waitForRequests(const std::string& route, int count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_impl->mutex);
    return m_impl->counted.wait_for(lock, limit, [&] { return m_impl->countOf(route) >= count; });
}

} // namespace zr::platform
