#pragma once

#include "app/globals.h"
#include "app/startUp.h"
#include "platform/tempFolder.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

// Every test runs with the program's resources, English texts and the recorded screen size, and
// with a runtime folder of its own: the temporary folder, the instance key and whatever the test
// starts never meet those of another run on the machine.
#define TILLVANE_TEST_MAIN(TestObject)                                                                       \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QTemporaryDir testRuntime;                                                                           \
        if (!testRuntime.isValid())                                                                          \
            return 2;                                                                                        \
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(testRuntime.path()));                                   \
        initTillvaneResources();                                                                             \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        currentLanguage = QStringLiteral("UK");                                                              \
        tillvaneTempPath = tempFolder::path();                                                               \
        recordScreenSize();                                                                                  \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
