// Construction and destruction of the graphic element kinds: frames, labels and vector panels.

#include "foundation/text/utf8_string_list.h"
#include "imaging/fonts/woc_font.h"
#include "model/elements/label_def.h"
#include "model/elements/picture_def.h"
#include "model/elements/vector_panel_def.h"

namespace woc {

TPictureDef::TPictureDef(TModelObject* owner) : TGraphicDef(owner)
{
    // A frame may be moved until 70% of its size lies outside the print area's cut area.
    OverlapFraction = 0.7;
}

TPictureDef::~TPictureDef() = default;

TLabelDef::TLabelDef(TModelObject* owner)
    : TGraphicDef(owner),
      Text(std::make_unique<TUTF8StringList>()),
      Lines(std::make_unique<TUTF8StringList>()),
      Font(std::make_unique<TWOCFont>())
{
    // New labels write in Arial at 12 points.
    Font->SetName("Arial");
    Font->SetSize(12);
}

TLabelDef::~TLabelDef() = default;

TVectorPanelDef::TVectorPanelDef(TModelObject* owner) : TGroupDef(owner) {}

TVectorPanelDef::~TVectorPanelDef() = default;

} // namespace woc
