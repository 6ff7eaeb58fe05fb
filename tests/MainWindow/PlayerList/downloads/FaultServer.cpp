/*
 * Runs an httplib server on its own thread and answers "/lesson" according to a mode that the test
 * can change between requests. The handler records each request and copies the current settings
 * under the mutex, then picks the status, the headers and a provider that streams the body. The
 * constructor returns once the server is running, and the destructor stops it and joins the
 * thread. The body does not change after construction, so handlers read it without the lock.
 */
#include "FaultServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

// The mutex guards the mode, the two limits and the two records, which the test thread and the
// server's threads share. The port is set before the thread starts and stays as it is.
struct FaultServer::Impl
{
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    Mode mode = Mode::Ranges;
    size_t cutAfter = 0;
    size_t pace = 0;
    std::vector<std::string> ranges;
    std::vector<std::string> queries;
};

namespace {

// "bytes=5000-" gives 5000, as stoull stops at the dash. No header, or another unit, gives 0,
// meaning the whole body.
size_t rangeStart(const std::string& header)
{
    const std::string unit = "bytes=";
    if (header.compare(0, unit.size(), unit) != 0)
        return 0;
    return std::stoull(header.substr(unit.size()));
}

} // namespace

FaultServer::FaultServer(std::string body)
    : m_impl(std::make_unique<Impl>())
    , m_body(std::move(body))
{
    m_impl->server.Get("/lesson", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string range = request.get_header_value("Range");
        // httplib would otherwise apply the parsed ranges to the answer itself and cut the body a
        // second time, which would spoil the modes that answer wrongly.
        const_cast<httplib::Request&>(request).ranges.clear();
        Mode mode;
        size_t cutAfter;
        size_t pace;
        {
            // Held just for the copies: a request keeps the settings it began with, and a slow
            // answer does not block setMode() or ranges().
            const std::lock_guard lock(m_impl->mutex);
            m_impl->ranges.push_back(range);
            std::string query;
            for (const auto& [name, value] : request.params)
                query += (query.empty() ? "" : "&") + name + "=" + value;
            m_impl->queries.push_back(query);
            mode = m_impl->mode;
            cutAfter = m_impl->cutAfter;
            pace = m_impl->pace;
        }
        if (mode == Mode::Endless) {
            // Returns true after each full body and does not call done(), so it goes on until a
            // write fails, as when the client leaves.
            response.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                return sink.write(m_body.data(), m_body.size());
            });
            return;
        }
        const size_t size = m_body.size();
        size_t first = mode == Mode::IgnoreRange || mode == Mode::WrongStart ? 0 : rangeStart(range);
        if (mode == Mode::Unsatisfiable || first >= size) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        if (first > 0 || mode == Mode::WrongStart) {
            response.status = 206;
            response.set_header("Content-Range",
                                "bytes " + std::to_string(first) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
        }
        // Counted from the asked offset. With a body of 100, "bytes=40-" and a cut after 10, the
        // client is promised 60 bytes and gets bytes 40 to 49.
        const size_t limit = mode == Mode::Cut ? cutAfter : size - first;
        response.set_content_provider(size - first, "application/octet-stream",
                                      [this, first, limit, pace](size_t offset, size_t, httplib::DataSink& sink) {
                                          // Returning false before the promised length is reached
                                          // makes httplib drop the connection, which is the cut.
                                          if (offset >= limit)
                                              return false;
                                          // At most 64 KiB a step. A pace of 1000 makes that 1000
                                          // bytes after each sleep of a millisecond; 0 lifts the
                                          // limit and the sleep.
                                          const size_t step = std::min<size_t>({64 * 1024, limit - offset, pace ? pace : SIZE_MAX});
                                          if (pace)
                                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                          return sink.write(m_body.data() + first + offset, step);
                                      });
    });
    // Binding before the thread starts means that url() has its port as soon as the constructor
    // returns.
    m_impl->port = m_impl->server.bind_to_any_port("127.0.0.1");
    m_impl->thread = std::thread([this] { m_impl->server.listen_after_bind(); });
    // A stop that came before the loop runs would be missed, and the join would wait forever.
    while (!m_impl->server.is_running())
        std::this_thread::yield();
}

FaultServer::~FaultServer()
{
    m_impl->server.stop();
    // m_body is destroyed before m_impl, so the threads that read it must have ended here.
    m_impl->thread.join();
}

std::string FaultServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(m_impl->port) + "/lesson";
}

void FaultServer::setMode(Mode mode, size_t cutAfter)
{
    const std::lock_guard lock(m_impl->mutex);
    m_impl->mode = mode;
    m_impl->cutAfter = cutAfter;
}

void FaultServer::setPace(size_t bytesPerMs)
{
    const std::lock_guard lock(m_impl->mutex);
    m_impl->pace = bytesPerMs;
}

std::vector<std::string> FaultServer::ranges() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->ranges;
}

std::vector<std::string> FaultServer::queries() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->queries;
}
