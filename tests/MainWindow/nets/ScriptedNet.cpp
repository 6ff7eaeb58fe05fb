#include "ScriptedNet.h"

#include "Mgr.h"

#include <chrono>

ScriptedNet& ScriptedNet::install()
{
    static ScriptedNet* const net = new ScriptedNet; // workers may still hold it at exit
    g_mgr->modules["Tunekit"] = net;
    return *net;
}

void ScriptedNet::uninstall()
{
    g_mgr->modules.erase("Tunekit");
}

void ScriptedNet::script(const std::string& operation, bool ok, const std::string& out)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[operation] = {ok, out};
}

void ScriptedNet::hold(const std::string& operation)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_held[operation] = true;
}

void ScriptedNet::let_go(const std::string& operation)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_held[operation] = false;
    }
    m_released.notify_all();
}

std::vector<ScriptedNet::Call> ScriptedNet::calls() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

void ScriptedNet::reset()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.clear();
        m_held.clear();
        m_calls.clear();
    }
    m_released.notify_all();
}

bool ScriptedNet::answer(const std::string& operation, const std::string& request, const std::string& extra,
                         std::string& out)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_calls.push_back({operation, request, extra, std::this_thread::get_id()});
    m_released.wait_for(lock, std::chrono::seconds(10), [&] { return !m_held[operation]; });
    const Answer& scripted = m_answers[operation];
    out = scripted.out;
    return scripted.ok;
}

bool ScriptedNet::GetCourse(std::string& out)
{
    return answer("GetCourse", {}, {}, out);
}

bool ScriptedNet::GetStudentList(const std::string& request, std::string& out, const std::string& token)
{
    return answer("GetStudentList", request, token, out);
}

bool ScriptedNet::GetCourseList(const std::string& request, std::string& out, const std::string& token)
{
    return answer("GetCourseList", request, token, out);
}

bool ScriptedNet::StudentLogin(const std::string& request, std::string& out, int appCustomId)
{
    return answer("StudentLogin", request, std::to_string(appCustomId), out);
}

bool ScriptedNet::CheckVersion(const std::string& request, std::string& out, const std::string& text)
{
    return answer("CheckVersion", request, text, out);
}

bool ScriptedNet::GetSignedUrl(const std::string& request, std::string& out, const std::string& token)
{
    return answer("GetSignedUrl", request, token, out);
}

bool ScriptedNet::GetSignedDownloadUrl(const std::string& request, std::string& out, const std::string& token)
{
    return answer("GetSignedDownloadUrl", request, token, out);
}
