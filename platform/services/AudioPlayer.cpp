/*
 * Plays one sound file through a QMediaPlayer while keeping its own playing flag and loop count,
 * so these answers hold on a machine without audio output. create() refuses a missing file. The
 * constructor makes the media objects only when a default output exists, and every later call
 * updates the state first and touches the player only if there is one.
 */
#include "platform/services/AudioPlayer.h"

#include "platform/foundation/Log.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace platform {

std::unique_ptr<AudioPlayer> AudioPlayer::create(const QString &filePath, QString *error)
{
    if (filePath.isEmpty() || !QFileInfo(filePath).isFile()) {
        if (error)
            *error = QStringLiteral("no sound file at \"%1\"").arg(filePath);
        return nullptr;
    }
    return std::unique_ptr<AudioPlayer>(new AudioPlayer(filePath));
}

AudioPlayer::AudioPlayer(const QString &filePath) : m_filePath(filePath)
{
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        log(QStringLiteral("No audio output: %@ plays silently"), QFileInfo(filePath).fileName());
        return;
    }
    m_output = new QAudioOutput(this);
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(m_output);
}

AudioPlayer::~AudioPlayer()
{
    if (m_player)
        m_player->stop();
}

void AudioPlayer::setNumberOfLoops(int loops)
{
    m_loops = loops;
    // Here the count is of repeats, while QMediaPlayer counts plays: 0 gives 1 play, 2 gives 3,
    // and any negative value loops without end.
    if (m_player)
        m_player->setLoops(loops < 0 ? QMediaPlayer::Infinite : loops + 1);
}

bool AudioPlayer::prepareToPlay()
{
    // The source is set once, on the first prepare or play; a loaded source is left alone, and the
    // answer is true even when silent.
    if (m_player && m_player->source().isEmpty())
        m_player->setSource(QUrl::fromLocalFile(m_filePath));
    return true;
}

void AudioPlayer::play()
{
    prepareToPlay();
    m_playing = true;
    if (m_player)
        m_player->play();
}

void AudioPlayer::pause()
{
    m_playing = false;
    if (m_player)
        m_player->pause();
}

void AudioPlayer::stop()
{
    m_playing = false;
    if (m_player)
        m_player->stop();
}

} // namespace platform
