#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;

// Helpers for the overlay dialogs' tests: the manager's place, the lines in a dialog's scene, the
// end of its fade, and answers given with the real mouse.
namespace overlayDialogTesting {

// Deletes the dialog at the end of a test unless it has deleted itself on close.
template <typename Dialog> class ownedDialog
{
public:
    explicit ownedDialog(Dialog* created) : dialog(created) {}
    ~ownedDialog() { delete dialog.data(); }
    ownedDialog(const ownedDialog&) = delete;
    ownedDialog& operator=(const ownedDialog&) = delete;

    Dialog* get() const { return dialog.data(); }
    Dialog* operator->() const { return dialog.data(); }
    bool isDeleted() const { return dialog.isNull(); }

private:
    QPointer<Dialog> dialog;
};

// Where the tests put the manager: 880 x 650, away from the screen's corner.
QRect managerGeometry();

// Shows the dialog over the manager's place, as the manager's opening slots do.
void showOver(QWidget* dialog, const QRect& geometry = managerGeometry());

// The text lines live in the dialog's scene, not among its children.
QList<QLabel*> sceneLabels(QWidget* dialog);
QLabel* sceneLabel(QWidget* dialog, const QString& objectName);
// The texts from top to bottom.
QStringList sceneTexts(QWidget* dialog);
// Any widget of the scene by its object name (a progress bar ...); null when there is none.
QWidget* sceneWidget(QWidget* dialog, const QString& objectName);
// A line's (or any scene widget's) rectangle in scene coordinates (origin at the dialog's centre).
QRect sceneRect(QWidget* widget);

// Waits until the fade-in has ended; false when it never does.
bool waitForFade(QWidget* dialog);

// A left click on the child of that object name, as the pointer gives it to the dialog's window
// (the dialog itself, or the manager's window that it lies in); the dialog is shown.
bool clickChild(QWidget* dialog, const QString& objectName);

// The language of the texts for the lifetime of the object.
class languageScope
{
public:
    explicit languageScope(const QString& language);
    ~languageScope();
    languageScope(const languageScope&) = delete;
    languageScope& operator=(const languageScope&) = delete;

private:
    QString previous;
};

} // namespace overlayDialogTesting
