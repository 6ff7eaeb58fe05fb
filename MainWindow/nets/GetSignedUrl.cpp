#include "GetSignedUrl.h"

#include "INet.h"

void GetSignedUrl::start(const QString& url, int student_id, int account_id, const QString& token, bool now)
{
    this->url = url;
    this->student_id = student_id;
    this->account_id = account_id;
    this->token = token;
    start_request(account_fields(), &share::INet::GetSignedUrl, now);
}
