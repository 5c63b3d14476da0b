#include "platform/linux/audio/SystemSoundsQt.h"

#include <QFile>
#include <QHash>
#include <QSoundEffect>
#include <QUrl>

#include <memory>

static void initSoundResources()
{
    // The sounds live in a static library; its resources must be registered by hand.
    Q_INIT_RESOURCE(SystemSounds);
}

SystemSoundsQt::SystemSoundsQt()
{
    initSoundResources();
}

// Each shipped sound ends in silence up to about half a second: PulseAudio starts a stream only
// once its pre-buffer (some 0.15 s for Qt's sink) is full, and a shorter sound is never heard.
void SystemSoundsQt::play(const QString &name)
{
    auto it = m_effects.find(name);
    if (it == m_effects.end()) {
        const QString path = QStringLiteral(":/sounds/") + name + QStringLiteral(".wav");
        if (!QFile::exists(path))
            return;
        auto effect = std::make_shared<QSoundEffect>();
        effect->setSource(QUrl(QStringLiteral("qrc") + path));
        effect->setVolume(0.6f);
        it = m_effects.insert(name, effect);
    }
    (*it)->play();
}
