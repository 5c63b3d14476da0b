#pragma once

#include "platform/linux/update/UpdaterLinux.h"

class DictationController;

// The hand-over to a new version: it waits for a running dictation, quits through the program's
// own shutdown and starts the launcher once this process has ended (a second copy would refuse to
// run beside it).
class ProgramRelaunch final : public UpdateRelaunch {
public:
    explicit ProgramRelaunch(DictationController &controller) : m_controller(controller) {}

    bool mayQuitNow() override;
    void quitAndStart(const QString &launcher) override;

private:
    DictationController &m_controller;
};

// The updater of the installed program, with the feed and the key built into it.
UpdaterMaker programUpdaterMaker(UpdateRelaunch &relaunch);
