#include "StudentLogin.h"

#include "AppData.h"
#include "CourseData.h"
#include "GData.h"
#include "INet.h"
#include "JsonFields.h"
#include "Mgr.h"
#include "StudentData.h"
#include "UserData.h"

void StudentLogin::start(const QString& username, const QString& password)
{
    this->username = username;
    this->password = password;
    start_call([request = request_json(), appId = g_mgr->appData->app_custom_id()](share::INet& net, std::string& out) {
        return net.StudentLogin(request, out, appId);
    });
    release();
}

std::string StudentLogin::request_json() const
{
    Json::Value request(Json::objectValue);
    request["username"] = username.toStdString();
    request["password"] = password.toStdString();
    request["platform"] = 1;
    request["app_version"] = g_mgr->appData->version().toStdString();
    request["describe"] = "zr version.";
    return JsonFields::styled(request);
}

void StudentLogin::call_back(const QString& reply, const QString& error)
{
    show_error(read_reply(reply, error, Errmsg::NonEmptyIsError, [this](const Json::Value& root) {
        return take_reply(root);
    }));
}

QString StudentLogin::take_reply(const Json::Value& root)
{
    // An empty errmsg still refuses the login, only without a reason.
    if (JsonFields::member(root, "errmsg").isString())
        return tr("登录失败，课程平台没有说明原因，请稍后重试。");
    const Json::Value& account = JsonFields::member(root, "acc_info");
    if (!account.isObject())
        return tr("acc info field is missing ..");
    if (JsonFields::text(account, "user_name").isEmpty())
        return tr("登录失败，课程平台返回的帐号没有用户名。");
    const Json::Value& courses = JsonFields::member(root, "student_courses");
    if (!courses.isArray())
        return tr("student_courses field is missing or not array ..");

    g_gdata->userData->add_student(make_student(account, courses, JsonFields::text(root, "token")));
    g_gdata->set_login(true);
    emit sg_finished(id);
    return {};
}

StudentData* StudentLogin::make_student(const Json::Value& account, const Json::Value& courses, const QString& token)
{
    auto* student = new StudentData;
    student->id = JsonFields::integer(account, "id");
    student->account_id = JsonFields::integer(account, "account_id", -1);
    student->platform = JsonFields::integer(account, "platform");
    student->user_name = JsonFields::text(account, "user_name");
    student->user_pwd = JsonFields::text(account, "user_pwd");
    student->user_num = JsonFields::text(account, "user_num");
    student->token = token;
    for (const Json::Value& element : courses) {
        auto* course = new CourseData;
        course->course_id = JsonFields::integer(element, "course_id");
        course->account_id = JsonFields::integer(element, "account_id");
        course->id = JsonFields::integer(element, "id");
        course->platform = JsonFields::integer(element, "platform");
        course->play_type = JsonFields::integer(element, "play_type");
        course->score = JsonFields::integer(element, "score");
        course->show_mark = JsonFields::integer(element, "show_mark");
        course->student_id = JsonFields::integer(element, "student_id");
        course->mark_content = JsonFields::text(element, "mark_content");
        course->token = token;
        student->courses.append(course);
    }
    return student;
}
