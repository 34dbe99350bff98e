#pragma once

#include "app/XML_Thread.h"
#include "manager/tabs/fileTab.h"
#include "workers/qmfFileInfoStruct.h"

#include <QObject>

class ftpFileTransfertDialog;
class stickFileSystem;

// Sending the selected job collection by FTP, and marking it as sent on the stick once both of
// its files are on the server. The tab and the stick are the window's; the rest of the window
// is reached through the host, so the flow runs without one.
class uploadFlow : public QObject
{
    Q_OBJECT
public:
    // What the flow asks of the window whose job collections it sends.
    class host
    {
    public:
        // The upload dialog for the record at that row, shown over the window; null when none
        // could be shown.
        virtual ftpFileTransfertDialog* openUploadDialog(const qmfFileInfoStruct& record, int row) = 0;
        virtual void watchStickFile(const QString& path) = 0;
        virtual void unwatchStickFile(const QString& path) = 0;
        // Called right before the window's own rename, whose folder notice is then not news.
        virtual void renamingOnStick() = 0;

    protected:
        virtual ~host() = default;
    };

    uploadFlow(fileTab<qmfFileInfoStruct>& tab, const stickFileSystem& stick, host& owner,
               QObject* parent = nullptr);

    // Opens the dialog for the selected row; nothing without a selection.
    void openTransfertWindow();
    // Renames the sent collection with its "TRANSFERED_" prefix and shows it as exported.
    void transfertSucceeded(int successfullyTransferredQmfIndex);

    const QString& pathBeingSent() const { return qmfPathBeingSent; }

private:
    fileTab<qmfFileInfoStruct>& qmfTab;
    const stickFileSystem& stickFiles;
    host& window;
    XML_Thread xmlData;
    // The job collection that the open upload dialog sends; its row may have moved meanwhile.
    QString qmfPathBeingSent;
};
