/*
 * Adds up time per phase and records when each moment first happens, in process-wide atomic arrays
 * indexed by the enums. Timers nest per thread: starting one pauses the thread's innermost timer,
 * so each nanosecond counts toward one phase only, and ending it resumes the outer one; timers
 * must end in reverse order of starting.
 */
#include "platform/host/phase_timer.h"

#include <atomic>
#include <chrono>

namespace orv {

namespace {

std::atomic<int64_t> g_totals[static_cast<int>(Phase::Count)];
std::atomic<int64_t> g_moments[static_cast<int>(Moment::Count)];
// The thread's most recently started live timer; each timer links to the one it paused through
// m_outer.
thread_local PhaseTimer* t_innermost = nullptr;
std::atomic<MomentHook> g_momentHook{nullptr};

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

PhaseTimer::PhaseTimer(Phase phase) : m_phase(phase), m_outer(t_innermost) {
    m_start = Now();
    if (m_outer) m_outer->Pause(m_start);
    t_innermost = this;
}

PhaseTimer::~PhaseTimer() {
    const int64_t now = Now();
    Pause(now);
    t_innermost = m_outer;
    // Restarting the outer timer's clock here skips the span already charged to this timer's
    // phase.
    if (m_outer) m_outer->m_start = now;
}

void PhaseTimer::Pause(int64_t now) {
    g_totals[static_cast<int>(m_phase)].fetch_add(now - m_start, std::memory_order_relaxed);
    m_start = now;
}

int64_t PhaseNanoseconds(Phase phase) {
    const int index = static_cast<int>(phase);
    return index >= 0 && index < static_cast<int>(Phase::Count) ? g_totals[index].load() : 0;
}

void MarkMoment(Moment moment) {
    const int index = static_cast<int>(moment);
    if (index < 0 || index >= static_cast<int>(Moment::Count)) return;
    int64_t unset = 0;
    // Only the first mark stores a time and calls the hook; later marks of that moment change
    // nothing.
    if (!g_moments[index].compare_exchange_strong(unset, Now())) return;
    if (const MomentHook hook = g_momentHook.load()) hook(moment);
}

void SetMomentHook(MomentHook hook) { g_momentHook.store(hook); }

int64_t MomentNanoseconds(Moment moment) {
    const int index = static_cast<int>(moment);
    return index >= 0 && index < static_cast<int>(Moment::Count) ? g_moments[index].load() : 0;
}

}  // namespace orv
