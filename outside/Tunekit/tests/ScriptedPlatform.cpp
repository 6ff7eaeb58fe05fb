/*
 * Runs an httplib server on a thread of its own, steered by the test through per-route maps that
 * one mutex guards. A POST to an API route is counted, waits out a hold if there is one, and then
 * gets a 404 or a plain, chunked or stalling reply. One condition variable serves arrivals,
 * releases and the shutdown, so it is signalled with notify_all() and waiters recheck their own
 * condition. The destructor raises the stop flag and wakes the handlers before it stops the
 * server.
 */
#include "ScriptedPlatform.h"

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

struct ScriptedPlatform::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::map<std::string, Answer> answers;
    std::map<std::string, bool> held;
    std::map<std::string, int> requests;
    std::map<std::string, int> inTime;
    std::map<std::string, int> whole;
    bool stopping = false;

    void answer(const std::string& route, httplib::Response& response)
    {
        std::unique_lock lock(mutex);
        // Counted on arrival, before the hold, so waitForRequests() can see a request that is
        // still held.
        ++requests[route];
        changed.notify_all();
        // wait_for() returns what the condition says at the end: true after a release, false when
        // the limit ran out. In the second case the reply still goes out but is not counted. A
        // route that was never held passes at once, as held[route] starts as false.
        if (changed.wait_for(lock, kHoldLimit, [&] { return !held[route] || stopping; }) && !stopping)
            ++inTime[route];
        const auto found = answers.find(route);
        if (found == answers.end()) {
            response.status = 404;
            return;
        }
        // Copied, because the content providers below run after this method has returned and the
        // lock is gone, when script() may have replaced the answer.
        const Answer scripted = found->second;
        if (scripted.announced > 0) {
            announce(scripted, response);
            return;
        }
        if (!scripted.streamed) {
            std::string body;
            body.reserve(scripted.body.size() * scripted.repeat);
            for (std::size_t i = 0; i < scripted.repeat; ++i)
                body += scripted.body;
            response.set_content(body, "application/json");
            return;
        }
        // httplib calls the provider again and again, and `sent` lives in the lambda between the
        // calls. With repeat 80, calls 1 to 80 write the body and call 81 ends the stream and
        // counts it as whole.
        response.set_chunked_content_provider("application/json",
            [this, route, scripted, sent = std::size_t(0)](std::size_t, httplib::DataSink& sink) mutable {
                if (sent == scripted.repeat) {
                    sink.done();
                    const std::lock_guard guard(mutex);
                    ++whole[route];
                    return true;
                }
                ++sent;
                // Gives false once the client has gone, which ends the stream before it can count
                // as whole.
                return sink.write(scripted.body.data(), scripted.body.size());
            });
    }

    void announce(const Answer& scripted, httplib::Response& response)
    {
        response.set_content_provider(scripted.announced, "application/json",
            [this, body = scripted.body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // The first call sends the body; the next one starts at an offset past it and
                // stalls until shutdown or the hold limit. The false then breaks the connection
                // short of the announced length.
                if (offset == 0)
                    return sink.write(body.data(), body.size());
                std::unique_lock lock(mutex);
                changed.wait_for(lock, kHoldLimit, [&] { return stopping; });
                return false;
            });
    }

    int count(const std::map<std::string, int>& counts, const std::string& route) const
    {
        const std::lock_guard lock(mutex);
        const auto found = counts.find(route);
        return found == counts.end() ? 0 : found->second;
    }
};

ScriptedPlatform::ScriptedPlatform()
    : m_impl(std::make_unique<Impl>())
{
    Impl* impl = m_impl.get();
    // Short limits keep a silent client from holding up the destructor's join for long.
    impl->server.set_read_timeout(2);
    impl->server.set_write_timeout(2);
    impl->server.Post(R"(/api/([A-Za-z_]+))", [impl](const httplib::Request& request, httplib::Response& response) {
        impl->answer(request.matches[1], response);
    });
    impl->server.Get("/ready", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    impl->port = impl->server.bind_to_any_port("127.0.0.1");
    if (impl->port <= 0)
        return;
    impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    // The socket already listens, so this answer comes once the loop runs; a stop before that
    // would be lost.
    httplib::Client probe("127.0.0.1", impl->port);
    probe.set_connection_timeout(5);
    probe.set_read_timeout(5);
    // Port 0 makes baseUrl() empty, which is how a test learns of the failure. The thread is still
    // joinable, so the destructor stops it as usual.
    if (!probe.Get("/ready"))
        impl->port = 0;
}

ScriptedPlatform::~ScriptedPlatform()
{
    {
        const std::lock_guard lock(m_impl->mutex);
        m_impl->stopping = true;
    }
    // Handlers in a wait have to end first: the server's thread cannot be joined while they still
    // sit out a hold.
    m_impl->changed.notify_all();
    if (m_impl->thread.joinable()) {
        m_impl->server.stop();
        m_impl->thread.join();
    }
}

std::string ScriptedPlatform::baseUrl() const
{
    return m_impl->port > 0 ? "http://127.0.0.1:" + std::to_string(m_impl->port) + "/" : std::string();
}

void ScriptedPlatform::script(const std::string& route, Answer answer)
{
    const std::lock_guard lock(m_impl->mutex);
    m_impl->answers[route] = std::move(answer);
}

void ScriptedPlatform::hold(const std::string& route)
{
    const std::lock_guard lock(m_impl->mutex);
    m_impl->held[route] = true;
}

void ScriptedPlatform::release(const std::string& route)
{
    {
        const std::lock_guard lock(m_impl->mutex);
        m_impl->held[route] = false;
    }
    m_impl->changed.notify_all();
}

bool ScriptedPlatform::waitForRequests(const std::string& route, int count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, limit, [&] { return m_impl->requests[route] >= count; });
}

int ScriptedPlatform::answeredInTime(const std::string& route) const
{
    return m_impl->count(m_impl->inTime, route);
}

int ScriptedPlatform::streamedWhole(const std::string& route) const
{
    return m_impl->count(m_impl->whole, route);
}
