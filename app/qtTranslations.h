#pragma once

#include "app/startUpTask.h"

#include <QString>

class QTranslator;

// Qt's own texts (the buttons and labels of its standard dialogs, such as the file dialog) in the
// program's language: the system's translation of Qt's base module. English, Qt's own language,
// needs none. The file is read on a thread of its own while start-up goes on.
class qtTranslations
{
public:
    explicit qtTranslations(const QString& language);
    ~qtTranslations();
    qtTranslations(const qtTranslations&) = delete;
    qtTranslations& operator=(const qtTranslations&) = delete;

    // Waits for the reading and installs the translation into the application, which then owns
    // it; null when there is none to install (English, or no translation on the system).
    QTranslator* install();

private:
    QTranslator* translator = nullptr;
    bool loaded = false;
    startUpTask load;
};
