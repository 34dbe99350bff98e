/*
 * Loads Qt's French base translation in the background when the language is "FR", then hands it to
 * the application on install. Any other language leaves the translator null, and install then
 * returns null.
 */
#include "app/qtTranslations.h"

#include "app/logCategories.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {
// The base module holds every dialog the program shows; "qt_fr" would also read the translations
// of modules it never uses.
const QString frenchFile = QStringLiteral("qtbase_fr");
} // namespace

qtTranslations::qtTranslations(const QString& language)
    : translator(language == QLatin1String("FR") ? new QTranslator : nullptr), load([this] {
          if (translator)
              loaded = translator->load(frenchFile, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
      })
{
}

qtTranslations::~qtTranslations()
{
    // Waiting first keeps the loading thread from touching a deleted translator.
    load.wait();
    delete translator;
}

QTranslator* qtTranslations::install()
{
    load.wait();
    if (!translator)
        return nullptr;
    // A failed load or install leaves the translator here, to be deleted by the destructor.
    if (!loaded || !QCoreApplication::installTranslator(translator)) {
        qCDebug(lcApp) << " \n qtTranslations::install() | no Qt translation" << frenchFile << "in"
                       << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        return nullptr;
    }
    qCDebug(lcApp) << " \n qtTranslations::install() | installed" << frenchFile;
    translator->setParent(QCoreApplication::instance());
    QTranslator* installed = translator;
    // Cleared so that the destructor does not delete the translator the application now owns.
    translator = nullptr;
    return installed;
}
