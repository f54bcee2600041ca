#pragma once
// The catalogue's page services over the product model's documents: a product's pages are a
// TProductMultiPageDef built from its "conf" page descriptions. The start-up installs it once
// (InstallModelCataloguePages) before the application object and its catalogue are made: the
// catalogue hands its documents back to it when it is freed. Tests install it the same way.

#include "app/catalogue/catalogue_pages.h"

namespace woc {

class TModelCataloguePages : public ICataloguePages {
public:
    TProductMultiPageDef* NewDocument() override;
    void FreeDocument(TProductMultiPageDef* document) override;
    TProductMultiPageDef* CopyDocument(const TProductMultiPageDef& source) override;
    void AddConfPages(TProductMultiPageDef& document, const TXMLNode& conf, const QString& baseFolder,
                      const QByteArray& maskFile, int pageCount, const QByteArray& fullId) override;
    int GetPageCount(const TProductMultiPageDef& document) override;
    TPageDef* GetPage(const TProductMultiPageDef& document, int index) override;
    bool IsCalendarPage(const TPageDef& page) override;
    QByteArray GetDefaultBackgroundColor(const TPageDef& page) override;
    void SetFitInLayout(TPageDef& page, bool on) override;
    void SetFillInLayout(TPageDef& page, bool on) override;
    bool ReplaceInPhotoFileNames(TAreaDef& area, const QString& oldText, const QString& newText,
                                 int32_t highestUsage, int32_t lowestUsage, bool fitIn) override;
    void SetPhotoFile(TAreaDef& area, const QString& fileName, bool fitIn) override;
};

// The process-wide instance, installed with SetCataloguePages.
void InstallModelCataloguePages();

} // namespace woc
