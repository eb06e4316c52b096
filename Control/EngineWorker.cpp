#include "Control/EngineWorker.h"

#include "platform/foundation/MemoryGiveBack.h"

EngineWorker::EngineWorker(std::mutex& argumentsLock, const void* engine, std::string refreshName,
                           std::string finishName)
    : argumentsLock_(argumentsLock), engine_(engine), refreshName_(std::move(refreshName)),
      finishName_(std::move(finishName)) {}

EngineWorker::~EngineWorker() { join(); }

void EngineWorker::observe(NotificationCenter::Reaction refresh, NotificationCenter::Reaction finish) {
    // Only this engine's posts: a second engine (tests) has workers of its own.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(engine_, finishName_, engine_, std::move(finish));
    center.addObserver(engine_, refreshName_, engine_, std::move(refresh));
}

void EngineWorker::startIdle() {
    thread_ = std::make_unique<WorkerThread>();
    thread_->start({});
}

void EngineWorker::start(const BusyOutlets& busy, std::function<void()> body) {
    {
        std::lock_guard<std::mutex> lock(argumentsLock_);
        if (stopped_) return;
        if (rendering_) return; // the running worker takes the change at its next comparison
        rendering_ = true;
    }
    ButtonSwitch* const rows[2] = {busy.toolsFirst ? busy.tools : busy.panel, busy.toolsFirst ? busy.panel : busy.tools};
    for (ButtonSwitch* row : rows)
        if (row) row->setButtonsUnable();
    if (busy.view) {
        busy.view->setProgressFrame();
        busy.view->setStartProgress();
    }
    if (busy.menu) busy.menu->setItemUnabled();
    ++busy_->unfinished;
    // The finished worker has at most its finish post left, so letting it go waits for no render.
    thread_ = std::make_unique<WorkerThread>();
    thread_->start(std::move(body));
}

void EngineWorker::finished(const BusyOutlets& busy) {
    if (--busy_->unfinished > 0) return; // a newer worker still renders: stay busy
    if (busy.panel) busy.panel->setButtonsEnable();
    if (busy.view) busy.view->setStopProgress();
    if (busy.tools) busy.tools->setButtonsEnable();
    if (busy.menu) busy.menu->setItemEnabled();
    // Renders free large pictures; what the allocator keeps of them goes back once idle.
    giveBackFreeMemoryWhenIdle();
}

void EngineWorker::stop() {
    {
        std::lock_guard<std::mutex> lock(argumentsLock_);
        stopped_ = true;
    }
    join();
    NotificationCenter::defaultCenter().removeObserver(engine_);
}

void EngineWorker::join() {
    if (thread_) thread_->join();
}

bool EngineWorker::isRendering() const {
    std::lock_guard<std::mutex> lock(argumentsLock_);
    return rendering_;
}

bool EngineWorker::isExecuting() const { return thread_ && thread_->isExecuting(); }

bool EngineWorker::handOverPath(std::string& held, const std::string& path) {
    std::lock_guard<std::mutex> lock(argumentsLock_);
    const bool replaced = held.size() >= 2;
    held = path;
    return replaced;
}

void EngineWorker::post(const std::string& name) const { NotificationCenter::defaultCenter().post(name, engine_); }
