#include "NetMgr.h"

#include "GetCourse.h"

NetMgr* NetMgr::instance()
{
    static NetMgr* const registry = new NetMgr;
    return registry;
}

int NetMgr::get_id()
{
    return ++m_lastId;
}

void NetMgr::add(NetObject* request)
{
    const int id = request->id;
    m_requests.insert(id, request);
    connect(request, &QObject::destroyed, this, [this, id] { m_requests.remove(id); });
}

void NetMgr::slot_result(int id)
{
    if (NetObject* request = m_requests.value(id))
        request->release();
}

GetCourse* NetMgr::get_course(TreeWidget* tree)
{
    auto* request = create<GetCourse>(tree);
    request->start();
    return request;
}
