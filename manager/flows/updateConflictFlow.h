#pragma once

#include "workers/updateFileInfoStruct.h"

#include <QList>
#include <QObject>
#include <QRect>

class fileConflictDialog;
class fileTabs;
struct stickLayout;

// A Solvik update added under a name that the stick's update folder already holds. Yes replaces
// the stick's file by the new one; Cancel leaves both. The question is shown over the window, and
// the new file's row is added by the window's listing, both through the host.
class updateConflictFlow : public QObject
{
    Q_OBJECT
public:
    // What the conflict asks of the window whose update tab it changes.
    class host
    {
    public:
        virtual QRect managerGeometry() const = 0;
        // Whether an overlay is shown already: else the question dims the window itself.
        virtual bool overlayShown() const = 0;
        // Shows the question over the window; no button opened it, so no hover is reset.
        virtual void showConflictQuestion(fileConflictDialog* dialog) = 0;
        virtual void unwatchStickFile(const QString& path) = 0;
        virtual void refreshCaption(int tab) = 0;
        // The selection went: the action buttons follow.
        virtual void refreshActionButtons() = 0;
        // A worker that writes the stick outside the copy queue, counted until it is destroyed.
        virtual void countStickWriter(QObject* worker) = 0;
        // The row of the update that replaced the stick's file.
        virtual void updateAdded(const updateFileInfoStruct& info, bool isNew) = 0;

    protected:
        virtual ~host() = default;
    };

    updateConflictFlow(fileTabs& tabs, const stickLayout& layout, host& owner, QObject* parent = nullptr);

    // The question for the pair (the stick's file, the added one); nothing for any other list.
    void displayFileConflictWindow(const QList<updateFileInfoStruct>& myUpdateFileInfoList);
    // Yes: the stick's file goes and the added one is copied in its place, unless either changed
    // while the question was open.
    void handleFileConflict(const QList<updateFileInfoStruct>& myUpdateFileInfoList);

private:
    // Removes the row, the record and the file of the stick's update; true when the file went.
    bool findAndRemovedUpdateFile(const updateFileInfoStruct& myUpdateFileInfo);

    fileTabs& tabModel;
    const stickLayout& layout;
    host& window;
};
