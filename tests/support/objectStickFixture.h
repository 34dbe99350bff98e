#pragma once

#include "manager/rules/stickLayout.h"
#include "manager/tabs/fileTabs.h"
#include "support/stickFixture.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>

// One of the manager's per-topic objects over a stick, without the window: a stick in a temporary
// folder of its own with the stick's layout, the tabs as a model with real tables, and the
// stick's paths in the globals as the window leaves them when it opens. The globals are put back
// as they were when the fixture goes; make it anew for every test.
class objectStickFixture : public stickFixture
{
public:
    objectStickFixture();
    ~objectStickFixture();

    // The folders that the listing sets in the globals as it goes (configurations, updates, the
    // root), set as a whole listing leaves them. Until then they are empty, so that a test sees
    // the object set them.
    void setListedFolders();
    // A job collection on the stick's root, not yet sent, with its row; false when it cannot be
    // written.
    bool addJobCollection(const QString& name, const QByteArray& data);

    // Where a stand-in window says it lies, for the dialogs placed over it.
    static QRect managerGeometry() { return {100, 50, 880, 650}; }

    // The dialogs a stand-in window was asked to show, kept unshown and deleted with it.
    template <typename Dialog> class keptDialogs : public QList<QPointer<Dialog>>
    {
    public:
        keptDialogs() = default;
        keptDialogs(const keptDialogs&) = delete;
        keptDialogs& operator=(const keptDialogs&) = delete;
        ~keptDialogs()
        {
            for (const QPointer<Dialog>& dialog : std::as_const(*this))
                delete dialog.data();
        }
    };

    stickLayout layout;
    fileTabs tabs;

private:
    QStringList savedGlobals;
    QWidget tableParent;
};
