#pragma once

#include "IBase.h"

#include <string>

namespace share {

// The platform requests of the network module. Modules are built apart from the program, so
// the order is fixed; the unused operations only hold their places. Every request returns
// true with the reply JSON in `out`, or false with a text for the user in `out`. All but
// start_bit are called from several worker threads at once.
class INet : public IBase
{
public:
    virtual void unused1() {}
    virtual void unused2() {}
    virtual void unused3() {}
    virtual void unused4() {}
    virtual void unused5() {}
    virtual void start_bit(int code, const std::string& text) = 0;
    virtual void unused6() {}
    virtual bool GetCourse(std::string& out) = 0;
    virtual void unused7() {}
    virtual void unused8() {}
    virtual bool GetStudentList(const std::string& request, std::string& out, const std::string& token) = 0;
    virtual bool GetCourseList(const std::string& request, std::string& out, const std::string& token) = 0;
    virtual void unused9() {}
    virtual void unused10() {}
    virtual void unused11() {}
    virtual void unused12() {}
    virtual void unused13() {}
    virtual void unused14() {}
    virtual void unused15() {}
    virtual bool StudentLogin(const std::string& request, std::string& out, int appCustomId) = 0;
    virtual void unused16() {}
    virtual bool CheckVersion(const std::string& request, std::string& out, const std::string& text) = 0;
    virtual bool GetSignedUrl(const std::string& request, std::string& out, const std::string& token) = 0;
    virtual bool GetSignedDownloadUrl(const std::string& request, std::string& out, const std::string& token) = 0;
};

} // namespace share
