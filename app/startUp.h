#pragma once

#include <QString>

class QApplication;
class QLocale;

// The steps of start-up, callable one by one so that tests can run them.
void initTillvaneResources();
void logSystemLocale(const QLocale& locale);
QString languageForLocale(const QLocale& locale);
// The windows' icon, and the name of the desktop file installed with the program.
void applyDesktopIdentity();
void recordScreenSize();
void applyApplicationStyleSheet(QApplication& app,
                                const QString& resourcePath = QStringLiteral(":/css/style.css"));
void applyApplicationFont(QApplication& app);
// The single-instance key of the current user for the given temporary folder.
QString instanceKey(const QString& tempFolderPath);

// The file and FTP workers have no parent, and the lanes of sticks that answer may still have
// calls: those still running are let finish, for timeoutMs at most, before the application goes.
void waitForWorkers(int timeoutMs);

int runTillvaneUsbManager(int argc, char** argv);
