/*
 * Turns names into local paths in two stages: the name's text is checked first, then the joined
 * path is cleaned and compared with its root. Both builders answer a refusal with an empty string,
 * so callers test for that before using the path. The checks work on text alone and do not resolve
 * links.
 */
#include "LibraryPath.h"

#include "HexDigit.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

namespace {

bool isAsciiLetterOrDigit(QChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A character outside Latin-1 reads as 0, which is no hex digit.
bool isHexDigit(QChar c)
{
    return zr::hexDigitValue(c.toLatin1()) >= 0;
}

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// Such a name is where a download of another file keeps its bytes.
bool isPartFileName(const QString& name)
{
    return name.endsWith(QStringLiteral(".part"), Qt::CaseInsensitive);
}

} // namespace

bool LibraryPath::valid_upload_key(const QString& key)
{
    if (key.isEmpty() || key.startsWith('/') || key.contains('\\') || hasControlCharacter(key) || isPartFileName(key))
        return false;
    // split keeps empty parts, so "a//b" and "a/" each yield an empty component and are refused.
    const QStringList components = key.split('/');
    for (const QString& component : components) {
        if (component.isEmpty() || component == "." || component == "..")
            return false;
    }
    return true;
}

bool LibraryPath::valid_md5(const QString& md5)
{
    return md5.size() == 32 && std::all_of(md5.begin(), md5.end(), isHexDigit);
}

bool LibraryPath::valid_extension(const QString& extension)
{
    return !extension.isEmpty() && extension.size() <= 10
        && std::all_of(extension.begin(), extension.end(), isAsciiLetterOrDigit);
}

bool LibraryPath::inside(const QString& root, const QString& path)
{
    if (root.isEmpty())
        return false;
    const QString absoluteRoot = QDir::isAbsolutePath(root) ? root : QDir(root).absolutePath();
    const QString cleanRoot = QDir::cleanPath(absoluteRoot);
    // A relative path is taken from the root, not from the working directory.
    const QString cleanPath = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : absoluteRoot + '/' + path);
    // The closing slash keeps siblings out: with root "/d/a", "/d/ab/x" does not start with
    // "/d/a/".
    const QString prefix = cleanRoot.endsWith('/') ? cleanRoot : cleanRoot + '/';
    // The length test matters for the root "/": there the path "/" equals the prefix and would
    // count as below itself.
    return cleanPath.startsWith(prefix) && cleanPath.size() > prefix.size();
}

QString LibraryPath::lesson(const QString& root, int account_id, const QString& upload_key)
{
    if (!valid_upload_key(upload_key))
        return {};
    // This form of arg fills all places in one pass, so a "%1" inside the key stays as it is.
    const QString path = QStringLiteral("%1/%2/%3").arg(root, QString::number(account_id), upload_key);
    return inside(root, path) ? path : QString();
}

QString LibraryPath::picture(const QString& root, const QString& src_md5, const QString& upload_key)
{
    const qsizetype dot = upload_key.lastIndexOf('.');
    const QString extension = dot < 0 ? upload_key : upload_key.mid(dot + 1);
    if (!valid_md5(src_md5) || !valid_extension(extension))
        return {};
    const QString path = root + '/' + src_md5 + (dot < 0 ? QString() : QStringLiteral(".")) + extension;
    // "part" passes as an extension, so a key such as "x.part" is caught only here, on the
    // finished path.
    if (isPartFileName(path))
        return {};
    return inside(root, path) ? path : QString();
}

QString LibraryPath::picture_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}
