#pragma once
// The base of every saved product document: an ordered list of pages, an optional print area of
// document-wide elements, the document attributes, the five cut rectangles of the product, the
// parameter declarations, the photo-product properties and the picture references. It reads
// and writes the product file ("product_def") and hands the picture folder, the format version
// and the missing-file check down to the element readers.
//
// Subclasses: TPhotoBookDef, TProductMultiPageDef, and TCustomMultiPageDocument (the base of
// TCalendarDocument and TDVDShowDocument).

#include "imaging/editor/photo_def_fwd.h"
#include "model/elements/deco_def.h"
#include "model/elements/model_object.h"
#include "model/elements/param_declaration.h"
#include "model/elements/photo_product_properties.h"
#include "model/elements/size_def.h"
#include "model/pages/cut_rect.h"
#include "model/pages/page_def.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace woc {

class TPhotobookSizeList;
class TPictureMaskList;
class TPictureReference;
class TXMLDocument;

// Non-owning list of the picture references made for a document; each reference registers and
// unregisters itself.
using TPictureReferenceList = std::vector<TPictureReference*>;

// Labels of a document, not owned.
using TLabelDefRefs = std::vector<TLabelDef*>;

// The fonts the labels use, sorted by name (letter case ignored, the first spelling kept), each
// with whether any of its labels is bold or italic.
struct TUsedFont {
    QByteArray Name;
    TUsedFontAttr Attr;
};
using TUsedFontList = std::vector<TUsedFont>;

// The start-up setting "layout_recalc_mode": "compatibility" (also when empty) or
// "whenever_necessary"; process-wide.
void SetLayoutRecalcMode(const QByteArray& mode);
QByteArray GetLayoutRecalcMode();

class TMultiPageDef : public TModelObject {
public:
    TMultiPageDef();
    ~TMultiPageDef() override;
    TMultiPageDef(const TMultiPageDef&) = delete;
    TMultiPageDef& operator=(const TMultiPageDef&) = delete;

    TMultiPageDef* AsMultiPageDef() override { return this; }

    // ---- Virtual operations, in their order of declaration ----
    virtual int GetPageCount() const;
    virtual bool HasCoverTexts() const;
    virtual void ReadXML(const TXMLNode& node, int64_t& version);
    virtual void WriteXML(const TXMLNode& node, bool writeVersion);
    virtual void InternalSaveTo(const TXMLNode& node, const TSaveParams& params);
    virtual int GetMinPageCount() const;
    virtual int GetMaxPageCount() const;
    virtual QByteArray GetDocumentClass() const;
    virtual int IndexOfPageCountChoice(int value, const QStringList& list) const;
    // None when the document offers no choices.
    virtual std::unique_ptr<QStringList> GetPageCountChoices();
    virtual std::unique_ptr<QStringList> GetPageCountChoicesWithDefault(int& defaultIndex);
    virtual int CountPictureFiles();
    virtual void Assign(const TMultiPageDef* source, uint32_t flags);
    virtual QByteArray GetRootNodeName() const;
    // The child named GetRootNodeName, else "multi_page_def".
    virtual TXMLNode FindRootNode(const TXMLDocument& document) const;
    virtual bool IsBookDocument() const;
    // False when no such file exists or it has no document root; a damaged file raises.
    virtual bool LoadFromFile(const QString& fileName, const QString& picturePath, int64_t& version, float progressFrom,
                              float progressTo, const TFileCheck& check);
    virtual bool LoadFrom(const TXMLNode& node, const QString& picturePath, int64_t& version, float progressFrom,
                          float progressTo, const TFileCheck& check);
    virtual TPrintDef* GetNextPrintDef(TPrintDef* printArea);
    virtual TPrintDef* GetPreviousPrintDef(TPrintDef* printArea);
    virtual void GetPageCaption(int index, QString& caption, bool withWords);
    virtual void GetPageWords(bool withWords, QString& singular, QString& plural);
    virtual bool AdaptFrom(TMultiPageDef* source, const TPhotobookSizeList* sizes, int option);
    virtual bool PrepareConversionFrom(TMultiPageDef* source, QStringList* messages, QStringList* removedFiles);
    virtual void WriteParamValues(const TXMLNode& node);
    virtual void ReadParamValues(const TXMLNode& node);
    virtual void SetParamValue(int declarationId, const QString& value);
    // The choices of a parameter (caption, value and target of each); none here. The list
    // belongs to the caller.
    virtual std::unique_ptr<TParamChoiceList> GetParamChoices(const QString& name);
    virtual void GetParamDefault(const QString& name, QString& text);
    virtual void GetParamValue(const QString& name, QString& text);
    virtual void SaveTo(const TXMLNode& node, const TSaveParams& params);
    // False when the save was aborted (QueryAbort): the previous file is then kept as it was.
    virtual bool SaveTo(const QString& fileName, const TSaveParams& params, bool strongProtection);
    virtual int EntryCountToPageCount(int entries) const;
    virtual int PageCountToEntryCount(int pages) const;

    // ---- Non-virtual operations named here ----
    // Appends for an index outside the list; fires OnChange. Returns the index.
    int InsertPage(std::unique_ptr<TPageDef> page, int index);
    void DeletePage(int index);
    bool IsValidPageIndex(int index) const { return index >= 0 && index < Pages.Count(); }
    int GetLastInnerPageIndex() const;
    // 0 cover, 1 first page, 2 last page, 3 inner page, 4 the only entry, 5 no such entry.
    int GetPageKind(int index) const;
    int PageNumberToIndex(int number) const { return SinglePrintDef ? number - 1 : 2 * number - 4; }
    int IndexToPageNumber(int index) const { return SinglePrintDef ? index + 1 : (index + 1) / 2 + 2; }
    // 0 left, 1 right, 2 double page; raises for an unknown reading direction.
    int PositionToSide(int position) const;
    int PositionToPageSide(int position) const;
    void SetOstrevoEnabledForAll(bool flag);
    // 0 none or all off, 1 all on, 2 mixed.
    uint8_t GetOstrevoEnabledState() const;
    // `to` -1 means the last page.
    void RefreshPrintAreaSides(int from, int to);
    void FitBackgroundPhotosFrom(int from, int to);
    int GetPageDistance(TPrintDef* from, TPrintDef* to);
    // Fits `area` to the matching print area of the page when the size or the cuts call for it
    // (photo books only); true when it was recalculated.
    bool RecalcLayoutIfNeeded(TPrintDef*& area, TPageDef* page, bool isLeft);
    void MoveLastInnerPageTo(int index);
    void EmptyPageAndMoveToEnd(int index);
    // Mode 0 removes a spread, 1 a left and 2 a right half page, pulling the following halves
    // back by one; sides, backgrounds and OnChange are refreshed even when it raises.
    void ReflowPrintDefs(int mode, int pageIndex);
    void ReflowFrom(TPrintDef* printArea);
    void RemoveSidePrintDef(int position, int pageIndex);
    // Puts a copy of `printArea` onto the page: mode 0 as its spread, 1 on its left and 2 on its
    // right half (in reading order). An occupied place takes the spare page at the end of the
    // book first (a spread, or the following halves shifted on by one). Sides, backgrounds and
    // OnChange are refreshed even when it raises.
    void InsertPrintDefAt(int mode, int pageIndex, TPrintDef* printArea);
    // The preferred print area of the last page that has one, or none.
    TPrintDef* FindLastAreaFromEnd() const;
    void SetPhotoProductProperties(std::unique_ptr<TPhotoProductProperties> properties);
    void SetMaskList(TPictureMaskList* maskList);
    void SetReadDirection(uint8_t direction) { ReadDirection = direction; }
    void SetOnQueryAbort(std::function<void(void*, bool&)> callback) { OnQueryAbort = std::move(callback); }
    void SetLinkedPicture1(std::shared_ptr<TPictureReference> reference) { LinkedPicture1 = std::move(reference); }
    void SetLinkedPicture2(std::shared_ptr<TPictureReference> reference) { LinkedPicture2 = std::move(reference); }
    void RemovePictureReference(TPictureReference* reference);
    bool QueryAbort();
    bool CheckFile(const QByteArray& fileName);
    TPhotoDef* FindPhotoByFileName(const QString& fileName) const;
    bool CollectMissingFiles(QStringList* files);
    void SetBackendImageOptimizationForAll(bool value);
    void RemovePagesSkippedOnTransfer();
    bool HasNoPhotos(bool considerPrintAreaPhotos, bool includingFirstPage) const;
    int CountTaggedPictureDefs() const;
    bool HasTaggedPictureDefs() const { return CountTaggedPictureDefs() > 0; }
    int GetFirstContentPageIndex() const { return HasTaggedPictureDefs() ? 2 : 1; }
    int GetPageNumberTag() const { return HasPageNumbers ? 256 : 0; }
    // Re-lays out every label of the first page and fires its change event.
    void RefreshFirstPageLabels();
    // The labels of all pages, or those whose font name is `fontName` (case-sensitive).
    TLabelDefRefs CollectLabels(const QByteArray& fontName = {}) const;
    // One entry per font name of the labels (of all pages without a list); none when no label
    // has a font.
    std::unique_ptr<TUsedFontList> CollectUsedFonts(const TLabelDefRefs* labels = nullptr) const;
    // Every label using `oldName` (case ignored) gets `newName`; bold and italic are cleared
    // unless kept.
    void ReplaceFontName(const QByteArray& oldName, const QByteArray& newName, bool keepBold, bool keepItalic);
    // The picture folder beside a document (the folder part of `basePath` plus PictureFolderName)
    // when the document names one and it exists; else `basePath`.
    QString ResolvePictureFolder(const QString& basePath) const;

    // The document's rectangle of that type, or none.
    TCutRect* GetCutRect(uint8_t type) const;
    // The document owns the rectangle from then on.
    void SetCutRect(uint8_t type, std::unique_ptr<TCutRect> rect);

    // ---- Fields ----
    int32_t ScreenWidth = 0;
    int32_t ScreenHeight = 0;
    bool SinglePrintDef = false;
    std::unique_ptr<TPrintDef> DocumentElements;
    bool HasPageNumbers = false;
    std::function<void(TMultiPageDef*)> OnChange;
    TPageDefList Pages;
    QByteArray ProductId;
    TPictureReferenceList PictureReferences;
    // Owned (shared only while the reference class is declared here alone).
    std::shared_ptr<TPictureReference> LinkedPicture1;
    std::shared_ptr<TPictureReference> LinkedPicture2;
    QByteArray CreatedByVersion;
    std::unique_ptr<TPhotoProductProperties> PhotoProductProperties;
    bool PrintReady = false;
    QString PictureFolderName;
    std::unique_ptr<TParamDeclarationList> ParamDeclarations;
    // Not owned.
    TPictureMaskList* MaskList = nullptr;
    QByteArray LanguageCode;
    QByteArray ContentId;
    // 0 left to right, 1 right to left.
    uint8_t ReadDirection = 0;
    std::function<bool(void* data, const QString& fileName)> OnCheckFile;
    std::function<void(void* data, bool& abort)> OnQueryAbort;
    int32_t RendererVersion = -1;
    std::array<std::unique_ptr<TCutRect>, kCutTypeCount> CutRects;
    bool FirstPageSkipped = false;
    std::unique_ptr<QStringList> PageSources;
    // The fit mode a photo takes when it is put in with the default mode, and whether user
    // photos get the lab's image optimisation by default.
    TPosAlign DefaultPosAlign = paOutsideDefault;
    bool DefaultImageOptimization = false;
    // Set by InternalSaveTo when QueryAbort stopped it before every page was written.
    bool SaveAborted = false;

protected:
    // Progress of a load or save: posted to the application and handed to the callback.
    static void ReportProgress(const std::function<void(float)>& callback, float value);
    void RelayoutDocumentLabels(int fromPage);
    // Whether the save in progress writes the format version (only SaveTo does).
    bool m_writeVersion = false;
};

} // namespace woc
