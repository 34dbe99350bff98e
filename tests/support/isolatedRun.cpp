/*
 * Reruns the current test function in a fresh copy of the test program, started through unshare so
 * that it gets a private mount namespace, and turns the child's result into the parent's pass,
 * fail or skip. The child is told apart only by an environment variable that is set for it alone.
 * testFunction builds the unshare command, waits within the time limit, kills the child on overrun
 * and collects its merged output. checkChild calls testFunction with QTest's current function name
 * and then reads that output for the first FAIL or SKIP line.
 */
#include "isolatedRun.h"

#include "support/testSkips.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

namespace {
// Set to "1" in the child's environment; isChild checks only that it is set, never its value.
const char childVariable[] = "TILLVANE_ISOLATED_CHILD";
}

namespace isolatedRun {

bool isChild()
{
    return qEnvironmentVariableIsSet(childVariable);
}

result testFunction(const QString& function, int timeoutMs)
{
    result run;
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty()) {
        run.unavailable = testSkips::missing(QStringLiteral("unshare (util-linux)"));
        return run;
    }
    // A user without the right to make mount namespaces makes one inside a user namespace of its own.
    QStringList args;
    if (::geteuid() != 0)
        args << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    // "--propagation private" keeps mounts made inside from reaching the outer namespace; after
    // "--" comes this same program, with the function name as its only argument, so QTest runs
    // just that function.
    args << QStringLiteral("--mount") << QStringLiteral("--propagation") << QStringLiteral("private")
         << QStringLiteral("--") << QCoreApplication::applicationFilePath() << function;

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(childVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // Merged channels let one readAll take standard output and error together, in the order they
    // were written.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // With its input on the null device, the child cannot block waiting to read from the parent.
    child.setStandardInputFile(QProcess::nullDevice());
    child.start(unshare, args);
    if (!child.waitForStarted()) {
        run.unavailable = testSkips::missing(QStringLiteral("unshare cannot start"));
        return run;
    }
    // On overrun the child is killed and then reaped so that its partial output can still be read;
    // finished stays false.
    run.finished = child.waitForFinished(timeoutMs);
    if (!run.finished) {
        child.kill();
        child.waitForFinished();
    }
    run.output = child.readAll();
    // A crash or a kill counts as exit code -1, which checkChild always fails.
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    // unshare reports its own failure before the test program ever starts.
    if (run.finished && !run.output.contains("Start testing of"))
        run.unavailable = testSkips::platform(QStringLiteral("no private mount namespace: ") +
                                              QString::fromLocal8Bit(run.output));
    return run;
}

void checkChild(const char* hang, int timeoutMs)
{
    const result run = testFunction(QString::fromLatin1(QTest::currentTestFunction()), timeoutMs);
    if (!run.unavailable.isEmpty())
        TILLVANE_SKIP(run.unavailable);
    // From the child's first failure on, where it has one: the lines after it are of no help.
    const qsizetype failed = run.output.indexOf("FAIL!  : ");
    // Keeps at most 4000 bytes. For example, 10000 bytes of output with no FAIL line keep bytes
    // 6000 to the end, and a FAIL at byte 2000 keeps bytes 2000 to 5999.
    const QByteArray tail = failed >= 0 ? run.output.mid(failed, 4000) : run.output.right(4000);
    // The time limit is checked before any skip, so a killed child fails even when its partial
    // output shows a SKIP line.
    QVERIFY2(run.finished, QByteArray(QByteArray(hang) + ":\n" + tail).constData());
    // A skip in the child becomes the parent's skip, with the child's SKIP line, up to its
    // newline, as the reason.
    const qsizetype skipped = run.output.indexOf("SKIP   : ");
    if (skipped >= 0)
        TILLVANE_SKIP(
            QString::fromUtf8(run.output.mid(skipped, run.output.indexOf('\n', skipped) - skipped)));
    // Any other non-zero exit fails, including -1 for a crash, with the same tail as the message.
    QVERIFY2(run.exitCode == 0, tail.constData());
}

} // namespace isolatedRun
