#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace platform {

// Plays one sound file, looping as asked. Where the machine has no audio output the player is
// made all the same and keeps its state (playing or not), but stays silent; that is logged once
// per player. Main thread only.
class AudioPlayer : public QObject
{
    Q_OBJECT

public:
    // A player of the file; null (with the reason in *error) when the file does not exist.
    static std::unique_ptr<AudioPlayer> create(const QString &filePath, QString *error = nullptr);
    ~AudioPlayer() override;

    // -1 loops without end; 0 plays once.
    void setNumberOfLoops(int loops);
    int numberOfLoops() const { return m_loops; }

    bool prepareToPlay();
    void play();
    void pause();
    void stop();

    // Whether the player was told to play (and not paused or stopped since), audible or not.
    bool isPlaying() const { return m_playing; }
    // Whether the sound reaches an audio output.
    bool isAudible() const { return m_player != nullptr; }
    const QString &filePath() const { return m_filePath; }

private:
    explicit AudioPlayer(const QString &filePath);

    QString m_filePath;
    int m_loops = 0;
    bool m_playing = false;
    QAudioOutput *m_output = nullptr;
    QMediaPlayer *m_player = nullptr;
};

} // namespace platform
