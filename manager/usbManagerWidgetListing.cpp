// Filling the tabs from the stick: stickListing holds the steps; the window lends it the captions
// and the new-file dots (shared with the Quorix rows) and the licence label.
#include "manager/usbManagerWidget.h"

#include "manager/flows/stickListing.h"
#include "manager/rules/stickListingRules.h"
#include "widgets/multiButtonContainer.h"

#include <QLabel>

// There are three cases: empty text removes the label, an existing label takes the new text, and
// otherwise a new label is built.
void usbManagerWidget::showLicenceText(const QString& text)
{
    if (text.isEmpty()) {
        // Deleting a null pointer does nothing, so empty text with no label is harmless. Resetting
        // the pointer keeps the null checks in slideContent and here correct.
        delete licFileLabel;
        licFileLabel = nullptr;
        return;
    }
    if (licFileLabel) {
        licFileLabel->setText(text);
        return;
    }
    licFileLabel = new QLabel(text, this);
    licFileLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label is placed a window width left of the add/delete buttons plus 100. With the buttons
    // at x 700 and windowWidth 1024, x is 700 − 1024 + 100 = −224. It is 480 by 20 pixels, 50
    // pixels above the window's bottom.
    licFileLabel->setGeometry(addDeleteButtonContainer->x() - windowWidth + 100, windowHeight - 50, 480, 20);
    licFileLabel->setStyleSheet(QString::fromLatin1(labelStyleSheet));
    licFileLabel->show();
}

// The static rule fills info in place from the file name it already holds.
void usbManagerWidget::getQmfInfoFromFileName(qmfFileInfoStruct& info)
{
    stickListingRules::getQmfInfoFromFileName(info);
}

// Each add and append call forwards to listing, passing isNew unchanged.
void usbManagerWidget::addConfigurationInfoLine(const configurationFileInfoStruct& info, bool isNew)
{
    listing->addConfigurationInfoLine(info, isNew);
}

void usbManagerWidget::addUpdateInfoLine(const updateFileInfoStruct& info, bool isNew)
{
    listing->addUpdateInfoLine(info, isNew);
}

void usbManagerWidget::addDoseModulationInfoLine(const QFileInfo& shpFile, bool isNew)
{
    listing->addDoseModulationInfoLine(shpFile, isNew);
}

void usbManagerWidget::addLocalizedSprayingInfoLine(const QFileInfo& shpFile, bool isNew)
{
    listing->addLocalizedSprayingInfoLine(shpFile, isNew);
}

void usbManagerWidget::addNewVrcUpdateInfo(const updateFileInfoStruct& info, bool isNew)
{
    listing->addNewVrcUpdateInfo(info, isNew);
}

void usbManagerWidget::addNewVrcConfigurationInfo(const configurationFileInfoStruct& info, bool isNew)
{
    listing->addNewVrcConfigurationInfo(info, isNew);
}

void usbManagerWidget::appendVrcConfiguration(const configurationFileInfoStruct& info, bool isNew)
{
    listing->appendVrcConfiguration(info, isNew);
}

void usbManagerWidget::appendVrcUpdate(const updateFileInfoStruct& info, bool isNew)
{
    listing->appendVrcUpdate(info, isNew);
}
