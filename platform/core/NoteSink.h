#pragma once

#include <QString>

#include <functional>

// How a backend hands a line to the diagnostics log, which its layer cannot reach: the program
// passes one sink per log category. May be called from any thread (the log takes lines from any).
using NoteSink = std::function<void(const QString &message)>;
