// The account's library reply through the request that fetches it after a login, then the
// account's data model as the course panel opens each course it holds.
#include "CourseData.h"
#include "FuzzProgram.h"
#include "GetStudentList.h"
#include "ItemData.h"
#include "NetMgr.h"
#include "ScriptedNet.h"
#include "StudentData.h"
#include "ThreadCount.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The login gives the account the courses that its library holds.
void giveCourses(StudentData& account)
{
    for (const tree::ItemData* item : account.items) {
        if (item->category != tree::ItemData::kCourse)
            continue;
        auto* course = new CourseData;
        course->course_id = item->id;
        course->account_id = item->account_id;
        account.courses.append(course);
    }
}

void openCourses(StudentData& account)
{
    for (const CourseData* course : account.courses)
        account.course_data(course->course_id);
}

// The program keeps an account's items and courses until it ends; an input's go with it.
void forget(StudentData& account)
{
    qDeleteAll(account.items);
    qDeleteAll(account.courses);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    FuzzProgram::composeMainWindow((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptedNet& net = ScriptedNet::install();
    net.script("GetStudentList", true, std::string(reinterpret_cast<const char*>(data), size));
    StudentData account;
    account.user_name = "fuzz";
    // The answer comes to the event loop, as it comes to the program's.
    const int threads = ThreadCount::now();
    auto* request = NetMgr::instance()->create<GetStudentList>();
    QEventLoop loop;
    QObject::connect(request, &NetObject::sg_answered, &loop, &QEventLoop::quit);
    request->start(&account, false);
    loop.exec();
    if (!ThreadCount::settle(threads, std::chrono::seconds(5))) {
        std::fputs("the request's worker did not end after its answer\n", stderr);
        std::abort();
    }
    // The request releases itself once answered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    giveCourses(account);
    openCourses(account);
    forget(account);
    net.reset();
    return 0;
}
