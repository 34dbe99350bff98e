#include "platform/volumeLane.h"

#include "app/logCategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// What the lane and its thread share. The thread holds it as long as it runs, so that a thread that
// comes back from the kernel after the lane has gone finds it still there.
struct volumeLane::shared
{
    std::mutex lock;
    std::condition_variable callEnded;
    std::deque<std::pair<quint64, std::function<void(const aliveSignal&)>>> calls; // not yet begun
    quint64 ended = 0; // the last call that has ended; calls end in the order they were placed
    bool threadRunning = false;
    bool closing = false;
    volumeLane* owner = nullptr; // told of each end; null once the lane has gone
    // Steady-clock milliseconds of the running call's last sign of life: its start, or its alive().
    std::atomic<qint64> lastSign{0};
};

// The threads that run the lanes' calls. A lane with calls has one to itself until they have run
// out; a thread whose lane hangs stays with it, and the next lane in need gets another. So a burst
// of calls on many sticks takes few threads, and a hung stick never more than one. Never destroyed:
// idle threads wait in it, and stuck ones may come back to it, up to the process's end.
struct volumeLane::threads
{
    static constexpr auto idleEnd = std::chrono::seconds(10);

    struct worker
    {
        std::condition_variable wake;
        std::shared_ptr<shared> lane; // handed over by serve()
    };

    std::mutex lock;
    std::vector<worker*> idle;

    static threads& instance()
    {
        static auto* const pool = new threads;
        return *pool;
    }

    // False when no thread could be made.
    bool serve(const std::shared_ptr<shared>& lane)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!idle.empty()) {
                worker* next = idle.back();
                idle.pop_back();
                next->lane = lane;
                next->wake.notify_one();
                return true;
            }
        }
        try {
            std::thread(&threads::run, this, lane).detach();
            return true;
        } catch (const std::system_error& error) {
            qCDebug(lcPlatform) << " \n volumeLane::threads::serve() | no thread :" << error.what();
            return false;
        }
    }

    void run(std::shared_ptr<shared> lane)
    {
        worker self;
        std::unique_lock<std::mutex> guard(lock, std::defer_lock);
        for (;;) {
            runCalls(std::move(lane));
            guard.lock();
            idle.push_back(&self);
            if (!self.wake.wait_for(guard, idleEnd, [&self] { return self.lane != nullptr; })) {
                idle.erase(std::find(idle.begin(), idle.end(), &self));
                return;
            }
            lane = std::move(self.lane);
            guard.unlock();
        }
    }
};

namespace {

struct promptCall
{
    QPointer<volumeLane> lane;
    quint64 number;
};

// Calls placed on lanes that were idle and answering, that the next settle() waits for.
std::vector<promptCall>& promptCalls()
{
    static std::vector<promptCall> calls;
    return calls;
}

QHash<QString, volumeLane*>& registry()
{
    static QHash<QString, volumeLane*> lanes;
    return lanes;
}

// While the event dispatcher still runs, so that the lanes' timers go cleanly.
void dropLanes()
{
    const QList<volumeLane*> lanes = registry().values();
    registry().clear();
    qDeleteAll(lanes);
}

} // namespace

volumeLane::volumeLane(QObject* parent)
    : QObject(parent), state(std::make_shared<shared>()), watchdog(new QTimer(this))
{
    state->owner = this;
    watchdog->setSingleShot(true);
    connect(watchdog, &QTimer::timeout, this, &volumeLane::checkAnswering);
}

volumeLane::~volumeLane()
{
    // A thread in a call keeps running; it drops the calls not yet begun and ends after its own.
    std::lock_guard<std::mutex> guard(state->lock);
    state->closing = true;
    state->owner = nullptr;
}

volumeLane* volumeLane::of(const QString& root)
{
    Q_ASSERT(QCoreApplication::instance() &&
             QThread::currentThread() == QCoreApplication::instance()->thread());
    QHash<QString, volumeLane*>& lanes = registry();
    if (lanes.isEmpty())
        qAddPostRoutine(dropLanes);
    const QString key = QDir::cleanPath(root);
    volumeLane*& lane = lanes[key];
    if (!lane) {
        lane = new volumeLane;
        lane->setObjectName(key);
    }
    return lane;
}

int volumeLane::busyCount()
{
    int busy = 0;
    for (const volumeLane* lane : std::as_const(registry()))
        busy += lane->answering && !lane->deliveries.empty();
    return busy;
}

void volumeLane::settle()
{
    const std::vector<promptCall> calls = std::exchange(promptCalls(), {});
    // The calls run side by side: one deadline for them all.
    const qint64 deadline = nowMs() + promptWaitMs;
    for (const promptCall& call : calls) {
        if (call.lane)
            call.lane->waitFor(call.number, deadline);
    }
    for (const promptCall& call : calls) {
        if (call.lane)
            call.lane->deliverEnded();
    }
}

void volumeLane::enqueue(std::function<void(const aliveSignal&)> work, std::function<void()> deliver,
                         placing how)
{
    const bool nothingBefore = deliveries.empty();
    const quint64 number = ++lastNumber;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->calls.emplace_back(number, std::move(work));
        if (nothingBefore)
            state->lastSign.store(nowMs());
        // Without a thread the call waits for the next one to try again; the lane does not answer meanwhile.
        if (!state->threadRunning)
            state->threadRunning = threads::instance().serve(state);
    }
    deliveries.push_back({number, std::move(deliver)});
    watch();
    if ((how == placing::waited || how == placing::deferred) && nothingBefore && answering)
        promptCalls().push_back({this, number});
    if (how == placing::waited)
        settle();
}

void volumeLane::waitFor(quint64 number, qint64 deadlineMs)
{
    const std::chrono::steady_clock::time_point deadline{std::chrono::milliseconds(deadlineMs)};
    std::unique_lock<std::mutex> guard(state->lock);
    state->callEnded.wait_until(guard, deadline, [&] { return state->ended >= number; });
}

void volumeLane::deliverEnded()
{
    const QPointer<volumeLane> self(this);
    for (;;) {
        quint64 ended = 0;
        {
            std::lock_guard<std::mutex> guard(state->lock);
            ended = state->ended;
        }
        if (deliveries.empty() || deliveries.front().number > ended)
            break;
        // Taken off first: a delivery may place further calls, and even deliver them.
        const delivery next = std::move(deliveries.front());
        deliveries.pop_front();
        if (!answering) {
            answering = true;
            qCDebug(lcPlatform) << " \n volumeLane::deliverEnded() | answering again :" << objectName();
            Q_EMIT answeringAgain();
            if (!self)
                return;
        }
        next.deliver();
        if (!self)
            return;
    }
    watch();
}

void volumeLane::watch()
{
    if (deliveries.empty() || !answering)
        watchdog->stop();
    else if (!watchdog->isActive())
        watchdog->start(notAnsweringMs);
}

void volumeLane::checkAnswering()
{
    if (deliveries.empty() || !answering)
        return;
    bool headEnded = false;
    qint64 quiet = 0;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        headEnded = state->ended >= deliveries.front().number;
        quiet = nowMs() - state->lastSign.load();
    }
    if (headEnded) { // its answer is on its way through the event loop
        watchdog->start(notAnsweringMs);
        return;
    }
    if (quiet < notAnsweringMs) {
        watchdog->start(int(notAnsweringMs - quiet));
        return;
    }
    answering = false;
    qCDebug(lcPlatform) << " \n volumeLane::checkAnswering() | not answering :" << objectName()
                        << "| for ms :" << quiet;
    Q_EMIT notAnswering();
}

void volumeLane::runCalls(std::shared_ptr<shared> lane)
{
    shared& s = *lane;
    const aliveSignal alive = [&s] { s.lastSign.store(nowMs()); };
    std::unique_lock<std::mutex> guard(s.lock);
    while (!s.closing && !s.calls.empty()) {
        auto [number, work] = std::move(s.calls.front());
        s.calls.pop_front();
        s.lastSign.store(nowMs());
        guard.unlock();
        work(alive);
        work = nullptr; // what the call held goes before it counts as ended
        guard.lock();
        s.ended = number;
        s.callEnded.notify_all();
        if (volumeLane* owner = s.owner)
            QMetaObject::invokeMethod(
                owner, [owner] { owner->deliverEnded(); }, Qt::QueuedConnection);
    }
    // An idle lane holds no thread: the next call finds one.
    s.threadRunning = false;
}
