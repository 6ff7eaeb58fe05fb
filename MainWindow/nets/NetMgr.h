#pragma once

#include "NetObject.h"

#include <QMap>
#include <QObject>

class GetCourse;
class TreeWidget;

// The registry of platform requests. Each request takes the next id of the run and stays
// registered, and alive, until slot_result is given its id. GUI thread only.
class NetMgr final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetMgr)

public:
    // Made on first use, never destroyed.
    static NetMgr* instance();

    template <typename Request, typename... Args>
    Request* create(Args... args)
    {
        const int id = get_id();
        auto* request = new Request(id, args...);
        m_requests.insert(id, request);
        return request;
    }

    // Fetches the platform's category tree into `tree`.
    GetCourse* get_course(TreeWidget* tree);

public slots:
    int get_id();
    // Releases the request once its worker has handed over the answer; an unknown id changes nothing.
    void slot_result(int id);

private:
    NetMgr() = default;

    QMap<int, NetObject*> m_requests;
    int m_lastId = 0;
};
