#pragma once
// The element of a print area that shows a vector graphic, in practice a calendar grid: the grid
// kind it shows, the font of the grid's texts and the name under which its content goes to the
// lab. A print area holds at most one.

#include "model/elements/area_def.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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
    // Adds a "vector_panel_def" child to the node and writes into it.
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

    // Ignored when a name (a size) is already set and force is false; else given to the graphic
    // and stored.
    void SetFontName(const QByteArray& name, bool force);
    void SetFontSize(int32_t size, bool force);
    // Replacing the graphic frees the old one; the new one takes the old one's drawing style,
    // font name and size. None does nothing.
    void SetVectorGraphic(std::unique_ptr<TVectorGraphicDef> graphic);

protected:
    bool GetAspectLimits(double& smallest, double& largest) const override;

public:

    // Owned; shared only so the panel can free it while its class is declared here alone.
    std::shared_ptr<TVectorGraphicDef> VectorGraphic;
    // The name under which the content goes to the lab: document data, so whoever makes a file
    // name of it must refuse separators and "..".
    QByteArray FontName;
    QByteArray GridType;
    int32_t FontSize = 0;
    QByteArray TransferNameTemplate;
    QString TransferName;
};

} // namespace woc

namespace woc {

// The four book size names ("Small", "Medium", "Large", "Standard" in the user's language), in
// that order; loaded by LoadBookSizeNames (at start-up) and English until then.
const QStringList& GetBookSizeNames();
void LoadBookSizeNames();

} // namespace woc
