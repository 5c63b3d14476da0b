#include "platform/fakes/FakeUpdater.h"

namespace {
QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

Problem FakeUpdater::start()
{
    transcript << QStringLiteral("start");
    return startError;
}

void FakeUpdater::setAutomaticallyChecks(bool on)
{
    automaticChecks = on;
    transcript << QStringLiteral("automaticChecks(%1)").arg(flag(on));
}

void FakeUpdater::checkInBackground()
{
    transcript << QStringLiteral("checkInBackground");
}

void FakeUpdater::checkOnUsersBehalf()
{
    transcript << QStringLiteral("checkOnUsersBehalf");
}
