#pragma once

#include "NetObject.h"

#include <memory>

class HttpDownload;

namespace tree {
struct ItemData;
}

// The download of a library item's picture into the user's cache folder. Callers pass the id 0
// and do not register it with NetMgr.
class DownLoadImg final : public NetObject
{
    Q_OBJECT

public:
    explicit DownLoadImg(int id);
    ~DownLoadImg() override;

    // Each start begins a new download of the item's picture.
    void start(tree::ItemData* item);

signals:
    void sg_failed();
    void sg_progress(int done, int total);
    // The picture of this item (its tree::ItemData) is now on disk.
    void sg_item_finished(quintptr item);

private:
    void slot_item_finished();

    tree::ItemData* m_item = nullptr;
    std::unique_ptr<HttpDownload> m_download;
};
