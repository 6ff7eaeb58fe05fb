#pragma once

#include "NetObject.h"

#include <json/value.h>

class StudentData;

// Logs one account in. A good reply becomes a new StudentData with its courses, handed to
// GData's UserData, which fetches the account's library. Nobody reads the request after its
// answer: it releases itself when it starts.
class StudentLogin final : public NetObject
{
    Q_OBJECT

public:
    using NetObject::NetObject;

    void start(const QString& username, const QString& password);
    std::string request_json() const;

    QString username;
    QString password;

public slots:
    void call_back(const QString& reply, const QString& error);

private:
    // The error for the user; empty when the account was added.
    QString take_reply(const Json::Value& root);
    static StudentData* make_student(const Json::Value& account, const Json::Value& courses, const QString& token);
};
