/*
 * Opens the folder that holds a library file by walking down from the root one name at a time,
 * refusing symbolic links below the root, and keeps its descriptor. The other methods act on a
 * bare name relative to that descriptor, so a later change to the path above does not redirect
 * them. When the walk fails, m_error keeps the reason, and open and rename return it through
 * errno.
 */
#include "LibraryFolder.h"

#include "LibraryPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// A descriptor that names the folder only; enough to act on what lies in it.
int open_below(int folder, const QByteArray& name)
{
    return ::openat(folder, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

LibraryFolder::LibraryFolder(const QString& root, const QString& file, Missing missing)
{
    if (!LibraryPath::inside(root, file)) {
        m_error = EXDEV;
        return;
    }
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    QString relative = QDir::cleanPath(QDir(root).absoluteFilePath(file)).mid(cleanRoot.size());
    // Root /lib and file /lib/a/b.mp4 leave "/a/b.mp4", hence folder "a" and name "b.mp4". With
    // root "/" no slash is left to remove.
    if (relative.startsWith('/'))
        relative.remove(0, 1);
    QStringList folders = relative.split('/');
    m_name = QFile::encodeName(folders.takeLast());
    // O_NOFOLLOW is absent here, so the root itself may be a symbolic link.
    m_folder = ::open(QFile::encodeName(cleanRoot).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const QString& folder : std::as_const(folders)) {
        if (m_folder < 0)
            break;
        const QByteArray name = QFile::encodeName(folder);
        int next = open_below(m_folder, name);
        // EEXIST means the folder appeared between the two calls, which serves as well as creating
        // it.
        if (next < 0 && errno == ENOENT && missing == Missing::Create
            && (::mkdirat(m_folder, name.constData(), 0755) == 0 || errno == EEXIST))
            next = open_below(m_folder, name);
        // close may change errno, so the reason for a failed step is put aside and restored for
        // m_error.
        const int failure = errno;
        ::close(m_folder);
        m_folder = next;
        errno = failure;
    }
    if (m_folder < 0)
        m_error = errno;
}

LibraryFolder::~LibraryFolder()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

qint64 LibraryFolder::file_size(const QByteArray& name) const
{
    struct stat status = {};
    // A symbolic link is examined itself, not its target, and so gives -1 like a folder or a
    // missing file; 0 means an empty file.
    if (!is_open() || ::fstatat(m_folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(status.st_mode))
        return -1;
    return status.st_size;
}

int LibraryFolder::open(const QByteArray& name, int flags, mode_t mode) const
{
    if (!is_open()) {
        errno = m_error;
        return -1;
    }
    return ::openat(m_folder, name.constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool LibraryFolder::remove(const QByteArray& name) const
{
    // Without AT_REMOVEDIR this removes files and links but fails on a folder.
    return is_open() && ::unlinkat(m_folder, name.constData(), 0) == 0;
}

bool LibraryFolder::rename(const QByteArray& from, const QByteArray& to) const
{
    if (!is_open()) {
        errno = m_error;
        return false;
    }
    return ::renameat(m_folder, from.constData(), m_folder, to.constData()) == 0;
}

// Most rows have no file yet: one look at the path answers them before the folder is walked.
qint64 LibraryFolder::file_size(const QString& root, const QString& file)
{
    if (!QFileInfo::exists(file))
        return -1;
    const LibraryFolder folder(root, file);
    return folder.file_size(folder.name());
}

bool LibraryFolder::remove(const QString& root, const QString& file)
{
    const LibraryFolder folder(root, file);
    return folder.remove(folder.name());
}
