#pragma once

#include "manager/rules/stickListingRules.h"
#include "manager/tabs/fileTabRows.h"
#include "workers/configurationFileInfoStruct.h"
#include "workers/qmfFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include <QFileInfo>
#include <QHash>
#include <QList>

// The path on the stick that a tab's record stands for: a shape set by its ".shp" file.
QString recordPath(const configurationFileInfoStruct& record);
QString recordPath(const updateFileInfoStruct& record);
QString recordPath(const qmfFileInfoStruct& record);
QString recordPath(const QFileInfo& shpFile);

// One tab of the manager: its records, the rows of its table and its selection. A record comes
// and goes only with its row, so that record i is row i.
template <typename Record> class fileTab : public fileTabRows
{
public:
    const QList<Record>& records() const { return list; }
    int count() const { return int(list.size()); }

    void append(const Record& record, const QStringList& cells, bool isNew)
    {
        addRow(cells, isNew);
        list.append(record);
        ++pathCounts[stickListingRules::stickPathKey(recordPath(record))];
    }

    // An index outside the list removes nothing.
    void removeAt(int index)
    {
        if (index < 0 || index >= count())
            return;
        removeRow(index);
        forget(list.at(index));
        list.removeAt(index);
    }

    // The records that the paths name, removed with their rows at once: each path takes the first
    // record of its own that is left, as one removal after the other would. Returns them in
    // list order.
    QList<Record> removePaths(const QStringList& paths);

    // A record that changed on the stick (a rename, a sent collection), with its new cells.
    void replaceAt(int index, const Record& record, const QStringList& cells)
    {
        if (index < 0 || index >= count())
            return;
        forget(list.at(index));
        list[index] = record;
        ++pathCounts[stickListingRules::stickPathKey(recordPath(record))];
        setRowCells(index, cells);
    }

    // The first record whose path names the file, or -1.
    int indexOfPath(const QString& path) const;
    // Whether a record's path names the file, without a search.
    bool holds(const QString& path) const
    {
        return pathCounts.contains(stickListingRules::stickPathKey(path));
    }

private:
    void forget(const Record& record)
    {
        const auto found = pathCounts.find(stickListingRules::stickPathKey(recordPath(record)));
        if (found != pathCounts.end() && --found.value() <= 0)
            pathCounts.erase(found);
    }

    QList<Record> list;
    // How many records name each path, by its key: a burst's rows and notices look it up once each.
    QHash<QString, int> pathCounts;
};

template <typename Record> int fileTab<Record>::indexOfPath(const QString& path) const
{
    if (!holds(path))
        return -1;
    for (int i = 0; i < count(); ++i) {
        if (stickListingRules::sameStickPath(recordPath(list.at(i)), path))
            return i;
    }
    return -1;
}

template <typename Record> QList<Record> fileTab<Record>::removePaths(const QStringList& paths)
{
    using stickListingRules::stickPathKey;
    QHash<QString, int> notices; // by key, how many records each path may still take
    for (const QString& path : paths) {
        if (holds(path))
            ++notices[stickPathKey(path)];
    }
    QList<int> indexes;
    for (int i = 0; i < count() && !notices.isEmpty(); ++i) {
        const auto found = notices.find(stickPathKey(recordPath(list.at(i))));
        if (found == notices.end())
            continue;
        if (--found.value() == 0)
            notices.erase(found);
        indexes << i;
    }
    QList<Record> removed;
    if (indexes.isEmpty())
        return removed;
    removeRows(indexes);
    QList<Record> kept;
    kept.reserve(count() - indexes.size());
    auto next = indexes.cbegin();
    for (int i = 0; i < count(); ++i) {
        if (next != indexes.cend() && *next == i) {
            forget(list.at(i));
            removed << list.at(i);
            ++next;
        } else {
            kept << list.at(i);
        }
    }
    list.swap(kept);
    return removed;
}
