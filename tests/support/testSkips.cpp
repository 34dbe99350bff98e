#include "testSkips.h"

#include "support/isolatedRun.h"

#include <QCoreApplication>
#include <QFile>

namespace {
// ctest fails a test whose output holds the first (tests/testRules.cmake); the test command
// counts the lines of the second in its skip log.
const QLatin1String missingMarker("[missing] ");
const QLatin1String platformMarker("[platform] ");
} // namespace

namespace testSkips {

QString missing(const QString& what)
{
    return missingMarker + what;
}

QString platform(const QString& why)
{
    return platformMarker + why;
}

QByteArray message(const QString& reason)
{
    // A reason forwarded from a child process keeps the kind the child gave it.
    const bool marked = reason.contains(platformMarker) || reason.contains(missingMarker);
    const QByteArray text = (marked ? reason : missing(reason)).toUtf8();
    const QByteArray log = qgetenv("TILLVANE_SKIP_LOG");
    // A child's skip is its parent's, which notes it when it passes it on.
    if (!log.isEmpty() && !isolatedRun::isChild()) {
        QFile file(QFile::decodeName(log));
        const QByteArray tag = QTest::currentDataTag() ? QByteArray(QTest::currentDataTag()) : QByteArray();
        const QByteArray line = QCoreApplication::applicationName().toUtf8() +
                                "::" + QTest::currentTestFunction() + '(' + tag + ") " + text.simplified() +
                                '\n';
        // One write in append mode: the tests that ctest runs side by side share the file.
        if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            file.write(line);
    }
    return text;
}

} // namespace testSkips
