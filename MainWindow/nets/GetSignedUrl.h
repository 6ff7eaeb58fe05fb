#pragma once

#include "SignedUrlRequest.h"

// A signed URL to play a lesson online.
class GetSignedUrl final : public SignedUrlRequest
{
    Q_OBJECT

public:
    using SignedUrlRequest::SignedUrlRequest;

    // With `now` the reply has been handled when start returns; callers that wait pass false.
    void start(const QString& url, int student_id, int account_id, const QString& token, bool now);
};
