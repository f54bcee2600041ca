#pragma once
// The calendar document: print areas carry vector panels into which the calendar grids are
// generated, one month after the other from a start month and year, with the fonts, drawing
// style and grid kind given by the document's parameters.

#include "model/documents/product_documents.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace woc {

class TCalendarDocument : public TCustomMultiPageDocument {
public:
    // ---- Overrides, in the base's order of declaration ----
    int GetPageCount() const override;
    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    QByteArray GetDocumentClass() const override;
    TXMLNode FindRootNode(const TXMLDocument& document) const override;
    bool IsBookDocument() const override;
    void GetPageCaption(int index, QString& caption, bool withWords) override;
    void WriteParamValues(const TXMLNode& node) override;
    void ReadParamValues(const TXMLNode& node) override;
    void SetParamValue(int declarationId, const QString& value) override;
    std::unique_ptr<QStringList> GetParamChoices(const QString& name) override;
    void GetParamDefault(const QString& name, QString& text) override;
    void GetParamValue(const QString& name, QString& text) override;

    // 0..6, from the parameter "StartDayOfWeek".
    int GetStartDayOfWeek();
    // Generates every panel's grid again from the start month on.
    void RebuildGrids();

    int32_t StartYear = 0;
    QByteArray GlobalDrawingStyle;
    QByteArray GlobalGridStyle;
    // 1 to 12.
    uint8_t StartMonth = 1;
    QByteArray GlobalFontName;
    int32_t GlobalFontSize = 0;
    QByteArray BindingType;
    float Margin = 0;
    double TextBoxPaddingLeft = 0;
    double TextBoxPaddingTop = 0;
    double TextBoxPaddingRight = 0;
    double TextBoxPaddingBottom = 0;
    bool HasCoverPage = false;
};

} // namespace woc
