#include "platform/fakes/FakeModelDownloader.h"

void FakeModelDownloader::start(const Request &request)
{
    lastRequest = request;
    running = true;
    transcript << QStringLiteral("start(%1 → %2/%3)").arg(request.url.toString(), request.folder, request.fileName);
}

void FakeModelDownloader::cancel()
{
    running = false;
    transcript << QStringLiteral("cancel");
}

void FakeModelDownloader::finish(Problem problem)
{
    running = false;
    finished.fire(std::move(problem));
}
