#pragma once
// The photo book: a multi-page document whose first page is the cover, with its page-count
// range, cover and inner-page options, spine and the links to the automatic-layout database.

#include "model/documents/multi_page_def.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

class TPhotoBookDef : public TMultiPageDef {
public:
    TPhotoBookDef();
    // Frees the five cut rectangles, then the base.
    ~TPhotoBookDef() override;

    // ---- Overrides, in the base's order of declaration ----
    bool HasCoverTexts() const override;
    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    void InternalSaveTo(const TXMLNode& node, const TSaveParams& params) override;
    int GetMinPageCount() const override;
    int GetMaxPageCount() const override;
    QByteArray GetDocumentClass() const override;
    int IndexOfPageCountChoice(int value, const QStringList& list) const override;
    std::unique_ptr<QStringList> GetPageCountChoices() override;
    std::unique_ptr<QStringList> GetPageCountChoicesWithDefault(int& defaultIndex) override;
    int CountPictureFiles() override;
    void Assign(const TMultiPageDef* source, uint32_t flags) override;
    TXMLNode FindRootNode(const TXMLDocument& document) const override;
    bool IsBookDocument() const override;
    bool LoadFrom(const TXMLNode& node, const QString& picturePath, int64_t& version, float progressFrom,
                  float progressTo, const TFileCheck& check) override;
    TPrintDef* GetNextPrintDef(TPrintDef* printArea) override;
    TPrintDef* GetPreviousPrintDef(TPrintDef* printArea) override;
    void GetPageCaption(int index, QString& caption, bool withWords) override;
    bool AdaptFrom(TMultiPageDef* source, const QStringList* sizes, int option) override;
    bool PrepareConversionFrom(TMultiPageDef* source, QStringList* messages, QStringList* removedFiles) override;
    void SaveTo(const TXMLNode& node, const TSaveParams& params) override;
    using TMultiPageDef::SaveTo;
    int EntryCountToPageCount(int entries) const override;
    int PageCountToEntryCount(int pages) const override;

    // ---- Operations named by the photo book's callers ----
    // Whether a layout can be carried over to a page of another size (also named CanTransferLayout).
    bool AdaptLayoutToPage(TPrintDef* source, TPrintDef* target);
    // The range of pictures per page for the wizard's densities (also named EstimatePageCountRange).
    void EstimatePicturesPerPage(int pictureCount, int& minimum, int& maximum);
    void DeleteTrailingEmptyPages();
    // Grows or shrinks the book to the entries that the printed page count needs.
    void SetPageCount(int pages);
    void GrowTo(int entries);
    void ShrinkTo(int entries);
    // Nothing for a spine of 0 or less; true when something changed.
    bool SetCoverSizes(int fontSize, double coverAreaWidth, double coverPageWidth, double spineWidth);
    int CountTrailingEmptyPages() const;
    // The frames tagged 256 and 512 become the first and second linked picture.
    void BindPictureReferences();

    QString LayoutDatabasePath;
    int32_t MinPageCount = 16;
    int32_t MaxPageCount = 100;
    int32_t CoverPageOverlayOptions = 4;
    int32_t InnerPageOverlayOptions = 4;
    bool CountCoverAsPages = false;
    float PdfHSize = 0;
    float PdfVSize = 0;
    int32_t LeadingEmptyPages = 0;
    int32_t TrailingEmptyPages = 0;
    QByteArray BindingType;
    double MaskScaleFactor = 1;
    bool EditableInnerCoverFront = false;
    bool EditableInnerCoverBack = false;
    bool ReducedDef = false;
    bool ExpandInnerPagesAsDoublePages = false;
    double SpineWidth = 0;
    uint8_t ConversionMode = 0;
    int32_t CoverLabelFontSize = 0;
    bool OstrevoAvailable = false;
    bool HasCoverColor = false;
    // The pages of the linked pictures, -1 when none.
    int LinkedPage1 = -1;
    int LinkedPage2 = -1;

private:
    // The density index of each entry of the last choice list.
    std::vector<int> m_choiceIndexes;
};

} // namespace woc
