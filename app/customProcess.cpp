#include "app/customProcess.h"

#include <QDebug>

customProcess::customProcess(QString commandLine, bool flag, bool unused, QObject* parent)
    : customProcess(QString(), QStringList(), std::move(commandLine), flag, unused, parent)
{
}

customProcess::customProcess(const QString& program, const QStringList& arguments, QString commandLine,
                             bool flag, bool, QObject* parent)
    : QObject(parent), process(nullptr), command(std::move(commandLine)), commandFlag(flag)
{
    qDebug() << "LAUNCH Process / " << command;
    process = new QProcess(this);
    if (commandFlag)
        qDebug() << " AND add command to Exist Code";
    connect(process, &QProcess::finished, this, [this](int exitCode) { getProcessExitMessage(exitCode); });
    connect(process, &QProcess::errorOccurred, this, &customProcess::getProcessExitError);
    if (program.isEmpty()) {
        QStringList parts = QProcess::splitCommand(command);
        const QString first = parts.isEmpty() ? QString() : parts.takeFirst();
        launch(first, parts);
    } else {
        launch(program, arguments);
    }
}

customProcess::~customProcess() = default;

void customProcess::launch(const QString& program, const QStringList& arguments)
{
    process->start(program, arguments, QIODevice::ReadWrite);
    // Nothing is ever written to the child: it must never wait on its standard input.
    process->closeWriteChannel();
}

void customProcess::getProcessExitMessage(int exitCode)
{
    const QByteArray bytes = process->readAllStandardOutput();
    const qsizetype end = bytes.indexOf('\0');
    const QString output = QString::fromLatin1(end < 0 ? bytes : bytes.left(end));

    if (exitCode == 0)
        qDebug() << command << " end up successfully \n";
    else
        qDebug() << command << " error / exitCode : " << exitCode;

    Q_EMIT processExited();
    if (commandFlag)
        Q_EMIT processExitCodeAndCMD(exitCode, command);
    else
        Q_EMIT processExitCode(exitCode);
    if (!output.isEmpty()) {
        Q_EMIT processExitString(output);
        qDebug() << " exitString : " << output;
    }
    deleteLater();
}

void customProcess::getProcessExitError(QProcess::ProcessError error)
{
    qDebug() << " processError : " << int(error);
    Q_EMIT processErrorCode(error);
}
