#pragma once

#include "support/baseTestMain.h"

#include "app/startUp.h"

#include <QApplication>

// A test of the windows runs in a QApplication, with the recorded screen size.
#define TILLVANE_TEST_MAIN(TestObject)                                                                       \
    TILLVANE_ISOLATED_TEST_MAIN(TestObject, QApplication, recordScreenSize())
