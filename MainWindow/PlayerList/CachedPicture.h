#pragma once

#include <QObject>

#include <memory>

class DownLoadImg;

namespace tree {
struct ItemData;
}

// A library item's picture in the user's cache folder: the cached copy when its MD5 matches,
// else downloaded. Hashing runs off the GUI thread; only a path inside the cache folder is read,
// deleted or fetched; only the latest request is answered.
class CachedPicture final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CachedPicture)

public:
    explicit CachedPicture(QObject* parent = nullptr);
    ~CachedPicture() override;

    // False, and nothing read or fetched, without an item or for an empty or refused path.
    bool request(tree::ItemData* item);

signals:
    // `item` carries the tree::ItemData of the latest request; its picture is on disk.
    void sg_ready(quintptr item);

private:
    void check_cached();
    void cached_checked(int request, bool matches);
    void fetch();
    void downloaded(quintptr item);

    tree::ItemData* m_item = nullptr;
    int m_request = 0;
    std::unique_ptr<DownLoadImg> m_downloader;
};
