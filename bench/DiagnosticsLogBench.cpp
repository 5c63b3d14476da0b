#include "base/DiagnosticsLog.h"

#include <benchmark/benchmark.h>

// What a caller pays per line: formatting and enqueueing, never the disk.
static void BM_NoteCallerCost(benchmark::State &state)
{
    qputenv("XDG_STATE_HOME", "/tmp/quillmar-bench-state");
    for (auto _ : state)
        DiagnosticsLog::note(QStringLiteral("bench"), QStringLiteral("Zeile mit etwas Text – 123"));
    DiagnosticsLog::flush();
}
BENCHMARK(BM_NoteCallerCost);

BENCHMARK_MAIN();
