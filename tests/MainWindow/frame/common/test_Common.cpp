#include "Common.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <mbedtls/aes.h>
#include <mbedtls/base64.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const unsigned char kKey[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
using CText = std::unique_ptr<char, FreeDeleter>;

std::string reference(const std::string& plain, bool padding = true)
{
    std::string padded = plain;
    if (padding)
        padded.append(16 - plain.size() % 16, char(16 - plain.size() % 16));
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    mbedtls_aes_setkey_enc(&aes, kKey, 128);
    std::string cipher(padded.size(), '\0');
    for (size_t i = 0; i < padded.size(); i += 16)
        mbedtls_aes_crypt_ecb(&aes, MBEDTLS_AES_ENCRYPT,
                              reinterpret_cast<const unsigned char*>(padded.data() + i),
                              reinterpret_cast<unsigned char*>(cipher.data() + i));
    mbedtls_aes_free(&aes);
    return cipher;
}

std::string base64(const std::string& bytes)
{
    std::string text(bytes.size() * 2 + 8, '\0');
    size_t written = 0;
    mbedtls_base64_encode(reinterpret_cast<unsigned char*>(text.data()), text.size(), &written,
                          reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    text.resize(written);
    return text;
}

std::string decodedBase64(const std::string& text)
{
    std::string bytes(text.size(), '\0');
    size_t written = 0;
    mbedtls_base64_decode(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), &written,
                          reinterpret_cast<const unsigned char*>(text.data()), text.size());
    bytes.resize(written);
    return bytes;
}

// A heap copy without a terminating NUL, so any read past the length is caught by ASan.
std::unique_ptr<char[]> exactCopy(const std::string& text)
{
    auto copy = std::make_unique<char[]>(text.size());
    std::memcpy(copy.get(), text.data(), text.size());
    return copy;
}

QString makeFolder(const QString& name)
{
    const QString folder = TestEnvironment::root() + "/" + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

} // namespace

TEST(CommonDigest, ForwardsToTheFrameworkMd5)
{
    const QString empty = makeFolder("md5") + "/empty";
    writeFile(empty, {});
    EXPECT_STREQ(CText(zr::Common::md5File(empty.toLocal8Bit().constData())).get(),
                 "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(zr::Common::md5File((empty + "-missing").toLocal8Bit().constData()), nullptr);
    EXPECT_STREQ(CText(zr::Common::md5String("abc")).get(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_STREQ(CText(zr::Common::md5Buffer("abc", 3)).get(), "900150983cd24fb0d6963f7d28e17f72");
    char hex[] = "900150983cd24fb0d6963f7d28e17f72";
    EXPECT_STREQ(zr::Common::md5Short(hex), "3cd24fb0d6963f7d");
}

TEST(CommonBase64, EncodesWithPadding)
{
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"课程", "6K++56iL"}};
    for (const auto& c : cases) {
        EXPECT_EQ(zr::Common::base64Encode(c.plain), c.encoded);
        EXPECT_EQ(zr::Common::base64Decode(c.encoded), c.plain);
    }
}

TEST(CommonBase64, DecodesPartialGroupsAndStopsAtPadding)
{
    EXPECT_EQ(zr::Common::base64Decode("YWJjZA"), "abcd");
    EXPECT_EQ(zr::Common::base64Decode("YWJjZGU"), "abcde");
    EXPECT_EQ(zr::Common::base64Decode("QQ==QUJD"), "A");
}

TEST(CommonBase64, RoundTripsRandomBytes)
{
    std::mt19937 random(7);
    for (int length = 1; length < 100; ++length) {
        std::string bytes(size_t(length), '\0');
        for (char& c : bytes)
            c = char(1 + random() % 255);
        EXPECT_EQ(zr::Common::base64Encode(bytes.c_str()), base64(bytes));
        EXPECT_EQ(zr::Common::base64Decode(base64(bytes).c_str()), bytes);
    }
}

TEST(CommonBase64, CharactersOutsideTheAlphabetFail)
{
    for (const char* malformed : {"YW*j", "YW J", "YWJj\n", "-_=="})
        EXPECT_EQ(zr::Common::base64Decode(malformed), "") << malformed;
    EXPECT_EQ(zr::Common::base64Decode(nullptr), "");
}

TEST(CommonAesBase64, MatchesAesEcbWithPkcs7Padding)
{
    for (const std::string plain : {"a", "fifteen bytes!!", "sixteen bytes!!!", "{\"token\":\"课程\"}"}) {
        const std::string encrypted = zr::Common::aesEncryptBase64(plain.c_str(), kKey);
        EXPECT_EQ(encrypted, base64(reference(plain))) << plain;
        EXPECT_EQ(zr::Common::aesDecryptBase64(encrypted.c_str(), kKey), plain);
    }
    EXPECT_EQ(decodedBase64(zr::Common::aesEncryptBase64("sixteen bytes!!!", kKey)).size(), 32u);
    EXPECT_EQ(decodedBase64(zr::Common::aesEncryptBase64("fifteen bytes!!", kKey)).size(), 16u);
    EXPECT_EQ(zr::Common::aesEncryptBase64("", kKey), "");
}

TEST(CommonAesBase64, BufferFormsAllocateTheirText)
{
    char* encrypted = nullptr;
    const std::string plain = "lesson";
    const int size = zr::Common::aesEncryptBase64(reinterpret_cast<const unsigned char*>(plain.data()),
                                                  int(plain.size()), &encrypted, kKey);
    CText owner(encrypted);
    ASSERT_NE(encrypted, nullptr);
    EXPECT_EQ(size, int(std::strlen(encrypted)) + 1);

    const auto exact = exactCopy(encrypted);
    char* decrypted = nullptr;
    EXPECT_EQ(zr::Common::aesDecryptBase64(exact.get(), size - 1, &decrypted, kKey), int(plain.size()));
    CText decryptedOwner(decrypted);
    EXPECT_STREQ(decrypted, plain.c_str());

    char* none = reinterpret_cast<char*>(1);
    EXPECT_EQ(zr::Common::aesEncryptBase64(nullptr, 0, &none, kKey), 0);
    EXPECT_EQ(none, nullptr);
}

TEST(CommonAesBase64, MalformedInputFailsWithoutReadingPastIt)
{
    const std::string badPadding = reference(std::string(15, 'x') + char(0), false);
    const std::string tooLargePad = reference(std::string(15, 'x') + char(17), false);
    const std::string mixedPad = reference(std::string(13, 'x') + "\x01\x03\x03", false);
    const std::string cases[] = {
        "not base64!",
        base64("fifteen bytes!!"),
        base64(badPadding),
        base64(tooLargePad),
        base64(mixedPad),
        "QQ",
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(zr::Common::aesDecryptBase64(text.c_str(), kKey), "") << text;
        const auto exact = exactCopy(text);
        char* output = reinterpret_cast<char*>(1);
        EXPECT_EQ(zr::Common::aesDecryptBase64(exact.get(), int(text.size()), &output, kKey), 0) << text;
        EXPECT_EQ(output, nullptr);
    }
}

TEST(CommonHex, RoundTripsAndRejectsMalformedText)
{
    const unsigned char bytes[] = {0x00, 0x7f, 0xab, 0xff};
    char hex[9];
    EXPECT_EQ(zr::Common::hexEncode(bytes, 4, hex, sizeof hex), 8);
    EXPECT_STREQ(hex, "007fabff");
    EXPECT_EQ(zr::Common::hexEncode(bytes, 4, hex, 8), 0);
    // Twice a length of 1 GiB or more is past an int: the capacity check still refuses it,
    // without a byte read or written.
    for (const int length : {1 << 30, INT_MAX}) {
        std::memset(hex, 'x', sizeof hex);
        EXPECT_EQ(zr::Common::hexEncode(bytes, length, hex, sizeof hex), 0) << length;
        EXPECT_EQ(zr::Common::hexEncode(bytes, length, hex, INT_MAX), 0) << length;
        EXPECT_EQ(std::string(hex, sizeof hex), std::string(sizeof hex, 'x'));
    }

    unsigned char decoded[5] = {};
    const auto exact = exactCopy("007FABff");
    EXPECT_EQ(zr::Common::hexDecode(exact.get(), 8, decoded, sizeof decoded), 4);
    EXPECT_EQ(std::memcmp(decoded, bytes, 4), 0);

    const struct {
        const char* hex;
        int capacity;
    } malformed[] = {{"007", 5}, {"00zz", 5}, {"0011", 2}, {"", 5}};
    for (const auto& m : malformed) {
        const auto copy = exactCopy(m.hex);
        EXPECT_EQ(zr::Common::hexDecode(copy.get(), int(std::strlen(m.hex)), decoded, m.capacity), 0) << m.hex;
    }
}

TEST(CommonAesBuffer, SequencesRoundTripThroughBufferAndHex)
{
    QString error;
    int length = 0;
    const std::string plain = "hello world";
    const unsigned char* sequence = zr::Common::aesEncryptBuffer(
        reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size()), &length, error, kKey);
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(length, 20);
    EXPECT_EQ(std::memcmp(sequence, "\0\0\0\x10", 4), 0);
    const std::string copy(reinterpret_cast<const char*>(sequence), size_t(length));
    EXPECT_EQ(copy.substr(4), reference(plain + std::string(5, '\0'), false));

    int textLength = 0;
    const unsigned char* text = zr::Common::aesDecryptBuffer(
        reinterpret_cast<const unsigned char*>(copy.data()), length, &textLength, error, kKey);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(textLength, int(plain.size()));
    EXPECT_STREQ(reinterpret_cast<const char*>(text), plain.c_str());

    char* hex = nullptr;
    EXPECT_EQ(zr::Common::aesEncryptHex(reinterpret_cast<const unsigned char*>(plain.data()),
                                        int(plain.size()), &hex, kKey, error), 40);
    CText hexOwner(hex);
    char* back = nullptr;
    EXPECT_EQ(zr::Common::aesDecryptHex(hex, 40, &back, kKey, error), int(plain.size()));
    CText backOwner(back);
    EXPECT_STREQ(back, plain.c_str());
    EXPECT_TRUE(error.isEmpty());
}

TEST(CommonAesBuffer, MalformedSequencesFail)
{
    QString error;
    int length = -1;
    EXPECT_EQ(zr::Common::aesEncryptBuffer(nullptr, 0, &length, error, kKey), nullptr);
    EXPECT_EQ(length, 0);

    const std::string cases[] = {std::string("\0\0", 2), std::string("\0\0\0\x11", 4) + std::string(17, 'x'),
                                 std::string("\0\0\0\x30", 4) + std::string(32, 'x')};
    for (const std::string& bytes : cases) {
        error.clear();
        const auto exact = exactCopy(bytes);
        EXPECT_EQ(zr::Common::aesDecryptBuffer(reinterpret_cast<const unsigned char*>(exact.get()),
                                               int(bytes.size()), &length, error, kKey), nullptr);
        EXPECT_EQ(length, 0);
        EXPECT_FALSE(error.isEmpty());
    }
    char* output = reinterpret_cast<char*>(1);
    EXPECT_EQ(zr::Common::aesDecryptHex("0000001", 7, &output, kKey, error), 0);
    EXPECT_EQ(output, nullptr);
}

TEST(CommonFiles, MakePathCreatesEveryMissingFolder)
{
    zr::Common common;
    const QString root = makeFolder("makepath");
    EXPECT_TRUE(common.makePath(root + "/a//b/c"));
    EXPECT_TRUE(QFileInfo(root + "/a/b/c").isDir());
    EXPECT_TRUE(common.makePath(root + "/a/b/c"));
    EXPECT_EQ(QDir(root + "/a").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"b"});

    writeFile(root + "/file", "x");
    EXPECT_FALSE(common.makePath(root + "/file/sub"));
}

TEST(CommonFiles, RemoveFileRemovesReadOnlyFiles)
{
    const QString file = makeFolder("removefile") + "/locked";
    writeFile(file, "x");
    QFile::setPermissions(file, QFile::ReadOwner);
    EXPECT_TRUE(zr::Common::removeFile(file));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(zr::Common::removeFile(file));
    EXPECT_TRUE(zr::Common::fileExists(TestEnvironment::root()));
}

TEST(CommonFiles, CopyAndMoveTreesKeepLinksAsLinks)
{
    const QString root = makeFolder("copytree");
    const QString outside = makeFolder("copytree-outside");
    writeFile(outside + "/kept", "outside");
    QDir().mkpath(root + "/source/sub");
    writeFile(root + "/source/a", "A");
    writeFile(root + "/source/sub/b", "B");
    QFile::link(outside, root + "/source/link");

    ASSERT_TRUE(zr::Common::copyTree(root + "/source", root + "/copy", false));
    EXPECT_TRUE(QFile::exists(root + "/source/a"));
    EXPECT_TRUE(QFile::exists(root + "/copy/sub/b"));
    EXPECT_EQ(QFileInfo(root + "/copy/link").symLinkTarget(), outside);

    ASSERT_TRUE(zr::Common::copyTree(root + "/copy", root + "/moved", true));
    EXPECT_FALSE(QFile::exists(root + "/copy/a"));
    EXPECT_TRUE(QFile::exists(root + "/moved/a"));
    EXPECT_TRUE(QFileInfo(root + "/moved/link").isSymLink());
    EXPECT_TRUE(QFile::exists(outside + "/kept"));
}

TEST(CommonFiles, ClearingAndRemovingFoldersNeverFollowLinks)
{
    const QString outside = makeFolder("walk-outside");
    writeFile(outside + "/precious", "keep me");
    for (const bool remove : {false, true}) {
        const QString folder = makeFolder(remove ? "walk-remove" : "walk-clear");
        QDir().mkpath(folder + "/sub/deeper");
        writeFile(folder + "/sub/deeper/file", "x");
        writeFile(folder + "/.hidden", "x");
        QFile::link(outside, folder + "/sub/link-to-folder");
        QFile::link(outside + "/precious", folder + "/link-to-file");

        if (remove) {
            EXPECT_TRUE(zr::Common::removeDir(folder));
            EXPECT_FALSE(QFileInfo::exists(folder));
        } else {
            EXPECT_TRUE(zr::Common::clearDir(folder));
            EXPECT_TRUE(QFileInfo(folder).isDir());
            EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        }
        EXPECT_TRUE(QFile::exists(outside + "/precious"));
    }
    EXPECT_TRUE(zr::Common::removeDir(TestEnvironment::root() + "/never-made"));
    EXPECT_FALSE(zr::Common::clearDir(TestEnvironment::root() + "/never-made"));
}

TEST(CommonFiles, AFolderGivenAsALinkLeavesWhatIsBehindIt)
{
    const QString source = makeFolder("link-walks-source");
    writeFile(source + "/new", "x");
    const struct {
        const char* name;
        std::function<bool(const QString& link)> walk;
        bool result;
    } cases[] = {
        {"clear", zr::Common::clearDir, false},
        {"remove", zr::Common::removeDir, true},
        {"copy from", [](const QString& link) { return zr::Common::copyTree(link, link + "-copy", false); }, false},
        {"move from", [](const QString& link) { return zr::Common::copyTree(link, link + "-moved", true); }, false},
        {"copy into", [&source](const QString& link) { return zr::Common::copyTree(source, link, false); }, false},
    };
    const QStringList contents = {"file", "sub", "sub/file"};
    for (const auto& c : cases) {
        for (const char* suffix : {"", "/", "/."}) {
            const QString behind = makeFolder("behind-link");
            QDir().mkpath(behind + "/sub");
            writeFile(behind + "/file", "keep me");
            writeFile(behind + "/sub/file", "keep me");
            const QString link = makeFolder("link-walks") + "/" + c.name;
            ASSERT_TRUE(QFile::link(behind, link));

            EXPECT_EQ(c.walk(link + suffix), c.result) << c.name << suffix;
            QStringList found;
            for (QDirIterator it(behind, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                 QDirIterator::Subdirectories);
                 it.hasNext();)
                found << QDir(behind).relativeFilePath(it.next());
            found.sort();
            EXPECT_EQ(found, contents) << c.name << suffix;
        }
    }
}

TEST(CommonDataDir, FirstNameFixesTheFolder)
{
    const std::string first = zr::Common::dataDir("ZrPlayer");
    EXPECT_EQ(QString::fromStdString(first), TestEnvironment::dataHome() + "/ZrPlayer");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(first)).isDir());
    EXPECT_EQ(zr::Common::dataDir("Other"), first);
}

TEST(CommonDataDir, FolderIsTheOwnersAloneWhetherNewOrLeftOpen)
{
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions open = ownerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::ExeOther | QFile::WriteOther;
    const struct {
        const char* name;
        bool existing;
    } cases[] = {{"NewDataFolder", false}, {"OpenDataFolder", true}};
    for (const auto& c : cases) {
        const QString expected = TestEnvironment::dataHome() + "/" + c.name;
        if (c.existing) {
            QDir().mkpath(expected);
            QFile::setPermissions(expected, open);
        }
        EXPECT_EQ(zr::Common::userDataFolder(c.name), expected);
        const QFileInfo folder(expected);
        EXPECT_TRUE(folder.isDir()) << c.name;
        EXPECT_EQ(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), ownerOnly) << c.name;
    }
}

TEST(CommonRegistry, StoresReadsListsAndRemovesValues)
{
    const QString app = "RegistryTestApp";
    EXPECT_TRUE(zr::Common::regSetValue(app, "alpha", 5));
    EXPECT_TRUE(zr::Common::regSetValue(app, "beta", "text"));
    EXPECT_EQ(zr::Common::regValue(app, "alpha"), "5");
    EXPECT_EQ(zr::Common::regKeys(app), QStringList({"alpha", "beta"}));
    EXPECT_TRUE(zr::Common::regRemove(app, "alpha"));
    EXPECT_EQ(zr::Common::regValue(app, "alpha"), "");
    EXPECT_EQ(zr::Common::regKeys(app), QStringList({"beta"}));
}

TEST(CommonCompare, LessIgnoresLetterCase)
{
    EXPECT_TRUE(zr::Common::lessIgnoreCase("apple", "Banana"));
    EXPECT_FALSE(zr::Common::lessIgnoreCase("Banana", "apple"));
    EXPECT_FALSE(zr::Common::lessIgnoreCase("ABC", "abc"));
}
