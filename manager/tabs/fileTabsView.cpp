/*
 * Builds the tab widget with one empty page per tab, each captioned from the UI texts by the keys
 * below. addTable then lays a table over its shadow backing on a page and hands the table to that
 * tab's rows, which drive it from then on. Captions are rebuilt from the model's count. A dot
 * marks new files on a tab that is not shown, and dots keeps one slot per tab, null while that tab
 * has no dot.
 */
#include "manager/tabs/fileTabsView.h"

#include "app/XML_Thread.h"
#include "app/logCategories.h"
#include "app/styleSheetFile.h"
#include "manager/customTabWidget.h"
#include "manager/fileAddedIndicator.h"
#include "manager/rules/stickListingRules.h"
#include "manager/tabs/fileTabs.h"
#include "widgets/customListView.h"

#include <QColor>
#include <QGraphicsDropShadowEffect>

namespace {
// Indexed by Tab number, so the order must match the enum; the static_assert below keeps the
// counts equal.
const char* const captionKeys[] = {"Dialogs/configurationFiles", "Dialogs/updateFiles", "Dialogs/qmfFiles",
                                   "Dialogs/shpFiles", "Dialogs/localizedSprayingFiles"};
static_assert(std::size(captionKeys) == fileTabs::TabCount);

void applyDropShadow(QWidget* widget)
{
    // Parented to the widget, so it is deleted with it; black at alpha 75, spread evenly around
    // with no offset.
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 75));
    shadow->setBlurRadius(50);
    widget->setGraphicsEffect(shadow);
}
} // namespace

fileTabsView::fileTabsView(fileTabs& tabModel, XML_Thread& uiTexts, const QRect& geometry,
                           const QRect& tableRect, QWidget* window)
    : QObject(window), model(tabModel), texts(uiTexts), tableGeometry(tableRect),
      tabWidget(new customTabWidget(window)), dots(fileTabs::TabCount, nullptr)
{
    const QString tabStyle = readStyleSheet(QStringLiteral(":/css/TabStyle.css"));
    for (const char* key : captionKeys)
        tabWidget->addTab(new QWidget(),
                          texts.getUIText(QString::fromLatin1(key))); // the tab widget owns the page
    tabWidget->setGeometry(geometry);
    tabWidget->setStyleSheet(tabStyle);
}

customListView* fileTabsView::addTable(int tab, const QStringList& headers, const QList<int>& widths)
{
    QWidget* page = tabWidget->widget(tab);
    // The shadow lies on a still backing under the table: on the table itself, each row that
    // comes or goes would blur the whole table again, which stalls the window in a burst.
    auto* shadowBacking = new QWidget(page);
    // The backing takes the table's exact geometry, so the shadow falls around the table's
    // outline.
    shadowBacking->setGeometry(tableGeometry);
    shadowBacking->setAutoFillBackground(true);
    applyDropShadow(shadowBacking);
    shadowBacking->show();
    // Created after the backing, so as the later sibling it is drawn over it.
    auto* table = new customListView(headers, widths, tableGeometry, page);
    table->show();
    // From here on the rows' signals update this table, so this must come before the tab's first
    // row is added.
    model.rows(tab)->setTable(table);
    return table;
}

QString fileTabsView::buildCaption(const QString& caption, int count)
{
    return stickListingRules::buildTabCaption(caption, count,
                                              texts.getUIText(QStringLiteral("Dialogs/NoneOrOneFile")),
                                              texts.getUIText(QStringLiteral("Dialogs/MoreThanOneFile")));
}

void fileTabsView::refreshCaption(int tab)
{
    if (tab < 0 || tab >= fileTabs::TabCount)
        return;
    tabWidget->setTabText(
        tab, buildCaption(texts.getUIText(QString::fromLatin1(captionKeys[tab])), model.count(tab)));
}

void fileTabsView::highlight(int tab)
{
    // dots was sized to TabCount in the constructor, so this also rejects any tab outside the
    // five.
    if (tab < 0 || tab >= dots.size())
        return;
    // A tab gets no second dot, and the tab already shown gets none.
    if (dots.at(tab) || tabWidget->currentIndex() == tab)
        return;
    auto* dot = new fileAddedIndicator(tabWidget);
    // Each tab's dot sits 160 pixels further right: tab 0 at x 147, tab 2 at x 467, 2 pixels from
    // the top.
    dot->setGeometry(160 * tab + 147, 2, 10, 10);
    qCDebug(lcManager) << " fileAddedIndicator CONSTRUCTOR | geometry :" << dot->geometry();
    dot->show();
    dots[tab] = dot;
}

void fileTabsView::removeDot(int tab)
{
    if (tab < 0 || tab >= dots.size())
        return;
    // Deleting a null pointer does nothing, so a tab without a dot goes through unchanged.
    delete dots.at(tab);
    dots[tab] = nullptr;
}
