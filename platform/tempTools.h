#pragma once

#include <QString>
#include <QStringList>

// The two outside tools that the program carries in its resources and runs from the temporary
// folder: the archiver launcher "7za" and the eject helper "USB_Disk_Eject".
namespace tempTools {

QString archiverName();
QString ejectToolName();
QStringList toolNames();

// Copies each tool into the temporary folder unless a whole copy is already there, owner read and
// execute only. The folder is created (mode 0700) when missing and refused when it is not ours.
// Whatever stands in a tool's place and is not our copy (a link, a file of someone else, a file
// with other content) is removed first, so a run never goes through a link. A tool that cannot
// be copied is logged as " Cannot copy <resource> to <target>". True when both tools are ready.
bool prepare(const QString& tempPath);

// True when the path holds our copy of the tool: a regular file of ours with one link, the
// resource's bytes and owner read and execute.
bool isWholeCopy(const QString& toolName, const QString& path);

} // namespace tempTools
