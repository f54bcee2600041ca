/*
 * Loads the exchange settings document and builds the article list from it. A newly read document
 * replaces the held one before the articles are rebuilt, so after a missing file they are built
 * again from the document already held. Each article is made by the class registered for its type
 * and then reads its own element.
 */
#include "app/catalogue/exchange_settings.h"

#include "foundation/log/log.h"
#include "foundation/resources/ec_resource_manager.h"
#include "foundation/xml/value_types.h"
#include "foundation/xml/xml_doc.h"
#include "foundation/xml/xml_dom.h"

#include <stdexcept>

namespace woc {

namespace {

QByteArray ReasonOf(const std::exception& e)
{
    // EAppException carries its text in Message, which is turned into UTF-8 for the log; others
    // give what().
    if (const auto* app = dynamic_cast<const EAppException*>(&e))
        return app->Message.toUtf8();
    return QByteArray(e.what());
}

} // namespace

void ReadExchangeArticles(const TXMLDocument& document, TXchgList& articles)
{
    // Cleared before the root is checked, so a document without a root leaves an empty list.
    articles.clear();
    const TXMLNode root = document.DocumentElement();
    if (!root)
        return;
    int position = 0;
    for (int i = 0; i < root.ChildCount(); ++i) {
        const TXMLNode element = root.Child(i);
        if (!element.IsElement() || element.NodeName().compare("xchg", Qt::CaseInsensitive) != 0)
            continue;
        // Counts xchg elements only, from 1: in a comment, an xchg, another element and an xchg,
        // the last is number 2.
        ++position;
        try {
            if (!element.HasAttribute("type"))
                throw EAppException(100, 3, QStringLiteral("\"type\" not defined for xchg"));
            const TXchgClass articleClass = FindXchgClass(GetAttrStrDef(element, "type", {}));
            if (!articleClass)
                throw std::runtime_error("no article class is registered");
            std::unique_ptr<TXchg> article = articleClass();
            article->LoadFromXml(element);
            // Added only after its reading succeeded, so no half-read article enters the list.
            articles.push_back(std::move(article));
        } catch (const std::exception& e) {
            // The articles after this one are not read; the products they stand for will be
            // pruned from the catalogue, so the log says where the list was cut.
            LogMessage("XChg.dat: reading stopped at xchg element " + QByteArray::number(position) + " (id \""
                       + GetAttrStrSafe(element, "id", {}) + "\"): " + ReasonOf(e));
            return;
        }
    }
}

void ReadExchangeSettings(TExchangeSettings& settings, TECResourceManager& resources)
{
    const QString name = QString::fromLatin1(kExchangeSettingsFile);
    if (resources.ResourceExists(name)) {
        std::unique_ptr<QBuffer> stream = resources.GetResourceStream(name);
        std::unique_ptr<TXMLDocument> document = ReadXMLDocument(stream.get());
        // Replaced only once a new document exists; an exception while reading leaves the old one
        // and its articles.
        if (document)
            settings.Document = std::move(document);
    }
    if (!settings.Document)
        throw std::runtime_error("could not read from Xchg.dat");
    ReadExchangeArticles(*settings.Document, settings.Articles);
}

} // namespace woc
