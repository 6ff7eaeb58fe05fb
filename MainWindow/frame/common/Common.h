#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstddef>
#include <string>

namespace zr {

// Plain utilities. C strings they return are malloc'ed and freed by the caller.
// Decoders give their failure result (empty text, 0, null) for malformed input.
class Common final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Common)

public:
    explicit Common(QObject* parent = nullptr);

    static char* md5File(const char* localPath);
    static char* md5String(const char* text);
    static char* md5Buffer(const void* bytes, size_t length);
    static char* md5Short(char* hex32);

    // The per-user data folder of the first name asked for; fixed for the process.
    static std::string dataDir(const QString& name);
    // The per-user data folder of a name, created (mode 0700) when missing.
    static QString userDataFolder(const QString& name);

    static bool fileExists(const QString& path);
    bool makePath(const QString& path) const;
    static bool removeFile(const QString& path);
    // Folder walks never follow links: a link met on the way is removed, copied or moved as a
    // link, and a folder given as a link is never walked. Paths are cleaned first, since a
    // trailing "/" or "/." would make the system look behind a link.
    static bool copyTree(const QString& source, const QString& target, bool move);
    static bool clearDir(const QString& folder);
    static bool removeDir(const QString& folder);

    static std::string base64Encode(const char* text);
    static std::string base64Decode(const char* text);

    // AES-128-ECB, PKCS#7 padding, Base64 text.
    static std::string aesEncryptBase64(const char* text, const unsigned char key[16]);
    static int aesEncryptBase64(const unsigned char* bytes, int length, char** output,
                                const unsigned char key[16]);
    static std::string aesDecryptBase64(const char* base64, const unsigned char key[16]);
    static int aesDecryptBase64(const char* base64, int length, char** output,
                                const unsigned char key[16]);

    // Zero-padded AES-128 length-prefixed block sequences. The results point into buffers
    // of each function that stay valid until its next call.
    static unsigned char* aesEncryptBuffer(const unsigned char* bytes, int length, int* outputLength,
                                           QString& error, const unsigned char key[16]);
    static unsigned char* aesDecryptBuffer(const unsigned char* sequence, int size, int* outputLength,
                                           QString& error, const unsigned char key[16]);
    static int hexEncode(const unsigned char* bytes, int length, char* output, int capacity);
    static int hexDecode(const char* hex, int length, unsigned char* output, int capacity);
    static int aesEncryptHex(const unsigned char* bytes, int length, char** output,
                             const unsigned char key[16], QString& error);
    static int aesDecryptHex(const char* hex, int length, char** output,
                             const unsigned char key[16], QString& error);

    static bool regSetValue(const QString& application, const QString& key, const QVariant& value);
    static bool regRemove(const QString& application, const QString& key);
    static QString regValue(const QString& application, const QString& key);
    static QStringList regKeys(const QString& application);

    static bool lessIgnoreCase(const QString& first, const QString& second);

    // An online address begins with http:// or https:// in any letter case.
    static bool isOnlineUrl(const QString& url);
};

} // namespace zr
