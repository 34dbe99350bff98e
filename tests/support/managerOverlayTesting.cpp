/*
 * Helpers shared by the manager's overlay tests: laying out stick files by their kind, finding a
 * path's row in a tab, clicking the round buttons and grabbing the window with an overlay inside
 * it. Files are written through the stick fixture under the bytes of their encoded name, so names
 * that hold escaped bytes land as those bytes. Clicks are sent to the manager's window at a point
 * mapped from a button view's viewport, so they hit whatever lies on top at that spot, as a user's
 * click would.
 */
#include "support/managerOverlayTesting.h"

#include "manager/tabs/fileTab.h"
#include "manager/usbManagerWidget.h"
#include "platform/nativeFileSystem.h"
#include "widgets/customQGraphicsView.h"
#include "widgets/doubleCircleButtonsContainer.h"
#include "widgets/multiButtonContainer.h"

#include "support/quorixArchiveFixture.h"
#include "support/stickFixture.h"
#include "support/vrcFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace managerOverlayTesting {

bool addStickFile(stickFixture& stick, const QString& relative)
{
    const QByteArray bytes = nativeFileSystem::encodeName(relative);
    if (relative.endsWith(QLatin1String(".vrc"))) {
        // A .vrc under "sprayer/version/" gets update content; a .vrc anywhere else gets
        // configuration content.
        const QByteArray data = relative.startsWith(QLatin1String("sprayer/version/"))
                                    ? vrcFixture::updateFile({})
                                    : vrcFixture::configurationFile({});
        return stick.addFileByBytes(bytes, data);
    }
    if (relative.endsWith(QLatin1String(".qcf")) || relative.endsWith(QLatin1String(".quf"))) {
        // Made beside the stick, then written under the name by its bytes.
        QTemporaryDir pc;
        // The archive is first made under a plain name with the same suffix in a temporary folder,
        // which goes away with pc.
        const QString made = pc.filePath(QStringLiteral("made.") + QFileInfo(relative).suffix());
        const bool ok = relative.endsWith(QLatin1String(".qcf"))
                            ? quorixArchiveFixture::makeExport(made, {{"a.bin", "alpha"}})
                            : quorixArchiveFixture::makePackage(made, {{"fw.bin", "fw"}}, "3_1_4.htm");
        QFile file(made);
        // False when the archiver fails, the made file cannot be read, or the stick write fails.
        return ok && file.open(QIODevice::ReadOnly) && stick.addFileByBytes(bytes, file.readAll());
    }
    return stick.addFileByBytes(bytes, "data");
}

int rowOf(const usbManagerWidget* manager, int tab, const QString& path)
{
    // Returns the first index whose record path equals the path exactly, or -1; being generic, it
    // works over each tab's own record type.
    const auto find = [&path](const auto& records) {
        for (int i = 0; i < records.size(); ++i) {
            if (recordPath(records.at(i)) == path)
                return i;
        }
        return -1;
    };
    switch (tab) {
    case usbManagerWidget::ConfigurationTab:
        return find(manager->configurationRecords());
    case usbManagerWidget::UpdateTab:
        return find(manager->updateRecords());
    case usbManagerWidget::QmfTab:
        return find(manager->qmfRecords());
    case usbManagerWidget::ShpTab:
        return find(manager->shpRecords());
    // Any other tab value, including one out of range, searches the localized spraying records.
    default:
        return find(manager->localizedSprayingRecords());
    }
}

namespace {
void clickInManager(usbManagerWidget* manager, QWidget* viewport, QPoint point)
{
    // The point is mapped into the manager's coordinates because the click is sent to the
    // manager's window handle, so the manager must be a shown top-level window.
    QTest::mouseClick(manager->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      viewport->mapTo(manager, point));
}
} // namespace

void clickRoundButton(usbManagerWidget* manager)
{
    QWidget* viewport = manager->addDeleteButton()->getView()->viewport();
    clickInManager(manager, viewport, viewport->rect().center());
}

void clickRenameButton(usbManagerWidget* manager)
{
    QWidget* viewport = manager->renameSendButtons()->getView()->viewport();
    // Clicks halfway across the rename view's viewport and 40 pixels down from its top, rather
    // than at its centre.
    clickInManager(manager, viewport, QPoint(viewport->width() / 2, 40));
}

bool composeLook(usbManagerWidget* manager, QWidget* dialog, const QString& name, QImage* picture)
{
    // The overlay must be a child of the manager, since only then does grabbing the manager
    // include it.
    if (dialog->parentWidget() != manager)
        return false;
    *picture = manager->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QString folder = qEnvironmentVariable("TILLVANE_LOOK_DIR");
    if (folder.isEmpty())
        return true;
    // mkpath also succeeds when the folder already exists, so pictures pile up there under their
    // names.
    return QDir().mkpath(folder) && picture->save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace managerOverlayTesting
