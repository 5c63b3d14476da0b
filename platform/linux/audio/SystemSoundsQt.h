#pragma once

#include "platform/services/SystemSounds.h"

#include <QHash>
#include <QString>

#include <memory>

class QSoundEffect;

// The short sounds shipped with the program, played through Qt Multimedia.
class SystemSoundsQt final : public SystemSounds {
public:
    SystemSoundsQt();
    void play(const QString &name) override;

private:
    QHash<QString, std::shared_ptr<QSoundEffect>> m_effects;
};
