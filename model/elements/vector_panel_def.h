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

    // ---- Overrides, in the order of declaration of the bases ----
    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    std::unique_ptr<TSizeDef> Create(TModelObject* owner) const override;
    bool CollectMissingFiles(QStringList* files) override;
    int CountPictureFiles() override;
    void Assign(const TSizeDef* source, uint32_t flags) override;
    int GetListIndex() const override;
    std::unique_ptr<TPhotoProductProperties> GetPhotoProductProperties() const override;
    void ComputeSizeLimits() override;
    void MakeBackup() override;
    void RestoreFromBackup() override;
    std::unique_ptr<TGraphicDef> Clone(TModelObject* owner, uint32_t flags) const override;

    // Replacing the graphic frees the old one.
    void SetVectorGraphic(std::unique_ptr<TVectorGraphicDef> graphic);

    std::unique_ptr<TVectorGraphicDef> VectorGraphic;
    QByteArray FontName;
    QByteArray GridType;
    int32_t FontSize = 0;
    QByteArray TransferNameTemplate;
    QString TransferName;
};

} // namespace woc
