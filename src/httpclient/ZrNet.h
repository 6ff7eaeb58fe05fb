#pragma once

#include "RestRecords.h"
#include "TransferCallbacks.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ZR_Client {

class RestConnection;

// The network library's HTTP and HTTPS client. The static side moves data without an object; an
// instance forwards settings and requests to its own REST connection.
class ZrNet {
public:
    // Blocking GET on the caller's thread into the callbacks, resuming at offset + extraOffset
    // when that sum is above 0. A status of 400 or more fails. A resume that the server answers
    // otherwise than with the asked range goes to the head hook, which may take a whole body
    // from byte 0; without a hook it fails with libcurl's range error. The failure's text is
    // lastError().
    static bool download(const std::string& url, TransferCallbacks* callbacks, int64_t offset, int64_t extraOffset);
    // Blocking multipart POST of the file as part "file1"; returns the response body, also after
    // a failure (what arrived before it).
    static std::string upload(const std::string& url, UploadProgress* progress, const std::string& localPath,
                              const std::string& fileName, bool* ok);

    // The text of the last failure on the calling thread: every thread has its own, so a download
    // thread reads its own failure however many others fail at the same time.
    static std::string lastError();
    static void setLastError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void clearLastError();

    // libcurl's global set-up, once; the program calls it at start before any transfer thread.
    static void globalInit();
    static void globalCleanup();

    explicit ZrNet(const std::string& baseUrl);
    virtual ~ZrNet();
    ZrNet(const ZrNet&) = delete;
    ZrNet& operator=(const ZrNet&) = delete;

    void setUserAgent(const std::string& userAgent);
    void setTimeout(int seconds);
    void appendHeader(const std::string& key, const std::string& value);
    void setCaInfoFile(const std::string& path);
    void setCertPath(const std::string& path);
    void setCertType(const std::string& type);
    void setKeyPath(const std::string& path);
    void setKeyPassword(const std::string& password);
    void setVerifyPeer(bool verify);
    void setVerifyHost(bool verify);

    RestResponse post(const std::string& uri, const std::string& data);
    RestResponse get(const std::string& uri);

private:
    std::unique_ptr<RestConnection> m_connection;
};

} // namespace ZR_Client
