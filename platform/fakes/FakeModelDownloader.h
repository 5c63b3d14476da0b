#pragma once

#include "platform/services/ModelDownloader.h"

#include <QStringList>

// Test double: records "start(<url> → <folder>/<file>)" and "cancel"; the test plays the network
// by calling progress() and finish().
class FakeModelDownloader final : public ModelDownloader {
public:
    void start(const Request &request) override;
    void cancel() override;
    bool isRunning() const override { return running; }

    void progress(qint64 received, qint64 total) { progressed.fire(Progress{received, total}); }
    void finish(Problem problem = Problem::none());

    QStringList transcript;
    Request lastRequest;
    bool running = false;
};
