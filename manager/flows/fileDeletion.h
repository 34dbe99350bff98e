#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class deleteFileDialog;
class fileTabs;
struct stickLayout;

// Deleting a tab's file after the overlay's question. The answers only remove files: the row goes
// when the watcher reports the removal. The dialog is shown over the window through the host.
class fileDeletion : public QObject
{
    Q_OBJECT
public:
    // What the deletion asks of the window whose files it removes.
    class host
    {
    public:
        // Where the question's dialog lies over.
        virtual QRect managerGeometry() const = 0;
        // Shows the question over the window; its close reaches the window's overlay protocol.
        virtual void showDeleteQuestion(deleteFileDialog* dialog) = 0;

    protected:
        virtual ~host() = default;
    };

    fileDeletion(const fileTabs& tabs, const stickLayout& layout, host& owner, QObject* parent = nullptr);

    // Asks about the selected row of each tab that has one.
    void deleteButtonPressed();
    // The question for the row; nothing for an index outside the tab.
    void deleteConfigurationFile(int configurationFileIndexToDelete);
    void deleteUpdateFile(int updateFileIndexToDelete);
    void deleteQmfFile(int qmfFileIndexToDelete);
    void deleteShpFile(int shpFileIndexToDelete, bool isModulationFile);
    // The answers: the file goes only when the row still stands for the file asked about.
    void handleDeleteUpdateFile(int updateFileIndexToDelete);
    void handleDeleteConfigurationFile(int configurationFileIndexToDelete);
    void handleDeleteQmfFile(int qmfFileIndexToDelete);
    void handleDeleteShpFile(int shpFileIndexToDelete, bool isDoseModulation);

    // The stick path of the file the open dialog asks about; empty once answered.
    const QString& pendingTarget() const { return deletionTargetPath; }

private:
    // The question before the row's file leaves the stick, with the dialog of the record's kind
    // (kind: the shape-set flag); Delete reaches the handler. Remembers the file it asks about.
    template <typename Record, typename Answer, typename Handler, typename... Kind>
    void askToDelete(const QList<Record>& records, int index, Answer answer, Handler handler, Kind... kind);
    // The path of the row's record when the row still stands for the file the dialog asked
    // about, else empty: the watcher may have changed the list while the dialog was open.
    template <typename Record>
    QString deletionTarget(const QList<Record>& records, int index, const char* handler);

    const fileTabs& tabModel;
    const stickLayout& layout;
    host& window;
    QString deletionTargetPath;
};
