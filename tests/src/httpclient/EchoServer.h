#pragma once

#include <map>
#include <memory>
#include <string>

/// A loopback server for the REST tests on 127.0.0.1 (port of the system's choice) that records
/// the latest request. Routes: /echo (any verb) answers "echo" with a header line padded with
/// blanks; /hop/N redirects N times before it arrives; /to-file redirects to a file: URL; /hold
/// answers only when the server stops; /upload answers "stored" and keeps the multipart parts.
class EchoServer final {
public:
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers;
        std::string body;
        /// Multipart parts by name: file name and content.
        std::map<std::string, std::pair<std::string, std::string>> files;
    };

    /// Plain HTTP; with a certificate and key (PEM files), HTTPS.
    explicit EchoServer(const std::string& certPath = {}, const std::string& keyPath = {});
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    /// "http://127.0.0.1:PORT" (https for an HTTPS server); empty when it did not come up.
    std::string baseUrl() const;
    Request last() const;
    int requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
