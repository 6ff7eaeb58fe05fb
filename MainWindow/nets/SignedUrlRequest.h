#pragma once

#include "NetObject.h"

#include <json/value.h>

// What both signed URL requests share: the account's inputs, the result and the reply handler.
// sg_finished() comes exactly once on every path, before any error box, so a caller's wait
// always ends.
class SignedUrlRequest : public NetObject
{
    Q_OBJECT

public:
    using NetObject::NetObject;

    QString url;
    int student_id = 0;
    QString token;
    // Empty until a good reply sets it.
    QString signed_url;
    int account_id = 0;

    // Waits for the answer and releases the request: the signed URL, or empty after a failure,
    // which the request has shown.
    QString take_signed_url();

signals:
    void sg_newversion(const QString&, const QString&, const QString&, bool);

public slots:
    void call_back(const QString& reply, const QString& error);

protected:
    using Operation = bool (share::INet::*)(const std::string&, std::string&, const std::string&);

    void start_request(const Json::Value& request, Operation operation, bool now);
    Json::Value account_fields() const;

private:
    QString take_reply(const Json::Value& root);
};
