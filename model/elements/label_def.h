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

    // The class overrides, in the order of declaration of its bases: Create, ReadXML, WriteXML, Assign,
    // CollectMissingFiles, CountPictureFiles, HasContent, FindElementWithWarning, GetListIndex,
    // ClearPhoto, GetPhotoProductProperties, ComputeSizeLimits, CanRotate, MakeBackup, RestoreFromBackup,
    // Clone. Until they are all in place the class stays abstract.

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
