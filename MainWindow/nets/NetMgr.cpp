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

void NetMgr::slot_result(int id)
{
    if (NetObject* request = m_requests.take(id))
        request->release();
}

GetCourse* NetMgr::get_course(TreeWidget* tree)
{
    auto* request = create<GetCourse>(tree);
    request->start();
    return request;
}
