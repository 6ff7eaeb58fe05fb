#include "NetMgr.h"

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
