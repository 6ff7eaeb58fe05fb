#pragma once

#include "INet.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A network module for tests: each operation answers with what the test scripted, records
// what it was asked and on which thread, and can be held until the test lets it go.
class ScriptedNet final : public share::INet
{
public:
    struct Call
    {
        std::string operation;
        std::string request;
        std::string extra;
        std::thread::id thread;
    };

    // Registered in the module manager under "Tunekit" for the whole test program.
    static ScriptedNet& install();
    static void uninstall();

    void script(const std::string& operation, bool ok, const std::string& out);
    // Calls of `operation` wait (at most 10 s) until let_go.
    void hold(const std::string& operation);
    void let_go(const std::string& operation);
    std::vector<Call> calls() const;
    void reset();

    std::string name() const override { return "Tunekit"; }
    void start_bit(int, const std::string&) override {}
    bool GetCourse(std::string& out) override;
    bool GetStudentList(const std::string& request, std::string& out, const std::string& token) override;
    bool GetCourseList(const std::string& request, std::string& out, const std::string& token) override;
    bool StudentLogin(const std::string& request, std::string& out, int appCustomId) override;
    bool CheckVersion(const std::string& request, std::string& out, const std::string& text) override;
    bool GetSignedUrl(const std::string& request, std::string& out, const std::string& token) override;
    bool GetSignedDownloadUrl(const std::string& request, std::string& out, const std::string& token) override;

private:
    struct Answer
    {
        bool ok = false;
        std::string out;
    };

    bool answer(const std::string& operation, const std::string& request, const std::string& extra, std::string& out);

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    std::map<std::string, Answer> m_answers;
    std::map<std::string, bool> m_held;
    std::vector<Call> m_calls;
};
