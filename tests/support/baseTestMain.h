#pragma once

#include "app/globals.h"
#include "platform/tempFolder.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

// Every test runs with the program's resources and English texts, and with a runtime folder of its
// own: the temporary folder, the instance key and whatever the test starts never meet those of
// another run on the machine. A test of code without windows runs in a QCoreApplication (one whose
// code loads images in a QGuiApplication: support/guiTestMain.h); started runs once the
// application stands.
#define TILLVANE_ISOLATED_TEST_MAIN(TestObject, Application, started)                                        \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QTemporaryDir testRuntime;                                                                           \
        if (!testRuntime.isValid())                                                                          \
            return 2;                                                                                        \
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(testRuntime.path()));                                   \
        Q_INIT_RESOURCE(resources);                                                                          \
        Application app(argc, argv);                                                                         \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        currentLanguage = QStringLiteral("UK");                                                              \
        tillvaneTempPath = tempFolder::path();                                                               \
        started;                                                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

#define TILLVANE_GUILESS_TEST_MAIN(TestObject)                                                               \
    TILLVANE_ISOLATED_TEST_MAIN(TestObject, QCoreApplication, (void)0)
