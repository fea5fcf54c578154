// An interruption (SIGHUP, SIGINT, SIGTERM) of a program that has child processes at work, each
// in a process group of its own so that the terminal's Ctrl-C does not reach them directly.
//
//   children::HandleInterruptions();               // once, at the program's start (bchtool main)
//   ...
//   const children::InterruptionHold hold;         // around work that starts children
//   pid_t pid = spawn a child in a new process group;
//   const children::ChildGroup group(pid);         // an interruption is forwarded to it
//   while (child runs) { if (children::Interrupted()) { children::EndGroup(pid, ...); throw
//   children::Interruption(children::InterruptingSignal()); } ... }
//
// While no hold is alive the signals keep their default action: the program ends at once, as it
// would without the handler. While a hold is alive the handler records the first signal and sends
// it on to every registered group; the code watching the children sees it, ends and waits for
// them, and throws Interruption, which unwinds through the holders' clean-up (scratch
// directories) to the program's boundary, where it exits with 128 + the signal. A signal that
// arrives while a hold is alive but no child runs is seen at the next check or at that boundary.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <stdexcept>

namespace children {

// Installs the handler of SIGHUP, SIGINT and SIGTERM. Without it nothing is held or forwarded.
void HandleInterruptions();

// In a child just forked from a program that handles interruptions: the signals' default actions
// back, so that the child ends of a signal forwarded to it.
void ResetInChild();

// The first signal that interrupted the program while a hold was alive, or 0.
int InterruptingSignal();
inline bool Interrupted() { return InterruptingSignal() != 0; }

// Thrown by the code that watches children when the program was interrupted, after the children
// have ended.
class Interruption : public std::runtime_error {
public:
    explicit Interruption(int signal);
    int signal() const { return signal_; }

private:
    int signal_;
};

// Throws Interruption when the program was interrupted.
void ThrowIfInterrupted();

// While alive, the signals are held and forwarded rather than ending the program. Nests.
class InterruptionHold {
public:
    InterruptionHold();
    ~InterruptionHold();
    InterruptionHold(const InterruptionHold&) = delete;
    InterruptionHold& operator=(const InterruptionHold&) = delete;
};

// A child's process group, registered while alive so that an interruption is forwarded to it.
// Throws std::runtime_error when more groups run at once than the handler keeps.
class ChildGroup {
public:
    explicit ChildGroup(pid_t group);
    ~ChildGroup();
    ChildGroup(const ChildGroup&) = delete;
    ChildGroup& operator=(const ChildGroup&) = delete;

private:
    int slot_;
};

// Ends the group of the child `leader` (its group's id) and reaps the leader: `signal` to the
// group, up to `grace` for the leader to exit, then SIGKILL to every process left in the group.
// Returns the leader's wait status. The group is signalled while the leader is still unreaped, so
// that its id cannot have been taken by another process.
int EndGroup(pid_t leader, int signal, std::chrono::milliseconds grace);

// After the leader has exited (seen with WNOWAIT, not yet reaped): SIGKILL to whatever the
// leader left running in its group, then the leader reaped. Returns its wait status.
int ReapGroup(pid_t leader);

// Whether the child has exited, without reaping it (waitid with WNOWAIT).
bool HasExited(pid_t child);

}  // namespace children
