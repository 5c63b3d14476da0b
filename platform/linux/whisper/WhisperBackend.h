#pragma once

#include <QString>

struct whisper_context_params;

// What every whisper context of the program is made with. In the portable build ggml's CPU
// backend is a set of modules, one per instruction-set level, beside the whisper libraries: the
// first call loads the best one this processor runs.
namespace WhisperBackend {

// On top of whisper's defaults: CPU only, flash attention (1.4–1.6× faster here than without).
void applyContextParams(whisper_context_params &params);
// The CPU backend in use ("CPU" and its variant's features), for the log and the benchmarks;
// empty when none could be loaded.
QString cpuDescription();

} // namespace WhisperBackend
