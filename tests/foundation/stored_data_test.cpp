/*
 * Checks how stored data files are recognised by their leading bytes and turned back into plain
 * content, and where the passphrase for that comes from. The inputs are built in memory from the
 * head functions, the XOR and DES routines and MakeStoredZip, so an expected result is simply the
 * text that went in. Passphrases and the installation configuration are process-wide state, which
 * is why the fixture resets both around each test. An empty passphrase argument makes the decoder
 * fall back to that state, and the later tests change it step by step, so their statement order
 * matters.
 */
#include "foundation/files/install_config.h"
#include "foundation/xml/stored_data.h"
#include "stored_zip_util.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace woc {
namespace {

using test::MakeStoredZip;

// Known answer made with the openssl command line:
//   K  = first 8 bytes of SHA-1("Plorvathe")                       = fb5d14dac5cec8d9
//   IV = openssl enc -des-ecb -K $K -nopad (8 zero bytes)          = a2efd6f462f83a2b
//   openssl enc -des-cfb8 -K $K -iv $IV -provider legacy -provider default
const QByteArray kKatPassphrase = "Plorvathe";
const QByteArray kKatPlain = R"(<?xml version="1.0"?><ini a="1"/>)";
// The cipher text is 33 bytes, exactly as long as the plain text: CFB with 8-bit feedback works
// byte by byte and needs no padding.
const QByteArray kKatCipher = QByteArray::fromHex("8892bff0a0fddd7b4760ed7693875c349df62d0a34e3aa1c70ec4eaa71292ca185");

class StoredDataTest : public ::testing::Test {
protected:
    // The passphrases are cleared last, so one set by an earlier test is gone and the next lookup
    // goes to the DataFileKey value stored here.
    void SetUp() override
    {
        ResetInstallConfig();
        SetInstallConfigValueForTests(QStringLiteral("DataFileKey"), QStringLiteral("Plorvathe"));
        ClearPassphrases();
    }
    void TearDown() override
    {
        ClearPassphrases();
        ResetInstallConfig();
    }
};

TEST_F(StoredDataTest, DesCfb8MatchesTheOpensslVectorBothWays)
{
    EXPECT_EQ(DESEncryptString(kKatPassphrase, kKatPlain).toHex(), kKatCipher.toHex());
    EXPECT_EQ(DESDecryptString(kKatPassphrase, kKatCipher), kKatPlain);
    // Every call starts afresh, and an empty text stays empty.
    EXPECT_EQ(DESEncryptString(kKatPassphrase, kKatPlain), DESEncryptString(kKatPassphrase, kKatPlain));
    EXPECT_TRUE(DESEncryptString(kKatPassphrase, {}).isEmpty());
    // The DES form decodes under the default passphrase.
    EXPECT_EQ(DecodeStoredBytes(DESHead() + kKatCipher, {}), kKatPlain);
}

// XOR with the same repeating key undoes itself, so one function serves both directions. With a
// three-byte key, byte 3 meets key byte 0 again, hence the 'k' below. An empty key is accepted
// only with an empty text: there is nothing to repeat over real data, and the call throws.
TEST_F(StoredDataTest, XorScramblerIsItsOwnInverse)
{
    const QByteArray text = "Scrambled settings \xC3\xA9 text";
    const QByteArray scrambled = XorCryptString("key", text);
    EXPECT_NE(scrambled, text);
    EXPECT_EQ(static_cast<char>(scrambled[3] ^ 'k'), text[3]); // the key repeats
    EXPECT_EQ(XorCryptString("key", scrambled), text);
    EXPECT_TRUE(XorCryptString("key", {}).isEmpty());
    EXPECT_TRUE(XorCryptString({}, {}).isEmpty());
    EXPECT_THROW(XorCryptString({}, "x"), std::invalid_argument);
}

// The stored forms are made with an explicit key but decoded with an empty one, so the cases also
// prove that the default passphrase is used.
TEST_F(StoredDataTest, HeadsDecideTheForm)
{
    const QByteArray plain = "<ini><value id=\"a\">1</value></ini>";
    const QByteArray zip = MakeStoredZip({{"AppIni.xml", plain}});
    // The zip cases rely on this start: the short head stands in for the first 4 bytes and the
    // long head for the first 8, so mid(4) and mid(8) cut exactly what the decoder has to put
    // back. An archive with its own start intact is not unpacked and comes back as the zip itself.
    ASSERT_TRUE(zip.startsWith(QByteArray("PK\x03\x04\x14\x00\x00\x00", 8)));

    struct Case {
        const char* name;
        QByteArray stored;
        QByteArray expected;
    };
    const QByteArray key = "Plorvathe";
    const Case cases[] = {
        {"plain", plain, plain},
        {"short scramble", ShortScrambleHead() + XorCryptString(key, plain), plain},
        {"long scramble", LongScrambleHead() + XorCryptString(key, plain), plain},
        // "QVXr" followed by other bytes: the payload starts at offset 4.
        {"QVXr and other bytes", ShortScrambleHead() + XorCryptString(key, "\x3E\xA9\x68\xF6" + plain),
         "\x3E\xA9\x68\xF6" + plain},
        {"short zip", ShortZipHead() + zip.mid(4), plain},
        {"long zip", LongZipHead() + zip.mid(8), plain},
        {"DES", DESHead() + DESEncryptString(key, plain), plain},
        {"plain zip", zip, zip},
        {"three bytes", "abc", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeStoredBytes(c.stored, {}), c.expected);
    }
}

// Plain input returns the caller's own stream and leaves decoded null, so nothing new has to be
// owned.
TEST_F(StoredDataTest, StreamsComeBackThemselvesWhenPlain)
{
    for (const QByteArray& data : {QByteArray("abc"), MakeStoredZip({{"a", "b"}}), QByteArray("<a>x</a>")}) {
        QBuffer stream;
        stream.setData(data);
        stream.open(QIODevice::ReadOnly);
        // The position is moved off the start on purpose: the call must look at the head from byte
        // 0 and hand the stream back rewound.
        stream.seek(2);
        std::unique_ptr<QBuffer> decoded;
        EXPECT_EQ(DecodeStoredData(&stream, {}, decoded), &stream);
        EXPECT_EQ(decoded, nullptr);
        EXPECT_EQ(stream.pos(), 0);
    }

    QBuffer scrambled;
    scrambled.setData(ShortScrambleHead() + XorCryptString("pw", "<a/>"));
    scrambled.open(QIODevice::ReadOnly);
    std::unique_ptr<QBuffer> decoded;
    QIODevice* result = DecodeStoredData(&scrambled, "pw", decoded);
    ASSERT_NE(decoded, nullptr);
    // For enciphered input the result points into the buffer that decoded owns, so it may be used
    // only as long as decoded lives.
    EXPECT_EQ(result, decoded.get());
    EXPECT_EQ(result->pos(), 0);
    EXPECT_EQ(result->readAll(), "<a/>");
}

// Lengths 4, 5 and 7 fail, with or without a known head, while the test above accepts 3 bytes and
// also 8, the length of its shortest tagged text.
TEST_F(StoredDataTest, ShortStreamsFailWithAReadError)
{
    for (const QByteArray& data : {QByteArray("QVXr"), QByteArray("12345"), QByteArray("QVXr\x8C\xA2\xF7", 7)}) {
        QBuffer stream;
        stream.setData(data);
        stream.open(QIODevice::ReadOnly);
        std::unique_ptr<QBuffer> decoded;
        EXPECT_THROW(DecodeStoredData(&stream, {}, decoded), EReadError);
    }
}

// The archive with two entries is well formed, so the error comes from the entry count. Its exact
// text is compared, which EXPECT_THROW could not do.
TEST_F(StoredDataTest, ZipFormNeedsExactlyOneEntry)
{
    const QByteArray two = MakeStoredZip({{"a", "1"}, {"b", "2"}});
    try {
        DecodeStoredBytes(ShortZipHead() + two.mid(4), {});
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid file format");
    }
    // A damaged archive fails with the archive's error.
    EXPECT_THROW(DecodeStoredBytes(LongZipHead() + QByteArray(40, 'x'), {}), std::runtime_error);
}

// Keyed tells keys that were set explicitly from the one found in the installation. Once set, the
// explicit key takes precedence until ClearPassphrases, after which the installation's key is
// found again and the old passphrase is empty.
TEST_F(StoredDataTest, PassphrasesComeFromTheInstallationAndTheSettings)
{
    EXPECT_EQ(GetDefaultPassphrase(), "Plorvathe");
    EXPECT_FALSE(DataFileCipherKeys().Keyed);

    SetDataFileCipherKeys("LabKey", "OldLabKey");
    TDataFileCipherKeys keys = DataFileCipherKeys();
    EXPECT_EQ(keys.Current, "LabKey");
    EXPECT_EQ(keys.Previous, "OldLabKey");
    EXPECT_TRUE(keys.Keyed);
    EXPECT_EQ(GetDefaultPassphrase(), "LabKey");
    EXPECT_EQ(GetOldPassphrase(), "OldLabKey");
    EXPECT_EQ(DecodeStoredBytes(ShortScrambleHead() + XorCryptString("LabKey", "<a/>"), {}), "<a/>");

    // An empty GlobalXOrKey keeps the key there is instead of breaking every scrambled file.
    SetDataFileCipherKeys({}, {});
    EXPECT_EQ(GetDefaultPassphrase(), "LabKey");
    SetDefaultPassphrase({});
    EXPECT_EQ(GetDefaultPassphrase(), "LabKey");

    ClearPassphrases();
    EXPECT_EQ(GetDefaultPassphrase(), "Plorvathe");
    EXPECT_TRUE(GetOldPassphrase().isEmpty());
}

TEST_F(StoredDataTest, WithoutAnyPassphraseScrambledDataFailsClearly)
{
    ResetInstallConfig();
    // An unrelated entry leaves a configuration that has content but no DataFileKey. Plain data
    // must still decode then, as it needs no key.
    SetInstallConfigValueForTests(QStringLiteral("Unrelated"), QStringLiteral("1"));
    ClearPassphrases();
    EXPECT_TRUE(GetDefaultPassphrase().isEmpty());
    EXPECT_EQ(DecodeStoredBytes("<a>x</a>", {}), "<a>x</a>");
    EXPECT_THROW(DecodeStoredBytes(ShortScrambleHead() + "abcdef", {}), std::runtime_error);
}

// An empty lookup result must not be remembered. There is deliberately no ClearPassphrases between
// adding the key and reading it again, since that call would hide a cached empty value.
TEST_F(StoredDataTest, AKeyMissingAtFirstUseIsFoundOnceItExists)
{
    ResetInstallConfig();
    SetInstallConfigValueForTests(QStringLiteral("Unrelated"), QStringLiteral("1"));
    ClearPassphrases();
    EXPECT_TRUE(GetDefaultPassphrase().isEmpty());
    EXPECT_TRUE(DataFileCipherKeys().Current.isEmpty());

    // The installation gains the key later (or the first read came too early): it is used.
    SetInstallConfigValueForTests(QStringLiteral("DataFileKey"), QStringLiteral("Plorvathe"));
    EXPECT_EQ(GetDefaultPassphrase(), "Plorvathe");
    EXPECT_EQ(DecodeStoredBytes(ShortScrambleHead() + XorCryptString("Plorvathe", "<a/>"), {}), "<a/>");
}

TEST_F(StoredDataTest, InstallConfigFileIsReadByName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("Install.cfg"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One file covers the parsing rules: comment lines with # or ;, an empty line, blanks around
    // name and value, and a line without an equals sign. Names match in any case, the blank inside
    // the value survives, and the first of two entries with the same name wins.
    file.write("# comment\n; another\n\n  datafilekey =  Secret Words  \nDataFileKey=second\nnoequals\n");
    file.close();

    SetInstallConfigFileForTests(name);
    EXPECT_EQ(GetInstallConfigValue(QStringLiteral("DATAFILEKEY")), QStringLiteral("Secret Words"));
    EXPECT_EQ(GetInstallConfigValue(QStringLiteral("Missing"), QStringLiteral("def")), QStringLiteral("def"));
    ClearPassphrases();
    EXPECT_EQ(GetDefaultPassphrase(), "Secret Words");
    // The temporary file disappears with dir, so the configuration must stop pointing at it.
    SetInstallConfigFileForTests({});
}

// Such pictures carry the DES head at their end instead of their start, and at most their first
// 10000 bytes are enciphered. Size 9000 is therefore enciphered whole, while 50000 has 40000 plain
// bytes between the cipher text and the marker. The marker must not appear in the content read
// back.
TEST_F(StoredDataTest, TrailingMarkerPicturesDecipherTheirStartOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray key = "Plorvathe";
    for (int size : {9000, 50000}) {
        SCOPED_TRACE(size);
        QByteArray picture(size, Qt::Uninitialized);
        // i * 7 alone would repeat every 256 bytes. Adding i / 251 shifts later stretches, for
        // example byte 0 is 0 but byte 256 is 1793 & 0xFF = 1, so a block copied from the wrong
        // offset is noticed.
        for (int i = 0; i < size; ++i)
            picture[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
        const qsizetype enciphered = std::min(size, 10000);
        QByteArray stored = DESEncryptString(key, picture.left(enciphered)) + picture.mid(enciphered) + DESHead();

        const QString name = dir.filePath(QStringLiteral("pic%1.jpg").arg(size));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
        file.close();

        std::unique_ptr<QBuffer> stream = OpenDecryptedFile(name, {});
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->pos(), 0);
        const QByteArray content = stream->readAll();
        EXPECT_EQ(content.size(), size);
        // Compared as a bool, because EXPECT_EQ would print both large buffers on failure.
        EXPECT_TRUE(content == picture);
        std::unique_ptr<QIODevice> device = OpenDecryptedFileAsStream(name, key);
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(device->readAll() == picture);
    }

    // Plain pictures come as they are; a missing one gives none; under 8 bytes is a read error.
    const QString plainName = dir.filePath(QStringLiteral("plain.png"));
    QFile plain(plainName);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("plain picture bytes");
    plain.close();
    EXPECT_EQ(OpenDecryptedFile(plainName, {})->readAll(), "plain picture bytes");
    EXPECT_EQ(OpenDecryptedFile(dir.filePath(QStringLiteral("none.png")), {}), nullptr);
    QFile tiny(dir.filePath(QStringLiteral("tiny.png")));
    ASSERT_TRUE(tiny.open(QIODevice::WriteOnly));
    tiny.write("1234");
    tiny.close();
    EXPECT_THROW(OpenDecryptedFile(tiny.fileName(), {}), EReadError);
}

} // namespace
} // namespace woc
