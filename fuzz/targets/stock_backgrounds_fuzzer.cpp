// The stock background inventory "Backgrounds.dat" in any stored form: the list with and without
// a keyword filter, then every filter, the child-file lookup and the size clamp.
#include "fuzz/fuzz_target.h"

#include "app/catalogue/stock_background.h"
#include "foundation/xml/xml_dom.h"

#include <exception>

// Builds the background list twice from one parsed document, first with a null keyword pointer and
// then with two keywords, and puts the same queries to each list. The filter values come from the
// list itself, so the lookups ask for what it reported. Nothing is caught here, so an exception
// from the list ends the run.
WOC_FUZZ_TARGET(stock_backgrounds)
{
    woc::fuzz::EnsureFuzzEnvironment();
    const std::unique_ptr<woc::TXMLDocument> document = woc::fuzz::ReadDataFileDocument(data, size);
    if (!document)
        return 0;
    const QStringList filter{QStringLiteral("books"), QStringLiteral("#P.Q")};
    for (const QStringList* keywords : {static_cast<const QStringList*>(nullptr), &filter}) {
        woc::TBackgroundList list(*document, keywords, "P.Q");
        // Inclusive at both ends, and relies on the filter types being consecutive values.
        for (int type = woc::bftKeywords; type <= woc::bftExclusiveIds; ++type) {
            for (const QString& value : list.GetFilterValues(type))
                (void)list.GetFilteredBackgrounds(type, value, "P.Q.R");
            (void)list.GetFilteredBackgrounds(type, QStringLiteral("All "), "P");
        }
        for (int i = 0; i < list.Count(); ++i) {
            QString file;
            (void)list.IsValidFile(list.Items(i)->ExpandedFileName);
            // ChildFiles can be null, and first() must not be called on an empty list.
            if (list.Items(i)->ChildFiles && !list.Items(i)->ChildFiles->isEmpty())
                (void)list.FindByChildFile(list.Items(i)->ChildFiles->first(), file);
        }
        int32_t width = 1000;
        int32_t height = 700;
        list.ClampToBackgroundMaxSize(width, height);
    }
    return 0;
}
