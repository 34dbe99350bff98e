#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// A mount table in the kernel's mountinfo form, as read at one moment. Lookups go by the text of
// paths alone: no mounted file system is touched.
class mountTable
{
public:
    struct entry
    {
        QString mountPoint; // clean, without a trailing "/" (except "/" itself)
        QString source;
        QString fsType;
        QString deviceNumber; // "major:minor"
        QString superOptions;
        bool readOnly = false;
    };

    // An unreadable file gives an empty table; lines not in the kernel's form are passed over.
    static mountTable read(const QString& path);

    const QList<entry>& entries() const { return list; }
    // The mount that shows on the point: the last mount on a point hides the ones below it.
    std::optional<entry> onPoint(const QString& point) const;
    // The type of the mount with the longest mount point that the path's text lies in.
    QString fileSystemTypeOf(const QString& path) const;

private:
    QList<entry> list;
    QHash<QString, qsizetype> lastOnPoint;
};
