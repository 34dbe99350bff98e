/*
 * Defines the six categories; each name is the string a logging rule selects.
 */
#include "app/logCategories.h"

Q_LOGGING_CATEGORY(lcApp, "tillvane.app")
Q_LOGGING_CATEGORY(lcDrives, "tillvane.drives")
Q_LOGGING_CATEGORY(lcManager, "tillvane.manager")
Q_LOGGING_CATEGORY(lcPlatform, "tillvane.platform")
Q_LOGGING_CATEGORY(lcWidgets, "tillvane.widgets")
Q_LOGGING_CATEGORY(lcWorkers, "tillvane.workers")
