#pragma once

#include "NetObject.h"

#include <QMap>
#include <QObject>

class GetCourse;
class TreeWidget;

// The registry of platform requests. Each request takes the next id of the run and stays
// registered for as long as it lives: until it is released (by slot_result, or by itself when
// nobody reads it after its answer) and its answer has been handled. GUI thread only.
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
        auto* request = new Request(get_id(), args...);
        add(request);
        return request;
    }

    // Fetches the platform's category tree into `tree`.
    GetCourse* get_course(TreeWidget* tree);
    // The requests alive now.
    int count() const { return int(m_requests.size()); }

public slots:
    int get_id();
    // Releases the request: it goes once its answer has been handled. An unknown id changes nothing.
    void slot_result(int id);

private:
    NetMgr() = default;
    void add(NetObject* request);

    QMap<int, NetObject*> m_requests;
    int m_lastId = 0;
};
