#pragma once

// What the whisper benches share to put the thread rule under load: processes that spin beside
// the bench, and the rule's choice as a dictation's worker makes it.

#include "platform/linux/whisper/WhisperThreads.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace BusyMachine {

// Processes that spin, as other programs on a busy machine do: the thread rule leaves this
// process's own CPU time out, so the load has to come from others. They end with this object, and
// with the bench when it is killed.
class BusyProcesses {
public:
    explicit BusyProcesses(int count)
    {
        const pid_t parent = getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t child = fork();
            if (child == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                // The bench may have gone before the line above.
                if (getppid() != parent)
                    _exit(0);
                volatile double x = 1;
                for (;;)
                    x = x * 1.0000001 + 1e-9;
            }
            if (child > 0)
                m_children.push_back(child);
        }
    }
    ~BusyProcesses()
    {
        for (pid_t child : m_children)
            kill(child, SIGKILL);
        for (pid_t child : m_children)
            waitpid(child, nullptr, 0);
    }
    BusyProcesses(const BusyProcesses &) = delete;
    BusyProcesses &operator=(const BusyProcesses &) = delete;

private:
    std::vector<pid_t> m_children;
};

// The rule as a dictation's worker applies it: over a second, the runnable tasks counted as it
// waits for audio.
inline WhisperThreads::Choice choiceOverASecond()
{
    WhisperThreads::Load load;
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        load.count();
    }
    return WhisperThreads::since(load);
}

} // namespace BusyMachine
