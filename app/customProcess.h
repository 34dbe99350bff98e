#pragma once

#include "platform/toolRunner.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs one outside program asynchronously, reports its end by signal, then deletes itself.
// A program that cannot be started produces no exit report. Both output channels are read as
// they come and only their last outputLimit bytes are kept, so that a program that floods them
// costs no memory. Deleted while its program runs, the runner stops the program first.
// Its end is reported by toolRunner's signals too, after its own.
class customProcess : public toolRunner
{
    Q_OBJECT
public:
    using lifetime = toolRunner::lifetime;
    static constexpr qsizetype outputLimit = 64 * 1024;

    // The command text is split like a shell line; only for callers that hold no file names.
    customProcess(QString command, bool commandFlag, bool unused, QObject* parent = nullptr);
    // The program gets each argument unchanged; the command text is what the report carries back.
    customProcess(const QString& program, const QStringList& arguments, QString command, bool commandFlag,
                  bool unused, QObject* parent = nullptr, lifetime life = lifetime::independent);
    ~customProcess() override;

    qint64 processId() const override;
    // The framework may tell the failure within the constructor, before anyone listens.
    bool failedToStart() const override;
    // The program ended by a signal.
    bool crashed() const override;
    // Ends the program at once; its end is reported as any other.
    void stop() override;

Q_SIGNALS:
    void processExited();
    // The standard output as 8-bit text up to its first zero byte; of a longer one, its last
    // outputLimit bytes.
    void processExitString(QString output);
    void processExitCode(int exitCode);
    void processExitCodeAndCMD(int exitCode, QString command);
    void processErrorCode(QProcess::ProcessError error);

private Q_SLOTS:
    void getProcessExitMessage(int exitCode);
    void getProcessExitError(QProcess::ProcessError error);

private:
    void launch(const QString& program, const QStringList& arguments);
    void readOutput();
    void readErrors();

    QProcess* process;
    QString command;
    bool commandFlag;
    lifetime life;
    QByteArray output;
    bool outputEnded = false; // a zero byte came: nothing after it counts
    qint64 outputLeftOut = 0;
    QByteArray errors;
    qint64 errorsLeftOut = 0;
};
