#pragma once

#include <QByteArray>
#include <QString>
#include <QTest>

// Why a test skips, in the two kinds the test command tells apart. A skip because something the
// test needs is missing (a tool, a Python module: the set-up is incomplete) fails the run; a skip
// that the platform makes unavoidable (a kernel refusing a feature, a file system that cannot do
// it, no root) passes and is counted. Every skip of the tests goes through TILLVANE_SKIP.
namespace testSkips {
// The reason, marked with its kind; a reason of no kind counts as something missing.
QString missing(const QString& what);
QString platform(const QString& why);
// The skip's message; the skip is also noted in the file named by TILLVANE_SKIP_LOG, when set,
// for the test command's count.
QByteArray message(const QString& reason);
} // namespace testSkips

#define TILLVANE_SKIP(reason) QSKIP(testSkips::message(reason).constData())
