#pragma once
// A page of a document: a background photo (the area's photo), its print areas (one spanning
// the page, or a left and a right one), decorations, and the page's layout switches.

#include "model/elements/photo_product_properties.h"
#include "model/pages/print_def.h"
#include "model/pages/snap_list.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace woc {

class TPageEditorData;

// Called with (sender page, index) after the print-area list changed.
using TPageDefListEvent = std::function<void(TPageDef*, int)>;

class TPageDef : public TAreaDef {
public:
    explicit TPageDef(TModelObject* owner);
    ~TPageDef() override;

    TPageDef* AsPageDef() override { return this; }

    // ---- Overrides, in the order of declaration of the bases ----
    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    void InternalSaveTo(const TXMLNode& node, const TSaveParams& params) override;
    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override;
    void SetParamValue(int declarationIndex, const QString& value) override;
    std::unique_ptr<QStringList> GetParamChoices(const QString& name) override;
    QString GetParamDefault(const QString& name) override;
    QString GetParamValue(const QString& name) override;
    bool CollectMissingFiles(QStringList* files) override;
    int CountPictureFiles() override;
    void Assign(const TSizeDef* source, uint32_t flags) override;
    void LoadFrom(const TXMLNode& node, const QString& folder, int64_t& version, const TFileCheck& check) override;
    bool HasContent() const override;
    TSizeDef* FindElementWithWarning(uint8_t kind) override;
    int GetListIndex() const override;
    void ClearPhoto(bool freeElements = false) override;
    std::unique_ptr<TPhotoProductProperties> GetPhotoProductProperties() const override;
    void DetachOnChange() override;

    // ---- Virtual operation added ----
    // A new page with the same content (Assign with flag 2).
    virtual std::unique_ptr<TPageDef> CreateCopy(TModelObject* owner) const;

    TMultiPageDef* GetDocument() const;
    int GetPageIndex() const;
    bool HasFixedLayoutMode() const { return FixedLayoutMode != 0; }

    TPrintDefList PrintDefs;
    bool Collage = false;
    TPageDefListEvent OnPrintDefInserted;
    TPageDefListEvent OnPrintDefDeleted;
    bool IsCover = false;
    bool Movable = true;
    bool FixedLayout = false;
    bool MirrorCoverColor = false;
    std::unique_ptr<TAutoAlignElementList> AutoAlign;
    std::unique_ptr<TSnapLines> SnapLines;
    // 0 free; 1 one photo fills the single frame; 2 one photo fitted inside it.
    uint8_t FixedLayoutMode = 0;
    QString DispName;
    QByteArray PageEditor;
    // The page editor's data object (defined by the editor, above the model): shared so the
    // model can free it without knowing its class.
    std::shared_ptr<TPageEditorData> EditorData;
    QByteArray EditorDataClass;
    QByteArray EditorClass;
};

using TPageDefList = TOwnedElementList<TPageDef>;

} // namespace woc
