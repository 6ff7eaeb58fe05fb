#include "GetSignedDownloadUrl.h"

#include "INet.h"

void GetSignedDownloadUrl::start(const QString& url, int student_id, int account_id, int course_id,
                                 int student_course_id, int file_id, const QString& token, bool now)
{
    this->url = url;
    this->student_id = student_id;
    this->account_id = account_id;
    this->token = token;
    this->course_id = course_id;
    this->student_course_id = student_course_id;
    this->file_id = file_id;
    Json::Value request = account_fields();
    request["course_id"] = course_id;
    request["file_id"] = file_id;
    request["platform"] = 1;
    request["student_course_id"] = student_course_id;
    start_request(request, &share::INet::GetSignedDownloadUrl, now);
}
