/*
 * Looks up UI texts in an XML catalogue keyed by category, tag and language. Each catalogue file
 * is parsed once per path into a flat hash that all callers share read-only, and a mutex guards
 * that per-path cache. The path sits behind its own mutex, so it can be changed between lookups.
 * getUIText splits a two-part request, fetches the parsed catalogue for the current path, and
 * appends currentLanguage to form the key.
 */
#include "app/XML_Thread.h"

#include "app/globals.h"
#include "app/logCategories.h"

#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <memory>

namespace {
// Guards catalogPathStorage; readers get a copy taken under the lock.
QMutex catalogPathMutex;
QString& catalogPathStorage()
{
    // A function-local static, so the default path exists on first use whatever the start-up
    // order.
    static QString path = QStringLiteral(":/xml/UI_TextData.xml");
    return path;
}

// A parsed catalogue: "Category/Tag/Language" to its text, as a walk from the top that takes the
// first element of each name would find it.
using catalogTexts = QHash<QString, QString>;

std::shared_ptr<const catalogTexts> parseCatalog(QFile& file)
{
    QDomDocument document;
    // Parse errors are ignored: the lookup runs on whatever tree was built.
    document.setContent(&file);
    auto texts = std::make_shared<catalogTexts>();
    // Holds category names and "Category/Tag" keys already met, so a repeated category or tag
    // element is skipped whole.
    QSet<QString> seen; // only the first element of a name is ever looked into
    const auto firstOfName = [&seen](const QString& key) {
        if (seen.contains(key))
            return false;
        seen.insert(key);
        return true;
    };
    const QDomElement top = document.documentElement();
    for (QDomElement category = top.firstChildElement(); !category.isNull();
         category = category.nextSiblingElement()) {
        if (!firstOfName(category.tagName()))
            continue;
        for (QDomElement text = category.firstChildElement(); !text.isNull();
             text = text.nextSiblingElement()) {
            const QString textKey = category.tagName() + QLatin1Char('/') + text.tagName();
            if (!firstOfName(textKey))
                continue;
            for (QDomElement language = text.firstChildElement(); !language.isNull();
                 language = language.nextSiblingElement()) {
                const QString key = textKey + QLatin1Char('/') + language.tagName();
                // The first language element wins: with two UK elements under one tag, only the
                // first is kept.
                if (!texts->contains(key))
                    texts->insert(key, language.text());
            }
        }
    }
    return texts;
}

// Each catalogue is parsed once per path; a file that cannot be opened is tried again next time.
std::shared_ptr<const catalogTexts> catalogAt(const QString& path)
{
    static QMutex cacheMutex;
    static QHash<QString, std::shared_ptr<const catalogTexts>> cache;
    QMutexLocker lock(&cacheMutex);
    if (const auto found = cache.constFind(path); found != cache.constEnd())
        return found.value();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // Parsing happens under the cache lock, so simultaneous first callers wait and the file is
    // parsed only once.
    auto texts = parseCatalog(file);
    cache.insert(path, texts);
    return texts;
}
} // namespace

XML_Thread::XML_Thread(QObject* parent) : QThread(parent) {}

XML_Thread::~XML_Thread() = default;

QString XML_Thread::notFoundText()
{
    return QStringLiteral("Requested Text DOES NOT Exist in : UI_TextData.xml");
}

void XML_Thread::setCatalogPath(const QString& path)
{
    QMutexLocker lock(&catalogPathMutex);
    catalogPathStorage() = path;
}

QString XML_Thread::catalogPath()
{
    QMutexLocker lock(&catalogPathMutex);
    return catalogPathStorage();
}

QString XML_Thread::getUIText(const QString& request)
{
    const QStringList parts = request.split(QLatin1Char('/'));
    // "Dialogs/selectUsbDrive" gives two parts; "Dialogs" or "a/b/c" is returned unchanged.
    if (parts.size() != 2) {
        qCDebug(lcApp) << "!!! BAD REQUEST : Missing categotyToSearch or tagToSearch !!! REQUEST : "
                       << request;
        return request;
    }
    const QString& category = parts.at(0);
    const QString& tag = parts.at(1);

    const std::shared_ptr<const catalogTexts> texts = catalogAt(catalogPath());
    // An unreadable catalogue answers with an empty string, which differs from the not-found text.
    if (!texts) {
        qCDebug(lcApp) << "getUIText() from extraText / Could not open XML File extraText.xml";
        return QString();
    }
    // "/tag" or "cat/" splits into two parts but has an empty side, so it falls through to the
    // not-found text.
    if (!category.isEmpty() && !tag.isEmpty()) {
        // With currentLanguage "UK", "Dialogs/appAlreadyRunning" looks up
        // "Dialogs/appAlreadyRunning/UK".
        const auto found = texts->constFind(request + QLatin1Char('/') + currentLanguage);
        if (found != texts->constEnd())
            return found.value();
    }

    qCDebug(lcApp) << "XML_Thread::getUIText() | Requested Text DOES NOT Exist in : / " << category << tag;
    return notFoundText();
}
