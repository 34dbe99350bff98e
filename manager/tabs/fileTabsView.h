#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;
class XML_Thread;
class customListView;
class customTabWidget;
class fileAddedIndicator;
class fileTabs;

// The five tabs as the window shows them: the tab widget with a page each, each page's table over
// its shadow, the captions with their file counts and the dots of tabs that received new files.
class fileTabsView : public QObject
{
    Q_OBJECT
public:
    // The tab widget is a child of the window; the tables lie at tableGeometry on their pages.
    fileTabsView(fileTabs& tabModel, XML_Thread& uiTexts, const QRect& geometry, const QRect& tableRect,
                 QWidget* window);

    customTabWidget* tabs() const { return tabWidget; }
    // The tab's table on its page, showing the tab's rows.
    customListView* addTable(int tab, const QStringList& headers, const QList<int>& widths);

    // Tab caption with its file count: "|" breaks the line, "#" takes the count.
    QString buildCaption(const QString& caption, int count);
    void refreshCaption(int tab);

    // A dot on a tab other than the current one; it stays until the tab is shown.
    void highlight(int tab);
    void removeDot(int tab);
    // Null while the tab has none.
    fileAddedIndicator* dot(int tab) const { return dots.value(tab); }

private:
    fileTabs& model;
    XML_Thread& texts;
    const QRect tableGeometry;
    customTabWidget* tabWidget;
    QList<fileAddedIndicator*> dots;
};
