#pragma once

#include "BackgroundQueue.h"
#include "Transport.h"

// The interfaces keep default visibility, so that the program's casts see the module's types.
#pragma GCC visibility push(default)
#include "INet.h"
#pragma GCC visibility pop

#include <memory>
#include <mutex>

namespace share {
class IMgr;
}

namespace tunekit {

/// The network module. The platform is chosen by the manager's cerAddr on first use: an
/// http(s) address is the platform's service, anything else a catalogue document answered
/// in-process. Every request either returns true with the platform's reply or false with a
/// text for the user.
class Tunekit final : public share::INet {
public:
    explicit Tunekit(share::IMgr* mgr);

    std::string name() const override;
    /// A lesson (code: its id) began to play for the account whose token is `text`. Reported in
    /// the background: the GUI thread never waits for the platform.
    void start_bit(int code, const std::string& text) override;
    bool GetCourse(std::string& out) override;
    bool GetStudentList(const std::string& request, std::string& out, const std::string& token) override;
    bool GetCourseList(const std::string& request, std::string& out, const std::string& token) override;
    bool StudentLogin(const std::string& request, std::string& out, int appCustomId) override;
    bool CheckVersion(const std::string& request, std::string& out, const std::string& text) override;
    bool GetSignedUrl(const std::string& request, std::string& out, const std::string& token) override;
    bool GetSignedDownloadUrl(const std::string& request, std::string& out, const std::string& token) override;

private:
    bool call(const char* operation, const std::string& request, const std::string& token, std::string& out);
    Transport& transport();

    share::IMgr* m_mgr;
    std::once_flag m_transportOnce;
    std::unique_ptr<Transport> m_transport;
    BackgroundQueue m_reports; // declared last: its job uses the transport, so it goes first
};

} // namespace tunekit
