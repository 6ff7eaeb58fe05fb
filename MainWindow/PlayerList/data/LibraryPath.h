#pragma once

#include <QString>

// Local paths built from names that the platform gives. Such a name never steers a path out
// of its folder: every builder checks the name and that the cleaned result lies inside its
// root, and gives an empty path when either fails.
class LibraryPath final
{
public:
    LibraryPath() = delete;

    // A relative path of non-empty components, no "." or "..", no "\" or control character,
    // and no part file's name (ending in ".part", any case).
    static bool valid_upload_key(const QString& key);
    static bool valid_md5(const QString& md5);
    // 1 to 10 ASCII letters or digits.
    static bool valid_extension(const QString& extension);
    // True when the cleaned `path` lies below the cleaned, non-empty `root`.
    static bool inside(const QString& root, const QString& path);

    // A lesson's file: "root/account/upload_key".
    static QString lesson(const QString& root, int account_id, const QString& upload_key);
    // A picture's cached copy: its MD5 followed by the key's extension (from the last "." on,
    // or the whole key when it has none), in `root`.
    static QString picture(const QString& root, const QString& src_md5, const QString& upload_key);
    // The user's own cache folder, where pictures are kept.
    static QString picture_folder();
};
