#include "platform/linux/audio/SystemSoundsQt.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>

#include <algorithm>

static void initSoundResources()
{
    // The sounds live in a static library; its resources must be registered by hand.
    Q_INIT_RESOURCE(SystemSounds);
}

SystemSoundsQt::SystemSoundsQt()
{
    initSoundResources();
}

SystemSoundsQt::~SystemSoundsQt() = default;

// Each shipped sound ends in silence up to about half a second: PulseAudio starts a stream only
// once its pre-buffer (some 0.15 s for Qt's sink) is full, and a shorter sound is never heard.
void SystemSoundsQt::play(const QString &name)
{
    auto it = m_sounds.find(name);
    if (it == m_sounds.end()) {
        const QString path = QStringLiteral(":/sounds/") + name + QStringLiteral(".wav");
        if (!QFile::exists(path))
            return;
        auto effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl(QStringLiteral("qrc") + path));
        effect->setVolume(0.6f);
        it = m_sounds.emplace(name, Sound{std::move(effect), {}}).first;
    }
    QSoundEffect *effect = it->second.effect.get();
    effect->play();
    // Qt's PulseAudio sink (6.4) at times stops asking for the sound's last bytes after sounds
    // played in close succession: the effect then counts as playing for good, and its sink wakes
    // the main thread every 20 ms until the sound is played again. Past the bound it is stopped,
    // which ends the sink's timer.
    it->second.bound.start(playBound, [effect] { effect->stop(); });
}

bool SystemSoundsQt::isPlaying() const
{
    return std::any_of(m_sounds.begin(), m_sounds.end(),
                       [](const auto &sound) { return sound.second.effect->isPlaying(); });
}
