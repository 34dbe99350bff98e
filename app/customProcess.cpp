#include "app/customProcess.h"

#include "app/logCategories.h"
#include "platform/toolProcess.h"

namespace {
// How long a deleted runner waits for the program it stopped: a killed process ends at once,
// unless the kernel holds it in a read of a failing device.
constexpr int stopWaitMs = 5000;

// Appends and keeps about the last outputLimit bytes; the front is cut only now and then, so
// that a flood costs one copy per limit's worth of bytes.
void keepTail(QByteArray& tail, const QByteArray& bytes, qint64& leftOut)
{
    tail += bytes;
    if (tail.size() > 2 * customProcess::outputLimit) {
        const qsizetype cut = tail.size() - customProcess::outputLimit;
        leftOut += cut;
        tail.remove(0, cut);
    }
}

void trimTail(QByteArray& tail, qint64& leftOut)
{
    if (tail.size() <= customProcess::outputLimit)
        return;
    const qsizetype cut = tail.size() - customProcess::outputLimit;
    leftOut += cut;
    tail.remove(0, cut);
}
} // namespace

customProcess::customProcess(QString commandLine, bool flag, bool unused, QObject* parent)
    : customProcess(QString(), QStringList(), std::move(commandLine), flag, unused, parent)
{
}

customProcess::customProcess(const QString& program, const QStringList& arguments, QString commandLine,
                             bool flag, bool, QObject* parent, lifetime processLife)
    : toolRunner(parent), process(nullptr), command(std::move(commandLine)), commandFlag(flag),
      life(processLife)
{
    qCDebug(lcApp) << "LAUNCH Process / " << command;
    process = new QProcess(this);
    if (commandFlag)
        qCDebug(lcApp) << " AND add command to Exist Code";
    connect(process, &QProcess::finished, this, [this](int exitCode) { getProcessExitMessage(exitCode); });
    connect(process, &QProcess::errorOccurred, this, &customProcess::getProcessExitError);
    connect(process, &QProcess::readyReadStandardOutput, this, &customProcess::readOutput);
    connect(process, &QProcess::readyReadStandardError, this, &customProcess::readErrors);
    if (life == lifetime::tiedToProgram)
        toolProcess::tieToProgram(*process);
    if (program.isEmpty()) {
        QStringList parts = QProcess::splitCommand(command);
        const QString first = parts.isEmpty() ? QString() : parts.takeFirst();
        launch(first, parts);
    } else {
        launch(program, arguments);
    }
}

customProcess::~customProcess()
{
    if (process->state() == QProcess::NotRunning)
        return;
    // Nobody hears of an end that comes now.
    disconnect(process, nullptr, this, nullptr);
    stop();
    process->waitForFinished(stopWaitMs);
}

qint64 customProcess::processId() const
{
    return process->processId();
}

bool customProcess::failedToStart() const
{
    return process->state() == QProcess::NotRunning && process->error() == QProcess::FailedToStart;
}

bool customProcess::crashed() const
{
    return process->exitStatus() == QProcess::CrashExit;
}

void customProcess::stop()
{
    if (process->state() == QProcess::NotRunning)
        return;
    if (life == lifetime::tiedToProgram)
        toolProcess::stopGroup(process->processId());
    else
        process->kill();
}

void customProcess::launch(const QString& program, const QStringList& arguments)
{
    process->start(program, arguments, QIODevice::ReadWrite);
    // Nothing is ever written to the child: it must never wait on its standard input.
    process->closeWriteChannel();
}

void customProcess::readOutput()
{
    QByteArray bytes = process->readAllStandardOutput();
    if (outputEnded)
        return;
    const qsizetype end = bytes.indexOf('\0');
    if (end >= 0) {
        bytes.truncate(end);
        outputEnded = true;
    }
    keepTail(output, bytes, outputLeftOut);
}

void customProcess::readErrors()
{
    keepTail(errors, process->readAllStandardError(), errorsLeftOut);
}

void customProcess::getProcessExitMessage(int exitCode)
{
    readOutput();
    readErrors();
    trimTail(output, outputLeftOut);
    trimTail(errors, errorsLeftOut);
    const QString text = QString::fromLatin1(output);

    if (exitCode == 0)
        qCDebug(lcApp) << command << " end up successfully \n";
    else
        qCDebug(lcApp) << command << " error / exitCode : " << exitCode;

    Q_EMIT processExited();
    if (commandFlag)
        Q_EMIT processExitCodeAndCMD(exitCode, command);
    else
        Q_EMIT processExitCode(exitCode);
    // Where the callers of the signals above heard of the end, so that the log keeps its order.
    Q_EMIT exited(exitCode, text);
    if (!text.isEmpty()) {
        Q_EMIT processExitString(text);
        qCDebug(lcApp) << " exitString : " << text;
    }
    if (outputLeftOut > 0)
        qCDebug(lcApp) << " earlier output left out, bytes :" << outputLeftOut;
    if (!errors.isEmpty())
        qCDebug(lcApp) << " errorString : " << QString::fromLatin1(errors);
    if (errorsLeftOut > 0)
        qCDebug(lcApp) << " earlier error output left out, bytes :" << errorsLeftOut;
    deleteLater();
}

void customProcess::getProcessExitError(QProcess::ProcessError error)
{
    qCDebug(lcApp) << " processError : " << int(error);
    Q_EMIT processErrorCode(error);
    if (error == QProcess::FailedToStart)
        Q_EMIT couldNotStart();
}
