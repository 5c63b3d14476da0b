#include "platform/linux/SpeechAnalyzerUnavailable.h"

QCoro::Task<std::optional<AudioFormat>> SpeechAnalyzerUnavailable::bestAvailableAudioFormat(std::shared_ptr<SpeechTranscriberModule>)
{
    co_return std::nullopt;
}
