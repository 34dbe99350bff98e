/*
 * Puts the stick listing rules on top of nativeFileSystem: folder listings that refuse linked
 * folders, shape sets that count only with their companion files, job collection names turned into
 * records, and the caption, date and path-key texts the tabs use.
 */
#include "manager/rules/stickListingRules.h"

#include "platform/nativeFileSystem.h"

#include <QLocale>

using nativeFileSystem::joined;

namespace stickListingRules {

namespace {
// Marks a job collection as sent. It is taken out of the name before parsing and out of the
// record's shown name.
const QString sentPrefix = QStringLiteral("TRANSFERED_");

QString fileNameOf(const QString& path)
{
    // With no "/", lastIndexOf gives -1, so the whole path is the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool exists(const QString& path)
{
    return nativeFileSystem::fileStatus(path).kind != nativeFileSystem::EntryKind::Missing;
}

int numberAt(const QString& text, int position, int length)
{
    return text.mid(position, length).toInt(); // no number reads as 0
}
} // namespace

QStringList listEntries(const QString& root, const QString& folder, const QStringList& patterns,
                        entryKinds kinds)
{
    QStringList paths;
    // A folder reached through a link below root lists nothing at all, not even its regular files.
    if (!nativeFileSystem::isLinkFreeBelow(root, folder))
        return paths;
    for (const nativeFileSystem::entry& e : nativeFileSystem::listFolder(folder, patterns)) {
        // Entries of any other kind, links included, are never taken.
        const bool taken =
            e.kind == nativeFileSystem::EntryKind::File ||
            (kinds == entryKinds::FilesAndFolders && e.kind == nativeFileSystem::EntryKind::Folder);
        if (taken)
            paths << joined(folder, e.name);
    }
    return paths;
}

QString shapeCompanionPath(const QString& shpPath, const QString& extension)
{
    const qsizetype nameStart = shpPath.lastIndexOf(QLatin1Char('/')) + 1;
    QString name = shpPath.mid(nameStart);
    // Only the name part is changed, and every ".shp" in it: "a.shp.shp" becomes "a.shx.shx". The
    // folder stays as it is even if it contains ".shp".
    name.replace(QStringLiteral(".shp"), extension);
    return shpPath.left(nameStart) + name;
}

QStringList completeShapeSets(const QString& root, const QString& folder, entryKinds kinds)
{
    QStringList sets;
    // The pattern matches without case, but companions are built with case, so for "FIELD.SHP"
    // each companion is the file itself and the set counts as complete.
    for (const QString& shp : listEntries(root, folder, {QStringLiteral("*.shp")}, kinds)) {
        if (exists(shapeCompanionPath(shp, QStringLiteral(".shx"))) &&
            exists(shapeCompanionPath(shp, QStringLiteral(".dbf"))))
            sets << shp;
    }
    return sets;
}

void getQmfInfoFromFileName(qmfFileInfoStruct& info)
{
    QString name = info.fileName;
    // The prefix and the extension are removed wherever they occur, then the name is split at "_":
    // "filesCollection_S12_25122023_1430.qmf" gives "S12", "25122023", "1430".
    name.remove(sentPrefix);
    name.remove(QStringLiteral(".qmf"));
    name.remove(QStringLiteral("filesCollection_"));
    const QStringList parts = name.split(QLatin1Char('_'));
    if (parts.size() < 3)
        return;
    info.serialNumber = parts.at(0);
    const QString& date = parts.at(1);
    const QString& time = parts.at(2);
    // DDMMYYYY: "25122023" reads as day 25, month 12, year 2023. A day, month or year of 0 is
    // invalid.
    const QDate day(numberAt(date, 4, 4), numberAt(date, 2, 2), numberAt(date, 0, 2));
    // Seconds are always 0, so "1430" gives 14:30:00.
    const QTime clock(numberAt(time, 0, 2), numberAt(time, 2, 2), 0);
    // An impossible time must not pass as midnight: the whole date is then invalid.
    info.exportDate = day.isValid() && clock.isValid() ? QDateTime(day, clock, Qt::LocalTime) : QDateTime();
}

bool jobCollectionRecord(const QString& path, const QString& sentText, const QString& notSentText,
                         qmfFileInfoStruct& record)
{
    // The record is reset first. "NULL" stays only when the name has fewer than three parts, and
    // the return value tests for it.
    record = qmfFileInfoStruct();
    record.fileName = fileNameOf(path);
    record.serialNumber = QStringLiteral("NULL");
    record.filePath = path;
    getQmfInfoFromFileName(record);
    // The prefix is looked for anywhere in the name. Only the shown name loses it; filePath keeps
    // the real one.
    if (record.fileName.contains(sentPrefix)) {
        record.fileName.remove(sentPrefix);
        record.exportState = sentText;
    } else {
        record.exportState = notSentText;
    }
    return record.serialNumber != QLatin1String("NULL");
}

QStringList jobCollectionCells(const qmfFileInfoStruct& record)
{
    return {nativeFileSystem::displayName(record.serialNumber), longDateText(record.exportDate),
            record.exportState};
}

QString buildTabCaption(const QString& caption, int count, const QString& noneOrOneTemplate,
                        const QString& moreThanOneTemplate)
{
    QString text = caption;
    text.replace(QLatin1Char('|'), QLatin1Char('\n'));
    text += QLatin1Char('\n');
    // A count of 0 takes the same template as 1. "#" is replaced after the join, so a "#" in the
    // caption changes too: caption "Jobs|stick", count 3 and template "# files" give
    // "Jobs\nstick\n3 files".
    text += count <= 1 ? noneOrOneTemplate : moreThanOneTemplate;
    text.replace(QLatin1Char('#'), QString::number(count));
    return text;
}

QString shortDateText(const QDateTime& dateTime)
{
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("dd/MM/yyyy - hh:mm")) : QString();
}

QString longDateText(const QDateTime& dateTime)
{
    return dateTime.isValid()
               ? QLocale::system().toString(dateTime, QStringLiteral("dddd d MMMM yyyy, hh:mm"))
               : QString();
}

QDateTime creationTime(const QString& path)
{
    const nativeFileSystem::status status = nativeFileSystem::fileStatus(path);
    return status.birthTime.isValid() ? status.birthTime : status.lastModified;
}

bool sameStickPath(const QString& a, const QString& b)
{
    // A separator is one character in either form, so paths of different lengths can never match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QChar x = a.at(i) == QLatin1Char('\\') ? QLatin1Char('/') : a.at(i);
        const QChar y = b.at(i) == QLatin1Char('\\') ? QLatin1Char('/') : b.at(i);
        if (x != y)
            return false;
    }
    return true;
}

QString stickPathKey(const QString& path)
{
    // "a\b/c" keys as "a/b/c". A path without a backslash is its own key.
    if (!path.contains(QLatin1Char('\\')))
        return path;
    QString key = path;
    return key.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace stickListingRules
