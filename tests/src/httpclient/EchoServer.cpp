#include "EchoServer.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct EchoServer::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::string baseUrl;
    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;   ///< under mutex
    Request last;            ///< under mutex
    int requests = 0;        ///< under mutex

    void record(const httplib::Request& request)
    {
        Request seen{request.method, request.path, {}, request.body, {}};
        for (const auto& [key, value] : request.headers)
            seen.headers[key] = value;
        for (const auto& [name, file] : request.files)
            seen.files[name] = {file.filename, file.content};
        std::lock_guard<std::mutex> lock(mutex);
        last = std::move(seen);
        ++requests;
    }

    void answer(const httplib::Request& request, httplib::Response& response)
    {
        record(request);
        const std::string path = request.path;
        if (path == "/echo") {
            response.set_header("X-Spaced ", "  padded value  ");
            response.set_content("echo", "text/plain");
        } else if (path.rfind("/hop/", 0) == 0) {
            const int left = std::stoi(path.substr(5));
            if (left > 0)
                response.set_redirect("/hop/" + std::to_string(left - 1));
            else
                response.set_content("arrived", "text/plain");
        } else if (path == "/to-file") {
            response.set_redirect("file:///etc/hostname");
        } else if (path == "/hold") {
            std::unique_lock<std::mutex> lock(mutex);
            stopped.wait(lock, [this] { return stopping; });
            response.set_content("late", "text/plain");
        } else if (path == "/upload") {
            response.set_content("stored", "text/plain");
        } else {
            response.status = 404;
        }
    }
};

EchoServer::EchoServer(const std::string& certPath, const std::string& keyPath) : m_impl(std::make_unique<Impl>())
{
    if (certPath.empty())
        m_impl->server = std::make_unique<httplib::Server>();
    else
        m_impl->server = std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str());
    httplib::Server& server = *m_impl->server;
    server.set_keep_alive_timeout(1);
    server.set_read_timeout(2, 0);
    const auto handler = [impl = m_impl.get()](const httplib::Request& request, httplib::Response& response) {
        impl->answer(request, response);
    };
    server.Get(".*", handler).Post(".*", handler).Put(".*", handler).Delete(".*", handler);
    const int port = server.is_valid() ? server.bind_to_any_port("127.0.0.1") : -1;
    if (port <= 0)
        return;
    m_impl->baseUrl = std::string(certPath.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(port);
    m_impl->thread = std::thread([&server] { server.listen_after_bind(); });
    // stop() only reaches a server that already runs.
    for (int i = 0; i < 2000 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

EchoServer::~EchoServer()
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->stopping = true;
    }
    m_impl->stopped.notify_all();
    if (m_impl->thread.joinable()) {
        m_impl->server->stop();
        m_impl->thread.join();
    }
}

std::string EchoServer::baseUrl() const
{
    return m_impl->baseUrl;
}

EchoServer::Request EchoServer::last() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->last;
}

int EchoServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->requests;
}
