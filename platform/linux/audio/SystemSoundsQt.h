#pragma once

#include "platform/core/MainThread.h"
#include "platform/services/SystemSounds.h"

#include <QString>

#include <chrono>
#include <map>
#include <memory>

class QSoundEffect;

// The short sounds shipped with the program, played through Qt Multimedia.
class SystemSoundsQt final : public SystemSounds {
public:
    // Every shipped sound ends well within this, the output's pre-buffer and latency included.
    static constexpr std::chrono::milliseconds playBound{2000};

    SystemSoundsQt();
    ~SystemSoundsQt() override;
    SystemSoundsQt(const SystemSoundsQt &) = delete;
    SystemSoundsQt &operator=(const SystemSoundsQt &) = delete;

    void play(const QString &name) override;
    // Whether any sound still plays.
    bool isPlaying() const;

private:
    struct Sound {
        std::unique_ptr<QSoundEffect> effect;
        // Ends a play that has not ended by itself within playBound.
        DelayedTask bound;
    };
    std::map<QString, Sound> m_sounds;
};
