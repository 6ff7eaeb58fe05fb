// A network module built only for tests. FIXTURE_NAME is the name it reports, FIXTURE_MARK
// tells copies apart, FIXTURE_FACTORY is 0 (no factory), 1 (a module) or 2 (declines).
#include "IMgr.h"
#include "INet.h"

namespace {

class FixtureModule final : public share::INet
{
public:
    explicit FixtureModule(share::IMgr* mgr)
        : m_mgr(mgr)
    {
    }

    std::string name() const override { return FIXTURE_NAME; }
    void start_bit(int, const std::string&) override {}

    // Answers with its mark and what it reads through the manager it was handed.
    bool GetCourse(std::string& out) override
    {
        out = std::string(FIXTURE_MARK) + "|" + m_mgr->cerAddr() + "|" + m_mgr->md5Hex("abc");
        return true;
    }

    bool GetStudentList(const std::string&, std::string&, const std::string&) override { return false; }
    bool GetCourseList(const std::string&, std::string&, const std::string&) override { return false; }
    bool StudentLogin(const std::string&, std::string&, int) override { return false; }
    bool CheckVersion(const std::string&, std::string&, const std::string&) override { return false; }
    bool GetSignedUrl(const std::string&, std::string&, const std::string&) override { return false; }
    bool GetSignedDownloadUrl(const std::string&, std::string&, const std::string&) override { return false; }

private:
    share::IMgr* m_mgr;
};

} // namespace

#if FIXTURE_FACTORY != 0
extern "C" __attribute__((visibility("default"))) share::IBase* get_zr_module(share::IMgr* mgr)
{
    if (FIXTURE_FACTORY == 2)
        return nullptr;
    return new FixtureModule(mgr);
}
#endif
