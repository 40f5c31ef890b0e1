/*
 * Checks the loader for short PCM WAVE alert sounds. create reads a file into a sound that reports
 * its length, rate and channel count. On failure it returns null and fills the error text. A
 * builder writes little-endian RIFF files by hand, so lengths and damaged headers can be chosen
 * exactly. The shipped chime is found through the bundle lookup and played.
 */
#include "platform/services/SystemSound.h"

#include "platform/foundation/Bundle.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

using platform::SystemSound;

namespace {

// A RIFF/WAVE file: a "fmt " chunk of the given format tag and a "data" chunk of `frames` frames,
// whose declared size can be spoilt.
QByteArray wave(quint16 tag, quint16 channels, quint32 rate, quint16 bits, quint32 frames, qint64 declaredExtra = 0)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // For 2 channels of 16 bits and 12000 frames: 12000 × 2 × 2 = 48000 data bytes.
    const quint32 dataBytes = frames * channels * (bits / 8);
    out.writeRawData("WAVE", 4);
    out.writeRawData("fmt ", 4);
    // A 16-byte format body: tag, channels, rate, bytes per second, bytes per frame and bits per
    // sample.
    out << quint32(16) << tag << channels << rate << quint32(rate * channels * bits / 8)
        << quint16(channels * bits / 8) << bits;
    out.writeRawData("LIST", 4);
    out << quint32(3);
    // The LIST chunk declares 3 bytes but 4 are written, so a reader must skip the pad byte to
    // reach the data chunk.
    out.writeRawData("abc\0", 4); // an odd-sized chunk before the data, padded to even
    out.writeRawData("data", 4);
    // With an extra of 1000, the chunk claims 1000 bytes more than the file holds.
    out << quint32(qint64(dataBytes) + declaredExtra);
    body.append(QByteArray(dataBytes, '\0'));
    QByteArray file("RIFF");
    QDataStream size(&file, QIODevice::Append);
    size.setByteOrder(QDataStream::LittleEndian);
    // The RIFF size counts everything after itself, starting with the WAVE tag.
    size << quint32(body.size());
    return file + body;
}

QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // An empty path means the file could not be fully written; callers assert on it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

TEST(SystemSound, TheShippedChimeIsAShortPcmSound)
{
    const QString path = platform::Bundle::pathForResource(QStringLiteral("cabinbong"), QStringLiteral("wav"));
    ASSERT_FALSE(path.isEmpty()) << "the alert chime does not ship";
    QString error;
    auto sound = SystemSound::create(path, &error);
    ASSERT_NE(sound, nullptr) << error.toStdString();
    EXPECT_GT(sound->seconds(), 0.5);
    EXPECT_LT(sound->seconds(), 1.6);
    EXPECT_GE(sound->sampleRate(), 16000);

    // Played whether or not this machine has an audio output to hear it on.
    sound->play();
    sound->play();
    // Two calls straight after each other are both counted.
    EXPECT_EQ(sound->playCount(), 2);
}

TEST(SystemSound, ReadsTheLengthOfAPcmWaveFile)
{
    QTemporaryDir dir;
    auto stereo = SystemSound::create(write(dir, QStringLiteral("stereo.wav"), wave(1, 2, 8000, 16, 12000)));
    ASSERT_NE(stereo, nullptr);
    // 48000 data bytes at 8000 × 2 × 2 = 32000 bytes per second give 1.5 seconds.
    EXPECT_DOUBLE_EQ(stereo->seconds(), 1.5);
    EXPECT_EQ(stereo->channelCount(), 2);
    EXPECT_EQ(stereo->sampleRate(), 8000);

    auto bytes = SystemSound::create(write(dir, QStringLiteral("bytes.wav"), wave(1, 1, 11025, 8, 11025)));
    ASSERT_NE(bytes, nullptr);
    // 8-bit mono at 11025 frames per second: 11025 bytes give exactly one second.
    EXPECT_DOUBLE_EQ(bytes->seconds(), 1.0);
}

TEST(SystemSound, RefusesWhatIsNoShortPcmWaveFile)
{
    QTemporaryDir dir;
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"garbage", QByteArray(4096, 'x'), "not a PCM WAVE file"},
        {"empty", QByteArray(), "not a PCM WAVE file"},
        {"float", wave(3, 1, 8000, 32, 8000), "not a PCM WAVE file"},
        {"no channels", wave(1, 0, 8000, 16, 100), "not a PCM WAVE file"},
        {"data past the end", wave(1, 1, 8000, 16, 100, 1000), "not a PCM WAVE file"},
        {"header only", wave(1, 1, 8000, 16, 100).left(40), "not a PCM WAVE file"},
        {"too long", wave(1, 1, 1000, 8, 31000), "too long"},
    };
    // Cutting at 40 bytes keeps 12 bytes of RIFF header, the 24-byte format chunk and the LIST
    // tag, so the file ends before any data chunk. 31000 one-byte frames at 1000 per second last
    // 31 seconds, which is refused for its length and not its format.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(dir, QString::fromLatin1(c.name) + QStringLiteral(".wav"), c.bytes);
        ASSERT_FALSE(path.isEmpty());
        QString error;
        EXPECT_EQ(SystemSound::create(path, &error), nullptr);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }

    QString error;
    EXPECT_EQ(SystemSound::create(QStringLiteral("/no/such/folder/cabinbong.wav"), &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("no sound file"))) << error.toStdString();
    // An empty path is refused as well; its error text is not checked.
    EXPECT_EQ(SystemSound::create(QString(), &error), nullptr);
}

} // namespace
