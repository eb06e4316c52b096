/*
 * Keeps observations in a list guarded by mutex_. post copies the matching ones out under the lock
 * and runs their reactions without it: directly on the main thread, or through runOnMainThread
 * from other threads. Each observation is shared, so the copy keeps reactions alive, while removal
 * clears their active flag. deliver checks that flag before each call, which is how removeObserver
 * stops posts already on their way.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/MainThread.h"

#include <algorithm>
#include <atomic>

struct NotificationCenter::Observation {
    const void* observer;
    std::string name;
    const void* sender;
    Reaction reaction;
    // Cleared on removal, so that posts already on their way skip this observation.
    std::atomic<bool> active{true};
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* observer, const std::string& name,
                                     const void* sender, Reaction reaction) {
    // An empty reaction is never stored, so deliver calls every active reaction without checking
    // it.
    if (!reaction) return;
    auto observation = std::make_shared<Observation>();
    observation->observer = observer;
    observation->name = name;
    observation->sender = sender;
    observation->reaction = std::move(reaction);
    std::lock_guard<std::mutex> lock(mutex_);
    observations_.push_back(std::move(observation));
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(observations_, [observer](const std::shared_ptr<Observation>& o) {
        if (o->observer != observer) return false;
        o->active.store(false, std::memory_order_release);
        return true;
    });
}

void NotificationCenter::post(const std::string& name, const void* sender) {
    Observations matched;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& o : observations_)
            if (o->name == name && (!o->sender || o->sender == sender)) matched.push_back(o);
    }
    if (matched.empty()) return;
    Notification note{name, sender};
    if (isMainThread()) {
        deliver(note, matched);
        return;
    }
    // The matched list travels with the work, so observers added after this post never receive it.
    runOnMainThread([note = std::move(note), matched = std::move(matched)] { deliver(note, matched); });
}

void NotificationCenter::deliver(const Notification& note, const Observations& matched) {
    // An earlier reaction may have removed a later observer; the shared pointer keeps a
    // reaction alive while it runs even if it removes itself.
    for (const auto& o : matched)
        if (o->active.load(std::memory_order_acquire)) o->reaction(note);
}
