#include "support/baseTestMain.h"
#include "support/testSkips.h"

// Not a test of its own: the test command's test (TestTestCommand) runs each function by name under
// ctest, as one of the ways a test of the suite can end.
class TestCommandStandIn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void passes() { QVERIFY(true); }
    void skipsForAMissingTool() { TILLVANE_SKIP(testSkips::missing(QStringLiteral("7za (p7zip-full)"))); }
    void skipsForThePlatform()
    {
        TILLVANE_SKIP(testSkips::platform(QStringLiteral("the kernel refuses fanotify permission events")));
    }
    // A reason that names no kind counts as something missing.
    void skipsWithoutAKind() { TILLVANE_SKIP(QStringLiteral("no archiver")); }
};

TILLVANE_GUILESS_TEST_MAIN(TestCommandStandIn)
#include "TestCommandStandIn.moc"
