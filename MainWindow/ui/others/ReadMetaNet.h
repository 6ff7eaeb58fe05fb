#pragma once

#include "NetObject.h"

struct CourseData;

namespace tree {
struct ItemData;
}

// Reads a lesson's meta text through the engine on a worker thread of its own. Its answer is the
// start's only meta read: the engine start reuses it, so no read waits on the GUI thread. A read
// that throws ends in slot_read_failed. Nobody reads the reader after its answer: it releases
// itself when it starts.
class ReadMetaNet final : public NetObject
{
    Q_OBJECT

public:
    using NetObject::NetObject;

    // `start` is the control bar's number of the start this read belongs to.
    void start(CourseData* course, tree::ItemData* item, const QString& url, int start);
    // The start was replaced or stopped: a late failure box is not shown.
    void abandon() { m_abandoned = true; }

    QString url;
    CourseData* course = nullptr;
    tree::ItemData* item = nullptr;
    int startNumber = 0;

signals:
    void sg_meta(const QString& meta, quintptr course, quintptr item, const QString& url, int start);
    void sg_replay();
    // The user gave the start up after the read failed.
    void sg_given_up(int start);

public slots:
    void call_back(const QString& meta, const QString& error);
    void slot_read_failed();

private:
    static Answer read_meta(const std::string& url);
    void retry();

    bool m_abandoned = false;
};
