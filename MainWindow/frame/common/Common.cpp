#include "Common.h"

#include "AppExit.h"
#include "HexDigit.h"
#include "std/std_md5.h"
#include "tools/zr_aes.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

extern "C" {
#include <libavutil/aes.h>
#include <libavutil/base64.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace zr {

namespace {

constexpr int kBlock = 16;
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

using Bytes = std::vector<unsigned char>;

int base64Value(char c)
{
    const char* found = c ? std::strchr(kBase64Alphabet, c) : nullptr;
    return found ? int(found - kBase64Alphabet) : -1;
}

char* copyToMalloc(const char* data, size_t length)
{
    char* text = static_cast<char*>(std::malloc(length + 1));
    if (!text)
        AppExit::exit(1);
    std::memcpy(text, data, length);
    text[length] = '\0';
    return text;
}

// AES-128 in ECB mode through libavutil; the length is a multiple of the block size.
Bytes aesEcb(const unsigned char* data, size_t length, const unsigned char key[16], bool decrypt)
{
    AVAES* aes = av_aes_alloc();
    if (!aes)
        AppExit::exit(1);
    Bytes out(length);
    av_aes_init(aes, key, 128, decrypt);
    av_aes_crypt(aes, out.data(), data, int(length / kBlock), nullptr, decrypt);
    av_free(aes);
    return out;
}

std::string encryptPaddedToBase64(const unsigned char* bytes, size_t length, const unsigned char key[16])
{
    const size_t pad = kBlock - length % kBlock;
    Bytes plain(length + pad, static_cast<unsigned char>(pad));
    std::memcpy(plain.data(), bytes, length);
    const Bytes cipher = aesEcb(plain.data(), plain.size(), key, false);
    std::string text(AV_BASE64_SIZE(cipher.size()), '\0');
    av_base64_encode(text.data(), int(text.size()), cipher.data(), int(cipher.size()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// False for text that is not Base64 of whole blocks ending in valid PKCS#7 padding.
bool decryptPaddedFromBase64(const std::string& base64, const unsigned char key[16], std::string& plain)
{
    Bytes cipher(AV_BASE64_DECODE_SIZE(base64.size()) + 1);
    const int decoded = av_base64_decode(cipher.data(), base64.c_str(), int(cipher.size()));
    if (decoded <= 0 || decoded % kBlock != 0)
        return false;
    const Bytes out = aesEcb(cipher.data(), size_t(decoded), key, true);
    const unsigned pad = out.back();
    if (pad < 1 || pad > kBlock)
        return false;
    for (size_t i = out.size() - pad; i < out.size(); ++i) {
        if (out[i] != pad)
            return false;
    }
    plain.assign(reinterpret_cast<const char*>(out.data()), out.size() - pad);
    return true;
}

bool setAesKey(zr_aes_context& context, const unsigned char key[16], QString& error)
{
    std::memset(&context, 0, sizeof context);
    zr_aes_gen_tables();
    if (zr_aes_setkey(&context, key, 16) != 0) {
        error = QStringLiteral("AES 初始化错误");
        return false;
    }
    return true;
}

bool grow(Bytes& buffer, size_t size, QString& error, const char* errorText)
{
    try {
        buffer.assign(size, 0);
        return true;
    } catch (const std::bad_alloc&) {
        error = QString::fromUtf8(errorText);
        return false;
    }
}

QSettings registry(const QString& application)
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, application);
}

bool removeLinkOrFile(const QFileInfo& entry)
{
    if (!entry.isSymLink())
        QFile::setPermissions(entry.filePath(), QFile::ReadOwner | QFile::WriteOwner);
    return QFile::remove(entry.filePath());
}

} // namespace

Common::Common(QObject* parent)
    : QObject(parent)
{
}

char* Common::md5File(const char* localPath) { return md5_file(localPath); }
char* Common::md5String(const char* text) { return md5_string(text); }
char* Common::md5Buffer(const void* bytes, size_t length) { return md5_buffer(bytes, length); }
char* Common::md5Short(char* hex32) { return md5_short(hex32); }

std::string Common::dataDir(const QString& name)
{
    static const std::string folder = userDataFolder(name).toStdString();
    return folder;
}

QString Common::userDataFolder(const QString& name)
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/" + name;
    // A folder that already exists with wider rights is closed too.
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

bool Common::fileExists(const QString& path)
{
    return QFile::exists(path);
}

// An absolute path starts with an empty part; every named part is a folder to create.
bool Common::makePath(const QString& path) const
{
    const QStringList parts = path.split('/');
    QString current;
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue;
        current = (i == 0) ? parts[i] : current + "/" + parts[i];
        if (QFileInfo(current).isDir())
            continue;
        if (!QDir().mkdir(current)) {
            qDebug() << "create  file path .. failed .. : " << current;
            return false;
        }
    }
    return true;
}

bool Common::removeFile(const QString& path)
{
    const QFileInfo file(path);
    return (!file.exists() && !file.isSymLink()) || removeLinkOrFile(file);
}

// A source or target that is itself a link is refused, since the walk would read or write
// behind it.
bool Common::copyTree(const QString& givenSource, const QString& givenTarget, bool move)
{
    const QString source = QDir::cleanPath(givenSource);
    const QString target = QDir::cleanPath(givenTarget);
    if (QFileInfo(source).isSymLink() || QFileInfo(target).isSymLink())
        return false;
    if (!QFileInfo(target).isDir() && !QDir().mkpath(QFileInfo(target).absoluteFilePath()))
        return false;
    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString destination = target + "/" + entry.fileName();
        if (entry.isDir() && !entry.isSymLink()) {
            if (!copyTree(entry.filePath(), destination, move))
                return false;
            continue;
        }
        if (QFileInfo(destination).exists() || QFileInfo(destination).isSymLink())
            QFile::remove(destination);
        bool done = false;
        if (move)
            done = QFile::rename(entry.filePath(), destination);
        else if (entry.isSymLink())
            done = QFile::link(entry.symLinkTarget(), destination);
        else
            done = QFile::copy(entry.filePath(), destination);
        if (!done)
            return false;
    }
    return true;
}

// A link is not a folder of ours: what lies behind it stays.
bool Common::clearDir(const QString& givenFolder)
{
    const QString folder = QDir::cleanPath(givenFolder);
    const QFileInfo info(folder);
    if (!info.isDir() || info.isSymLink())
        return false;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            clearDir(entry.filePath());
            QDir().rmdir(entry.filePath());
        } else {
            removeLinkOrFile(entry);
        }
    }
    return true;
}

bool Common::removeDir(const QString& givenFolder)
{
    const QString folder = QDir::cleanPath(givenFolder);
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink())
        return removeLinkOrFile(info);
    bool allRemoved = true;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::Drives | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink()) {
            allRemoved = removeDir(entry.filePath()) && allRemoved;
        } else if (!removeLinkOrFile(entry)) {
            qDebug() << "remove file" << entry.filePath() << " faild!";
            allRemoved = false;
        }
    }
    if (!QDir().rmdir(folder)) {
        qDebug() << "remove dir" << folder << " faild!";
        return false;
    }
    return allRemoved;
}

std::string Common::base64Encode(const char* text)
{
    std::string out;
    if (!text)
        return out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t length = std::strlen(text);
    for (size_t i = 0; i < length; i += 3) {
        const size_t left = length - i;
        const unsigned group = (bytes[i] << 16) | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
        out += kBase64Alphabet[(group >> 18) & 63];
        out += kBase64Alphabet[(group >> 12) & 63];
        out += left > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kBase64Alphabet[group & 63] : '=';
    }
    return out;
}

std::string Common::base64Decode(const char* text)
{
    std::string out;
    if (!text)
        return out;
    unsigned bits = 0;
    int bitCount = 0;
    for (const char* c = text; *c && *c != '='; ++c) {
        const int value = base64Value(*c);
        if (value < 0)
            return {};
        bits = ((bits << 6) | unsigned(value)) & 0xFFFFFF;
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out += char((bits >> bitCount) & 0xFF);
        }
    }
    return out;
}

std::string Common::aesEncryptBase64(const char* text, const unsigned char key[16])
{
    if (!text || !*text)
        return {};
    return encryptPaddedToBase64(reinterpret_cast<const unsigned char*>(text), std::strlen(text), key);
}

int Common::aesEncryptBase64(const unsigned char* bytes, int length, char** output, const unsigned char key[16])
{
    *output = nullptr;
    if (length <= 0)
        return 0;
    const std::string text = encryptPaddedToBase64(bytes, size_t(length), key);
    *output = copyToMalloc(text.data(), text.size());
    return int(text.size()) + 1;
}

std::string Common::aesDecryptBase64(const char* base64, const unsigned char key[16])
{
    std::string plain;
    if (!base64 || !decryptPaddedFromBase64(base64, key, plain))
        return {};
    return std::string(plain.c_str());
}

int Common::aesDecryptBase64(const char* base64, int length, char** output, const unsigned char key[16])
{
    *output = nullptr;
    std::string plain;
    if (length < 1 || !decryptPaddedFromBase64(std::string(base64, size_t(length)), key, plain))
        return 0;
    const size_t textLength = std::strlen(plain.c_str());
    *output = copyToMalloc(plain.data(), textLength);
    return int(textLength);
}

unsigned char* Common::aesEncryptBuffer(const unsigned char* bytes, int length, int* outputLength,
                                        QString& error, const unsigned char key[16])
{
    static zr_aes_context context;
    static Bytes plain;
    static Bytes sequence;
    *outputLength = 0;
    if (length <= 0 || !setAesKey(context, key, error))
        return nullptr;
    const int padded = (length + kBlock - 1) / kBlock * kBlock;
    if (!grow(plain, size_t(padded), error, "AES src内存块错误")
        || !grow(sequence, size_t(padded) + 4, error, "AES dst内存块错误"))
        return nullptr;
    std::memcpy(plain.data(), bytes, size_t(length));
    zr_aes_encrypt_ecb(&context, plain.data(), sequence.data(), padded);
    *outputLength = padded + 4;
    return sequence.data();
}

unsigned char* Common::aesDecryptBuffer(const unsigned char* sequence, int size, int* outputLength,
                                        QString& error, const unsigned char key[16])
{
    static zr_aes_context context;
    static Bytes plain;
    *outputLength = 0;
    if (!setAesKey(context, key, error))
        return nullptr;
    if (!grow(plain, size_t(std::max(size, 4)) - 4 + 1, error, "AES dst内存块错误"))
        return nullptr;
    if (zr_aes_decrypt_ecb(&context, sequence, size, plain.data()) != 0) {
        error = QStringLiteral("AES src内存块错误");
        return nullptr;
    }
    *outputLength = int(std::strlen(reinterpret_cast<const char*>(plain.data())));
    return plain.data();
}

int Common::hexEncode(const unsigned char* bytes, int length, char* output, int capacity)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    // In sizes: twice a length over 1 GiB does not fit an int.
    if (length <= 0 || capacity <= 0 || size_t(capacity) < 2 * size_t(length) + 1)
        return 0;
    for (int i = 0; i < length; ++i) {
        output[2 * i] = kDigits[bytes[i] >> 4];
        output[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    output[2 * length] = '\0';
    return 2 * length;
}

int Common::hexDecode(const char* hex, int length, unsigned char* output, int capacity)
{
    if (length <= 0 || length % 2 != 0 || capacity <= length / 2)
        return 0;
    for (int i = 0; i < length; i += 2) {
        const int high = zr::hexDigitValue(hex[i]);
        const int low = zr::hexDigitValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return 0;
        output[i / 2] = static_cast<unsigned char>(high << 4 | low);
    }
    return length / 2;
}

int Common::aesEncryptHex(const unsigned char* bytes, int length, char** output,
                          const unsigned char key[16], QString& error)
{
    *output = nullptr;
    int sequenceLength = 0;
    const unsigned char* sequence = aesEncryptBuffer(bytes, length, &sequenceLength, error, key);
    if (!sequence)
        return 0;
    const int capacity = 2 * sequenceLength + 1;
    *output = static_cast<char*>(std::malloc(size_t(capacity)));
    if (!*output)
        AppExit::exit(1);
    return hexEncode(sequence, sequenceLength, *output, capacity);
}

int Common::aesDecryptHex(const char* hex, int length, char** output,
                          const unsigned char key[16], QString& error)
{
    *output = nullptr;
    if (length <= 0)
        return 0;
    Bytes sequence(size_t(length) / 2 + 1);
    const int sequenceLength = hexDecode(hex, length, sequence.data(), int(sequence.size()));
    if (sequenceLength == 0)
        return 0;
    int textLength = 0;
    const unsigned char* text = aesDecryptBuffer(sequence.data(), sequenceLength, &textLength, error, key);
    if (!text)
        return 0;
    *output = copyToMalloc(reinterpret_cast<const char*>(text), size_t(textLength));
    return textLength;
}

bool Common::regSetValue(const QString& application, const QString& key, const QVariant& value)
{
    registry(application).setValue(key, value);
    return true;
}

bool Common::regRemove(const QString& application, const QString& key)
{
    registry(application).remove(key);
    return true;
}

QString Common::regValue(const QString& application, const QString& key)
{
    return registry(application).value(key).toString();
}

QStringList Common::regKeys(const QString& application)
{
    return registry(application).allKeys();
}

bool Common::lessIgnoreCase(const QString& first, const QString& second)
{
    return first.toLower() < second.toLower();
}

bool Common::isOnlineUrl(const QString& url)
{
    return url.startsWith("http://", Qt::CaseInsensitive) || url.startsWith("https://", Qt::CaseInsensitive);
}

} // namespace zr
