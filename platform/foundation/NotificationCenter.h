#pragma once
// Named notifications from any thread, reacted to on the main thread.
//
// A post made on the main thread runs the matching reactions before post() returns. A post
// made on another thread is handed to the main thread's event loop and delivered there after
// every post handed over before it, from whatever thread. The observers a post reaches are
// those registered when it is posted, less any removed before its delivery. No lock is held
// while a reaction runs, so a reaction may post, add or remove observers.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct Notification {
    std::string name;
    const void* sender = nullptr;
};

class NotificationCenter {
public:
    using Reaction = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // reaction runs for every post of name whose sender is `sender` (nullptr: any sender).
    // observer is only the key that removeObserver takes; it is never dereferenced.
    void addObserver(const void* observer, const std::string& name, const void* sender,
                     Reaction reaction);

    // Ends every observation of observer. Called on the main thread, no reaction of observer
    // runs after it returns, not even for posts already on their way.
    void removeObserver(const void* observer);

    // Callable from any thread. Hold no lock of your own that a reaction may take.
    void post(const std::string& name, const void* sender);

private:
    struct Observation;
    using Observations = std::vector<std::shared_ptr<Observation>>;

    NotificationCenter() = default;
    static void deliver(const Notification& note, const Observations& matched);

    std::mutex mutex_;
    Observations observations_;
};

// Removes every observation of its observer when it goes out of scope; an observer holds one
// so that its reactions cannot outlive it.
class ObserverToken {
public:
    explicit ObserverToken(const void* observer) : observer_(observer) {}
    ~ObserverToken() { NotificationCenter::defaultCenter().removeObserver(observer_); }
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;

private:
    const void* observer_;
};
