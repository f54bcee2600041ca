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

class TPictureMaskList;
class TPictureReference;
class TXMLDocument;

// Non-owning list of the picture references made for a document; each reference registers and
// unregisters itself.
using TPictureReferenceList = std::vector<TPictureReference*>;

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
    virtual void LoadFromFile(const QString& fileName, const TFileCheck& check);
    virtual void LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check);
    virtual TPrintDef* GetNextPrintDef(TPrintDef* printArea);
    virtual TPrintDef* GetPreviousPrintDef(TPrintDef* printArea);
    virtual void GetPageCaption(int index, QString& caption, bool withWords);
    virtual void GetPageWords(bool withWords, QString& singular, QString& plural);
    virtual bool AdaptFrom(TMultiPageDef* source, const QStringList* sizes, int option);
    virtual bool PrepareConversionFrom(TMultiPageDef* source, QStringList* messages, QStringList* removedFiles);
    virtual void WriteParamValues(const TXMLNode& node);
    virtual void ReadParamValues(const TXMLNode& node);
    virtual void SetParamValue(int declarationId, const QString& value);
    virtual std::unique_ptr<QStringList> GetParamChoices(const QString& name);
    virtual void GetParamDefault(const QString& name, QString& text);
    virtual void GetParamValue(const QString& name, QString& text);
    virtual void SaveTo(const TXMLNode& node, const TSaveParams& params);
    virtual void SaveTo(const QString& fileName, const TSaveParams& params, bool strongProtection);
    virtual int EntryCountToPageCount(int entries) const;
    virtual int PageCountToEntryCount(int pages) const;

    // ---- Non-virtual operations named here ----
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
};

} // namespace woc
