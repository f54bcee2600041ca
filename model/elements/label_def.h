#pragma once
// A text label: paragraphs laid out into lines in a font inside a graphic element, with
// alignment, word wrap, an automatic text and a reading direction.

#include "model/elements/area_def.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace woc {

class TUTF8StringList;
class TWOCFont;

class TLabelDef : public TGraphicDef {
public:
    explicit TLabelDef(TModelObject* owner);
    ~TLabelDef() override;

    // ---- Overrides, in the order of declaration of the bases ----
    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override;
    bool CollectMissingFiles(QStringList* files) override;
    int CountPictureFiles() override;
    void Assign(const TSizeDef* source, uint32_t flags) override;
    bool HasContent() const override;
    TSizeDef* FindElementWithWarning(uint8_t kind) override;
    int GetListIndex() const override;
    void ClearPhoto(bool freeElements = false) override;
    std::unique_ptr<TPhotoProductProperties> GetPhotoProductProperties() const override;
    void ComputeSizeLimits() override;
    bool CanRotate() const override;
    void MakeBackup() override;
    void RestoreFromBackup() override;
    std::unique_ptr<TGraphicDef> Clone(TModelObject* owner, uint32_t flags) const override;

    // Lays the text out into Lines again (suppressed while Updating).
    void UpdateLines();

    std::unique_ptr<TUTF8StringList> Text;
    std::unique_ptr<TUTF8StringList> Lines;
    bool TextOverflow = false;
    std::unique_ptr<TWOCFont> Font;
    // 0 left, 1 right, 2 centred.
    uint8_t Alignment = 0;
    // 0 top, 1 bottom, 2 centred.
    uint8_t VAlignment = 0;
    bool WordWrap = true;
    bool Updating = false;
    bool FixedFont = false;
    bool MultiLine = true;
    uint32_t MaxLength = 0;
    // 0 none, 1 date in AutoTextFormat, 2 year or year pair, 3 year.
    uint8_t AutoText = 0;
    QByteArray AutoTextFormat;
    // A mode of TBiDiMode.
    uint8_t BiDiMode = 0;
};

} // namespace woc
