#include "platform/SpeechAnalyzerLinux.h"

QCoro::Task<std::optional<AudioFormat>> SpeechAnalyzerLinux::bestAvailableAudioFormat(std::shared_ptr<SpeechTranscriberModule>)
{
    co_return std::nullopt;
}
