#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QTimer;

// The calls on one volume's file system. A volume may stop answering at any time (a failing stick,
// a stuck FUSE daemon), and then holds whoever called it in the kernel. So its calls run in order on
// a thread of the volume's own: a volume that hangs holds up its own calls only, never another
// volume's, never the GUI. Each result comes back to its caller on the GUI thread, in the order of
// the calls.
//
// A call that nothing is queued before, on a volume that answers, is waited for on the GUI thread
// for up to promptWaitMs: an answer within that time is delivered before the call returns, just as
// a direct call would have given it; a later one comes from the event loop. When the running call
// has shown no sign of life for notAnsweringMs the volume counts as not answering (notAnswering());
// from then on no call of it is waited for until one ends (answeringAgain()).
//
// A lane with calls has a thread to itself until its calls have run out; an idle lane holds none.
// A thread stuck in the kernel cannot be joined: nothing waits for it, neither the lane going nor
// the program's exit. The thread owns what its calls use, and goes on once they return; a call's
// work must therefore hold values, never the GUI's objects.
class volumeLane : public QObject
{
    Q_OBJECT
public:
    // A healthy stick answers a space or label reading in well under a millisecond, a FUSE stick's
    // label in a few, and even on a machine loaded far beyond its cores in some tens
    // (BenchVolumeLane); a pause of a tenth of a second is not yet felt as one, so a stick that
    // dies costs the window no more than that, once.
    static constexpr int promptWaitMs = 100;
    // Far above any healthy answer, short enough that the user is told before he wonders.
    static constexpr int notAnsweringMs = 3000;

    // What a long call calls as it gets on: the volume still answers, however long the call takes.
    using aliveSignal = std::function<void()>;

    explicit volumeLane(QObject* parent = nullptr);
    ~volumeLane() override;

    // The lane of a volume root (with or without its final "/"), shared by every caller on the GUI
    // thread. It lives as long as the application object.
    static volumeLane* of(const QString& root);
    // Lanes of of() that answer and still have calls to deliver: what the exit may give a moment.
    static int busyCount();

    bool isAnswering() const { return answering; }
    bool isIdle() const { return deliveries.empty(); }

    // work() runs on the volume's thread; done(result) runs on the GUI thread, unless context has
    // gone by then.
    template <typename Work, typename Done> void call(QObject* context, Work work, Done done)
    {
        place<std::invoke_result_t<Work>>(
            context, [work = std::move(work)](const aliveSignal&) { return work(); }, std::move(done),
            placing::waited);
    }
    // As call(), without the wait: calls placed on several lanes are then waited for together, for
    // promptWaitMs in all, by settle().
    template <typename Work, typename Done> void submit(QObject* context, Work work, Done done)
    {
        place<std::invoke_result_t<Work>>(
            context, [work = std::move(work)](const aliveSignal&) { return work(); }, std::move(done),
            placing::deferred);
    }
    // As call(), never waited for: for a caller that takes its answer from the event loop anyway.
    template <typename Work, typename Done> void post(QObject* context, Work work, Done done)
    {
        place<std::invoke_result_t<Work>>(
            context, [work = std::move(work)](const aliveSignal&) { return work(); }, std::move(done),
            placing::posted);
    }
    // The answer when it comes within the wait; a later one is dropped.
    template <typename Work> std::optional<std::invoke_result_t<Work>> ask(Work work)
    {
        using Result = std::invoke_result_t<Work>;
        auto answer = std::make_shared<std::optional<Result>>();
        auto waiting = std::make_shared<bool>(true);
        call(this, std::move(work), [answer, waiting](const Result& result) {
            if (*waiting)
                *answer = result;
        });
        *waiting = false;
        return *answer;
    }
    // A long call (a copy): never waited for. work(alive) calls alive() as it gets on; done(result)
    // comes when it has ended.
    template <typename Work, typename Done> void callLong(QObject* context, Work work, Done done)
    {
        place<std::invoke_result_t<Work, const aliveSignal&>>(context, std::move(work), std::move(done),
                                                              placing::longCall);
    }

    // Waits for the calls submitted since the last settle, then delivers what has answered.
    static void settle();

Q_SIGNALS:
    void notAnswering();
    void answeringAgain();

private:
    struct shared;
    struct threads;
    enum class placing
    {
        waited,
        deferred,
        posted,
        longCall
    };
    struct delivery
    {
        quint64 number;
        std::function<void()> deliver;
    };

    template <typename Result, typename Work, typename Done>
    void place(QObject* context, Work work, Done done, placing how)
    {
        // Written by the volume's thread before its call counts as ended, read on the GUI thread
        // after: the lane's lock orders the two.
        auto result = std::make_shared<std::optional<Result>>();
        enqueue([result, work = std::move(work)](const aliveSignal& alive) { result->emplace(work(alive)); },
                [result, context = QPointer<QObject>(context), done = std::move(done)] {
                    if (context && *result)
                        done(**result);
                },
                how);
    }
    void enqueue(std::function<void(const aliveSignal&)> work, std::function<void()> deliver, placing how);
    void waitFor(quint64 number, qint64 deadlineMs);
    void deliverEnded();
    void watch();
    void checkAnswering();
    static void runCalls(std::shared_ptr<shared> lane);

    std::shared_ptr<shared> state;
    std::deque<delivery> deliveries; // placed and not yet delivered, in order
    quint64 lastNumber = 0;
    bool answering = true;
    QTimer* watchdog;
};
