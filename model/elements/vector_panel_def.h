#pragma once
// The element of a print area that shows a vector graphic, in practice a calendar grid: the grid
// kind it shows, the font of the grid's texts and the name under which its content goes to the
// lab. A print area holds at most one.

#include "model/elements/area_def.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace woc {

class TVectorGraphicDef;

class TVectorPanelDef : public TGroupDef {
public:
    explicit TVectorPanelDef(TModelObject* owner);
    ~TVectorPanelDef() override;

    // The class overrides, in the order of declaration of its bases: ReadXML, WriteXML, Create,
    // CollectMissingFiles, CountPictureFiles, Assign, GetListIndex, GetPhotoProductProperties,
    // ComputeSizeLimits, MakeBackup, RestoreFromBackup, Clone. Until they are all in place the class stays
    // abstract.

    // Replacing the graphic frees the old one.
    void SetVectorGraphic(std::unique_ptr<TVectorGraphicDef> graphic);

    // Owned; shared only so the panel can free it while its class is declared here alone.
    std::shared_ptr<TVectorGraphicDef> VectorGraphic;
    QByteArray FontName;
    QByteArray GridType;
    int32_t FontSize = 0;
    QByteArray TransferNameTemplate;
    QString TransferName;
};

} // namespace woc
