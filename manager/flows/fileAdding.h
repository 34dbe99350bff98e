#pragma once

#include "app/XML_Thread.h"
#include "workers/configurationFileInfoStruct.h"
#include "workers/qmfFileInfoStruct.h"
#include "workers/updateFileInfoStruct.h"

#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QStringList>

class QMimeData;
class QWidget;
class copyQueue;
class shpOrLocalizedSprayingDialog;
class fileTabs;
struct stickLayout;

// Adding files to the stick, by the file dialog or by a drop: each path goes by its kind to its
// add. Packages and job collections go through the copy queue, Solvik files to a worker of their
// own, licences and shape sets are copied on the stick's lane; the Quorix exports and what the
// workers find are the window's, reached through the host.
class fileAdding : public QObject
{
    Q_OBJECT
public:
    // What the adds ask of the window they add for.
    class host
    {
    public:
        // The window the file dialog and the questions open over.
        virtual QWidget* dialogParent() = 0;
        // An overlay covers the window already: a question stacks on it.
        virtual bool overlayShown() const = 0;
        // Shows the question over the window, blurred beneath it; its end takes the blur away.
        virtual void showQuestion(shpOrLocalizedSprayingDialog* dialog) = 0;
        // The Quorix steps: an export to copy and read, a free name on the stick, a copied
        // package to read (queueEntry: its worker, whose turn ends with the reading).
        virtual void addQuorixExport(const QFileInfo& chosen) = 0;
        virtual QString freeStickName(const QString& path, const QString& extension) = 0;
        virtual void packageCopied(QObject* queueEntry, const QString& path) = 0;
        // What the Solvik add read, or the two updates for one device it found.
        virtual void solvikUpdateRead(const updateFileInfoStruct& info, bool isNew) = 0;
        virtual void solvikConfigurationRead(const configurationFileInfoStruct& info, bool isNew) = 0;
        virtual void updateConflict(const QList<updateFileInfoStruct>& pair) = 0;
        virtual void jobCollectionCopied(const qmfFileInfoStruct& info) = 0;
        // A licence joined the tab model's list.
        virtual void licenceAdded() = 0;
        // A shape set is on the stick: its row, its tab's caption and dot.
        virtual void shapeSetAdded(const QFileInfo& shpFile, bool isDoseModulation) = 0;
        virtual void watchStickFile(const QString& path) = 0;
        // The stick card's free space, read again.
        virtual void refreshFreeSpace() = 0;

    protected:
        virtual ~host() = default;
    };

    fileAdding(fileTabs& tabs, const stickLayout& stick, copyQueue& copies, host& owner,
               QObject* parent = nullptr);

    // The dropped local files of the kinds the stick takes, at most a few dozen.
    void handleDropData(const QMimeData* mimeData);
    void displaySelectFileDialog();
    // Sends each path by its kind to its add; the stick card's free space is read after.
    void addSelectedFiles(const QStringList& fileAbsolutePath_List);
    void addNewQmfFile(const QFileInfo& chosenFile);
    void addNewLicFile(const QFileInfo& chosenFile);
    // Asks whether the set is a variable-rate or a localized-spraying one; the answer adds it.
    void shpOrLocalizedSprayingFile(const QFileInfo& currentShpFile);
    void addDoseModulationFile(const QFileInfo& shpFile);
    void addLocalizedSprayingFile(const QFileInfo& shpFile);

private:
    void copyShpFiles(const QFileInfo& shpFile, bool isDoseModulation);

    fileTabs& tabModel;
    const stickLayout& layout;
    copyQueue& copies;
    host& window;
    XML_Thread xmlData;
};
