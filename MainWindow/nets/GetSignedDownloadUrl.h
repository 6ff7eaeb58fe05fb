#pragma once

#include "SignedUrlRequest.h"

// A signed URL to download a file of a course.
class GetSignedDownloadUrl final : public SignedUrlRequest
{
    Q_OBJECT

public:
    using SignedUrlRequest::SignedUrlRequest;

    // With `now` the reply has been handled when start returns; callers that wait pass false.
    void start(const QString& url, int student_id, int account_id, int course_id, int student_course_id,
               int file_id, const QString& token, bool now);

    int file_id = 0;
    int course_id = 0;
    int student_course_id = 0;
};
