#pragma once

#include <QString>

// Process-wide state. Written on the GUI thread only: start-up sets the first group before any
// window exists, the manager fills the stick paths. Worker threads take copies, never references.

extern const QString softwareVersion;
// Per-user temporary folder, ending in "/"; fixed by start-up before anything uses it.
extern QString tillvaneTempPath;
extern QString currentLanguage;
extern int screenWidth;
extern int screenHeight;

extern QString configuration_globalPath;
extern QString myVrcUpdateDirPath;
extern QString rootDirectory_globalPath;
extern QString vrcUpdateDirectory_globalPath;
extern QString doseModulationDirectory_globalPath;
extern QString localizedSprayingDirectory_globalPath;
