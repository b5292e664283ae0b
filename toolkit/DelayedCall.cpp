/*
 * Keeps delayed work in one process-wide list and gives each entry a single-shot timer that
 * carries only the entry's id. Whichever takes an entry out of the list first, its timer or
 * runPending, runs it. A timer that finds its id gone does nothing, so cancelAll need not stop
 * timers. The list has no lock, so the calls belong on one thread.
 */
#include "toolkit/DelayedCall.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tollmeter::ui {

namespace {

struct Entry {
    std::uint64_t id = 0;
    std::int64_t due = 0;
    std::function<void()> work;
    std::weak_ptr<const void> guard;
    // Tells an unguarded call from one whose guard is gone, because an empty weak_ptr reports
    // expired too.
    bool guarded = false;
};

std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}

std::int64_t nowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

void runEntry(Entry entry) {
    if (entry.guarded && entry.guard.expired()) {
        return;
    }
    if (entry.work) {
        entry.work();
    }
}

void fire(std::uint64_t id) {
    auto& list = entries();
    auto it = std::find_if(list.begin(), list.end(), [id](const Entry& e) { return e.id == id; });
    if (it == list.end()) {
        return;
    }
    // Moved out and erased before it runs, because the work may schedule or cancel calls and so
    // change the list under the iterator.
    Entry entry = std::move(*it);
    list.erase(it);
    runEntry(std::move(entry));
}

void schedule(double seconds, std::weak_ptr<const void> guard, bool guarded,
              std::function<void()> work) {
    static std::uint64_t nextId = 0;
    // Negative delays become 0 and the rest round to the nearest millisecond: 0.0016 s gives 1.6 +
    // 0.5 = 2.1, cut to 2.
    const auto delay = static_cast<std::int64_t>(std::max(0.0, seconds) * 1000.0 + 0.5);
    Entry entry;
    entry.id = ++nextId;
    entry.due = nowMs() + delay;
    entry.work = std::move(work);
    entry.guard = std::move(guard);
    entry.guarded = guarded;
    const std::uint64_t id = entry.id;
    entries().push_back(std::move(entry));
    QTimer::singleShot(static_cast<int>(delay), QCoreApplication::instance(), [id] { fire(id); });
}

}  // namespace

void DelayedCall::after(double seconds, std::function<void()> work) {
    schedule(seconds, {}, false, std::move(work));
}

void DelayedCall::after(double seconds, std::weak_ptr<const void> guard,
                        std::function<void()> work) {
    schedule(seconds, std::move(guard), true, std::move(work));
}

int DelayedCall::pendingCount() {
    return static_cast<int>(entries().size());
}

void DelayedCall::runPending() {
    // Bounded, so that work which keeps scheduling itself cannot spin here.
    for (int round = 0; round < 10000 && !entries().empty(); ++round) {
        auto& list = entries();
        auto first = std::min_element(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
            // Equal due times run in the order they were scheduled, since ids only grow.
            return a.due != b.due ? a.due < b.due : a.id < b.id;
        });
        Entry entry = std::move(*first);
        list.erase(first);
        runEntry(std::move(entry));
    }
}

void DelayedCall::cancelAll() {
    entries().clear();
}

}  // namespace tollmeter::ui
