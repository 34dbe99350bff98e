/*
 * Defines the process-wide values; the language starts as "UK" and the screen size as 0 until
 * start-up sets them.
 */
#include "app/globals.h"

const QString softwareVersion = QStringLiteral("version 1.1");
QString tillvaneTempPath;
QString currentLanguage = QStringLiteral("UK");
int screenWidth = 0;
int screenHeight = 0;

QString configuration_globalPath;
QString myVrcUpdateDirPath;
QString rootDirectory_globalPath;
QString vrcUpdateDirectory_globalPath;
QString doseModulationDirectory_globalPath;
QString localizedSprayingDirectory_globalPath;
