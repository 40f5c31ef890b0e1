#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSoundEffect;

namespace platform {

// A short alert sound, as the phone's system sounds are: made from a PCM WAVE file, which is
// read and checked when the sound is made, and started at once by each play(). Where the machine
// has no audio output the sound is made all the same and counts its plays, but stays silent; that
// is logged once per sound. Main thread only.
class SystemSound : public QObject
{
    Q_OBJECT

public:
    // System sounds are short; a longer file is refused.
    static constexpr double kMaxSeconds = 30.0;

    // A sound of the file; null, with the reason in *error, when there is no such file or it is
    // not a PCM WAVE file of at most kMaxSeconds.
    static std::unique_ptr<SystemSound> create(const QString &filePath, QString *error = nullptr);
    ~SystemSound() override;

    // Starts the sound from its beginning (a play while it sounds restarts it).
    void play();

    // How often play() was called, audible or not.
    int playCount() const { return m_playCount; }
    // Whether the sound reaches an audio output.
    bool isAudible() const { return m_effect != nullptr; }
    // The sound's length, from its file.
    double seconds() const { return m_seconds; }
    int sampleRate() const { return m_sampleRate; }
    int channelCount() const { return m_channels; }
    const QString &filePath() const { return m_filePath; }

private:
    SystemSound(const QString &filePath, double seconds, int sampleRate, int channels);

    QString m_filePath;
    double m_seconds = 0;
    int m_sampleRate = 0;
    int m_channels = 0;
    QSoundEffect *m_effect = nullptr;
    int m_playCount = 0;
};

} // namespace platform
