#pragma once
// The photo book: a multi-page document whose first page is the cover, with its page-count
// range, cover and inner-page options, spine and the links to the automatic-layout database.

#include "model/documents/multi_page_def.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TLabelDef;

// Draws a page into a picture of that many pixels; the render engine installs it at start-up,
// so that the book can keep a thumbnail of its cover beside its file.
void SetCoverThumbnailRenderer(std::function<QImage(TPageDef* page, int width, int height)> renderer);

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
    // A damaged file raises with the photo book's own source.
    bool LoadFromFile(const QString& fileName, const QString& picturePath, int64_t& version, float progressFrom,
                      float progressTo, const TFileCheck& check) override;
    bool LoadFrom(const TXMLNode& node, const QString& picturePath, int64_t& version, float progressFrom,
                  float progressTo, const TFileCheck& check) override;
    TPrintDef* GetNextPrintDef(TPrintDef* printArea) override;
    TPrintDef* GetPreviousPrintDef(TPrintDef* printArea) override;
    void GetPageCaption(int index, QString& caption, bool withWords) override;
    bool AdaptFrom(TMultiPageDef* source, const TPhotobookSizeList* sizes, int option) override;
    bool PrepareConversionFrom(TMultiPageDef* source, QStringList* messages, QStringList* removedFiles) override;
    void SaveTo(const TXMLNode& node, const TSaveParams& params) override;
    using TMultiPageDef::SaveTo;
    int EntryCountToPageCount(int entries) const override;
    int PageCountToEntryCount(int pages) const override;

    // ---- Operations named by the photo book's callers ----
    bool IsFirstPageOmitted() const { return FirstPageSkipped || ConversionMode == 1; }
    // The pages that are not inner book pages: the editable insides of the covers.
    int GetFixedPageCount() const;
    bool LastIsSpread() const;
    bool SecondIsSpread() const;
    // The first automatic-text label of the cover's first area, or none.
    TLabelDef* GetCoverAutoTextLabel() const;
    // The horizontal middle of the back (front) cover's cut bounds on the cover area; 0 without
    // the rectangle or the area.
    double GetBackCoverCenterX() const;
    double GetFrontCoverCenterX() const;
    // Registers a reference made for this book; returns its index.
    int AddPictureReference(TPictureReference* reference);
    // Removes and frees every frame and label of the cover's first area.
    void ClearCover();
    // The text with "{rPageNo}" and "{lPageNo}" replaced by the numbers of the area's pages;
    // unchanged without an area on a page of a document.
    QString ReplacePageNumbers(const TPrintDef* area, const QString& text) const;
    // The frames tagged 256 and 512 become the first and second linked picture.
    void BindPictureReferences();
    // Grows or shrinks the book to the entries that the printed page count needs, then sets
    // the cover and spine sizes.
    void SetPageCount(int pages, int fontSize, double coverAreaWidth, double coverPageWidth, double spineWidth);
    void GrowTo(int entries);
    void ShrinkTo(int entries);
    // Brings the entry count within what MinPageCount (grow) and MaxPageCount (shrink) allow.
    void AdjustPageCount(bool grow, bool shrink);
    void SetPageCountLimits(int minimum, int maximum, bool grow, bool shrink);
    // Nothing for a spine of 0 or less; true when something changed.
    bool SetCoverSizes(int fontSize, double coverAreaWidth, double coverPageWidth, double spineWidth);
    // Builds the pages after the cover from a product template, the cover from `coverArea`
    // when given.
    void BuildInnerCoverPages(const TPrintDef* coverArea);
    // The empty pages before a page with content (from index 2 on); deleted when asked.
    int RemoveInnerEmptyPages(bool remove);
    int CountTrailingEmptyPages() const;
    void DeleteTrailingEmptyPages(int minIndex);
    // Fits `area` to the page's area on that side (a netto layout, or any layout with a
    // conversion mode); 1 when adapted.
    int AdaptLayoutToPage(TPrintDef* area, TPageDef* page, bool isLeft);
    // Renders the cover so its longer side has `size` pixels into a read-only JPEG file; false
    // when nothing was written.
    bool SaveCoverThumbnail(int size, const QString& file);
    // The range of pictures per page for a density (also named EstimatePageCountRange).
    void EstimatePicturesPerPage(int densityIndex, int& minimum, int& maximum) const;
    // The density of the default entry of the wizard's choices.
    int GetDefaultDensityChoice();
    // Checks the book against its family's current definition (the lab may have changed the
    // formats since the book was designed): the definition's cover is widened to this book's spine
    // (from `sizes` for the book's page count when given), then with a non-zero `flags` the book's
    // pages and print areas take the definition's sizes. True when the book already conformed.
    bool CheckAgainstDefinition(TPhotoBookDef& definition, const TPhotobookSizeList* sizes, int flags);
    // Appends to `problems` what keeps the book from being ordered in the definition's family:
    // a printed page count outside the definition's range. True when nothing was found.
    bool ListDefinitionProblems(const TPhotoBookDef& definition, QStringList& problems) const;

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
    // The wizard's picture density of the book: 0 small, 1 medium, 2 large, 3 standard; the
    // bounds GetMinPageCount and GetMaxPageCount give are those of this density.
    int32_t DensityIndex = 1;
    // The pages of the linked pictures, -1 when none.
    int LinkedPage1 = -1;
    int LinkedPage2 = -1;

private:
    // The linked pictures of another book, bound to the same frames of this book's pages.
    void CopyLinkedPicturesFrom(const TPhotoBookDef& book);
    void ReleaseLinkedFrames();
};

} // namespace woc
