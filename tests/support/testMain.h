#pragma once

#include "app/globals.h"
#include "app/startUp.h"

#include <QApplication>
#include <QtTest>

// Every test runs with the program's resources, English texts and the recorded screen size.
#define TILLVANE_TEST_MAIN(TestObject)                                                                       \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        initTillvaneResources();                                                                             \
        QApplication app(argc, argv);                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        currentLanguage = QStringLiteral("UK");                                                              \
        recordScreenSize();                                                                                  \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
