#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs one outside program asynchronously, reports its end by signal, then deletes itself.
// A program that cannot be started produces no exit report.
class customProcess : public QObject
{
    Q_OBJECT
public:
    // The command text is split like a shell line; only for callers that hold no file names.
    customProcess(QString command, bool commandFlag, bool unused, QObject* parent = nullptr);
    // The program gets each argument unchanged; the command text is what the report carries back.
    customProcess(const QString& program, const QStringList& arguments, QString command, bool commandFlag,
                  bool unused, QObject* parent = nullptr);
    ~customProcess() override;

Q_SIGNALS:
    void processExited();
    void processExitString(QString output);
    void processExitCode(int exitCode);
    void processExitCodeAndCMD(int exitCode, QString command);
    void processErrorCode(QProcess::ProcessError error);

private Q_SLOTS:
    void getProcessExitMessage(int exitCode);
    void getProcessExitError(QProcess::ProcessError error);

private:
    void launch(const QString& program, const QStringList& arguments);

    QProcess* process;
    QString command;
    bool commandFlag;
};
