#pragma once

#include <QObject>
#include <QString>

// One outside tool started for a caller, as the caller sees it: its end, with its exit code and
// output, or that it could not start. The tool is started when the object is made. Once it has
// told the end it deletes itself; one that could not start is left to its owner. Deleted while
// its tool runs, it stops the tool first.
class toolRunner : public QObject
{
    Q_OBJECT
public:
    // A tied tool runs in a process group of its own, which stop() ends whole, and dies with the
    // program however the program ends.
    enum class lifetime
    {
        independent,
        tiedToProgram,
    };

    explicit toolRunner(QObject* parent = nullptr) : QObject(parent) {}
    ~toolRunner() override;

    // Zero when no process runs for it.
    virtual qint64 processId() const = 0;
    // The failure may be known as soon as the runner is made, before anyone listens.
    virtual bool failedToStart() const = 0;
    // The tool ended by a signal.
    virtual bool crashed() const = 0;
    // Ends the tool at once; its end is reported as any other.
    virtual void stop() = 0;

Q_SIGNALS:
    void exited(int exitCode, const QString& output);
    // No exit follows.
    void couldNotStart();
};
