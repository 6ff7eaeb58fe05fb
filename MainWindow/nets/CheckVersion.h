#pragma once

#include "NetObject.h"

// Asks the platform for the newest version of the program. Its answer is only signalled: it
// releases itself when it starts.
class CheckVersion final : public NetObject
{
    Q_OBJECT

public:
    using NetObject::NetObject;

    // `text` goes to the module unchanged.
    void start(const QString& text);
    std::string request_json() const;

    QString text;

signals:
    // The newest version's three values and its remark.
    void sg_newversion(const QString& value1, const QString& value2, const QString& value3, const QString& remark);

public slots:
    void call_back(const QString& reply, const QString& error);

private:
    QString take_reply(const Json::Value& root);
};
