#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// The folder of a file below a root, opened one folder at a time without following links, and
// everything done to the file done through it: what is checked is what is acted on, even when
// a link is planted meanwhile, and nothing a link points to outside the root is ever touched.
// The root itself may be a link (a download folder the user chose). Any thread.
class LibraryFolder final
{
public:
    enum class Missing { Refuse, Create };

    // Opens the folder that holds `file`, which must lie below `root`. With Create, missing
    // folders below the root are made; the root itself must exist.
    LibraryFolder(const QString& root, const QString& file, Missing missing = Missing::Refuse);
    ~LibraryFolder();
    LibraryFolder(const LibraryFolder&) = delete;
    LibraryFolder& operator=(const LibraryFolder&) = delete;

    bool is_open() const { return m_folder >= 0; }
    // Why the folder could not be opened: the system's error number.
    int error() const { return m_error; }
    // The file's own name in the folder.
    const QByteArray& name() const { return m_name; }

    // The size of a regular file of that name (a link is none); -1 when there is none.
    qint64 file_size(const QByteArray& name) const;
    // open(2) of a file in the folder, never through a link; -1 with errno on failure.
    int open(const QByteArray& name, int flags, mode_t mode = 0644) const;
    bool remove(const QByteArray& name) const;
    bool rename(const QByteArray& from, const QByteArray& to) const;

    // The size of `file` when it is a regular file whose folder lies inside `root`; -1 otherwise.
    static qint64 file_size(const QString& root, const QString& file);
    // Removes `file` only when it lies inside `root`; a link is removed, never what it points to.
    static bool remove(const QString& root, const QString& file);

private:
    int m_folder = -1;
    int m_error = 0;
    QByteArray m_name;
};
