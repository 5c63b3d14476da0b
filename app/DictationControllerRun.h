#pragma once

#include "app/DictationController.h"
#include "platform/core/Error.h"

#include <QtGlobal>

#include <exception>

// What the parts of the controller (the run, the pipeline, the delivery) share.

// One dictation from its release to the end of its pipeline. A cancel or a new dictation makes it
// stale: it stops touching the phase, the overlay and the recorder after its next wait. A cancel
// also stops its transcription; a text the run already has is still inserted or rescued.
struct DictationController::Run {
    std::shared_ptr<StreamingTranscriber> transcriber;
    // What the run needs of the dictation, taken when its recording ended, so that a cancel or the
    // next dictation cannot change it midway (a forced rescue must never become an insertion).
    std::optional<QString> rescueReason;
    double recordingDuration = 0;
    DictationContext context;
    EffectiveStyle style;
    QString engineName;
    bool cancelled = false;
    // The recognizer's bound ran out before its final text: the end may be missing.
    bool endMayBeMissing = false;
    // The timing line's figures: the run's start on the monotonic clock, the seconds until the
    // transcript came and those of the deterministic passes.
    qint64 startMs = 0;
    double recognitionSeconds = 0;
    double deterministicSeconds = 0;
};

namespace DictationControllerParts {

// The German text of a failure, for the overlay, the log and the rescue.
inline QString describe(const std::exception &error)
{
    if (const auto *q = dynamic_cast<const QuillmarError *>(&error))
        return q->errorDescription();
    return QString::fromUtf8(error.what());
}

} // namespace DictationControllerParts
