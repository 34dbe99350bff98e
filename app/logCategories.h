#pragma once

#include <QLoggingCategory>

// One category per folder of the program, "tillvane.<folder>", so that a run can show or silence
// one part of the log (QT_LOGGING_RULES="tillvane.manager.debug=false").
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcDrives)
Q_DECLARE_LOGGING_CATEGORY(lcManager)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcWidgets)
Q_DECLARE_LOGGING_CATEGORY(lcWorkers)
