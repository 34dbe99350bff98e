/*
 * A test program's main that runs the test object under a QGuiApplication, through
 * TILLVANE_ISOLATED_TEST_MAIN with a no-op as its last argument.
 */
#pragma once

#include "support/baseTestMain.h"

#include <QGuiApplication>

#define TILLVANE_GUI_TEST_MAIN(TestObject) TILLVANE_ISOLATED_TEST_MAIN(TestObject, QGuiApplication, (void)0)
