/*
 * Turns a WAVE file into an alert sound after checking its header. create() opens the file, has
 * readPcmWave() walk the RIFF chunks up to the first data chunk, and derives the length in seconds
 * from that chunk's size, refusing anything over kMaxSeconds. Only then does the private
 * constructor run, attaching a QSoundEffect to the default output when there is one. play() always
 * counts and sounds only when an effect exists.
 */
#include "platform/services/SystemSound.h"

#include "platform/foundation/Log.h"

#include <QAudioDevice>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <optional>

namespace platform {

namespace {

struct WaveFormat
{
    quint16 channels = 0;
    quint32 sampleRate = 0;
    quint16 bitsPerSample = 0;
    // The data chunk's declared size, checked against the bytes left in the file.
    quint32 dataBytes = 0;
};

// The format of a PCM RIFF/WAVE file from its chunks, read the way Qt's sound effect reads it;
// nothing when the file is no such file. Only the header is read.
std::optional<WaveFormat> readPcmWave(QIODevice &file)
{
    QDataStream in(&file);
    in.setByteOrder(QDataStream::LittleEndian);
    // Twelve bytes: "RIFF", a four-byte size that is not checked, then "WAVE".
    char riff[12];
    if (in.readRawData(riff, 12) != 12 || QByteArray(riff, 4) != "RIFF" || QByteArray(riff + 8, 4) != "WAVE")
        return std::nullopt;
    std::optional<WaveFormat> format;
    while (!in.atEnd()) {
        char id[4];
        quint32 size = 0;
        if (in.readRawData(id, 4) != 4)
            return std::nullopt;
        in >> size;
        if (in.status() != QDataStream::Ok)
            return std::nullopt;
        const QByteArray chunk(id, 4);
        if (chunk == "fmt ") {
            quint16 tag = 0, blockAlign = 0;
            quint32 byteRate = 0;
            WaveFormat read;
            // A fmt chunk shorter than 16 bytes cannot hold the six fields read next.
            if (size < 16)
                return std::nullopt;
            in >> tag >> read.channels >> read.sampleRate >> byteRate >> blockAlign >> read.bitsPerSample;
            // Tag 1 is integer PCM; only 8, 16 and 32 bits pass, so bitsPerSample / 8 in create()
            // is never zero.
            if (in.status() != QDataStream::Ok || tag != 1 || read.channels == 0 || read.sampleRate == 0
                || (read.bitsPerSample != 8 && read.bitsPerSample != 16 && read.bitsPerSample != 32))
                return std::nullopt;
            // Skips the rest of the fmt chunk and the pad byte that follows an odd-sized chunk.
            if (in.skipRawData(int(size - 16 + (size & 1))) < 0)
                return std::nullopt;
            format = read;
        } else if (chunk == "data") {
            // A data chunk before any fmt chunk is refused, as is one larger than what remains (a
            // truncated file).
            if (!format || size == 0 || qint64(size) > file.size() - file.pos())
                return std::nullopt;
            format->dataBytes = size;
            return format;
        } else if (size > quint32(file.size()) || in.skipRawData(int(size + (size & 1))) < 0) {
            return std::nullopt;
        }
    }
    // The file ended without a data chunk.
    return std::nullopt;
}

} // namespace

std::unique_ptr<SystemSound> SystemSound::create(const QString &filePath, QString *error)
{
    auto fail = [&](const QString &reason) -> std::unique_ptr<SystemSound> {
        if (error)
            *error = reason;
        return nullptr;
    };
    QFile file(filePath);
    if (filePath.isEmpty() || !QFileInfo(filePath).isFile() || !file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("no sound file at \"%1\"").arg(filePath));
    const std::optional<WaveFormat> format = readPcmWave(file);
    if (!format)
        return fail(QStringLiteral("\"%1\" is not a PCM WAVE file").arg(filePath));
    // For example, 88200 data bytes at 44100 Hz, one channel, 16 bits: 88200 / (44100 × 1 × 2) =
    // 1.0 s.
    const double seconds =
        double(format->dataBytes) / (double(format->sampleRate) * format->channels * (format->bitsPerSample / 8));
    if (seconds > kMaxSeconds)
        return fail(QStringLiteral("\"%1\" is too long for an alert sound").arg(filePath));
    return std::unique_ptr<SystemSound>(
        new SystemSound(filePath, seconds, int(format->sampleRate), int(format->channels)));
}

SystemSound::SystemSound(const QString &filePath, double seconds, int sampleRate, int channels)
    : m_filePath(filePath), m_seconds(seconds), m_sampleRate(sampleRate), m_channels(channels)
{
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) {
        log(QStringLiteral("No audio output: %@ plays silently"), QFileInfo(filePath).fileName());
        return;
    }
    // The effect decodes the file once, in the background; a play asked for meanwhile starts when
    // it is ready.
    m_effect = new QSoundEffect(output, this);
    m_effect->setSource(QUrl::fromLocalFile(filePath));
}

SystemSound::~SystemSound()
{
    if (m_effect)
        m_effect->stop();
}

void SystemSound::play()
{
    // Counted before the check, so a silent sound counts its plays too.
    ++m_playCount;
    if (m_effect)
        m_effect->play();
}

} // namespace platform
