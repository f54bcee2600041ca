#pragma once
// The calendar document: print areas carry vector panels into which the calendar grids are
// generated, one month after the other from a start month and year, with the fonts, drawing
// style and grid kind given by the document's parameters.
//
// The parameters are declared by the product template ("param_declarations"); the document keeps
// the chosen values in its own "param_values" section. A parameter the template declares without
// a default takes a built-in one, which for the start year and month depends on today's date
// (calendars are made for the coming months).

#include "model/documents/product_documents.h"
#include "model/elements/param_declaration.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace woc {

class TCalendarDocument : public TCustomMultiPageDocument {
public:
    TCalendarDocument();
    ~TCalendarDocument() override;

    // ---- Overrides, in the base's order of declaration ----
    // The number of entries in the page list.
    int GetPageCount() const override;
    // The base's reading, then the parameter values, "binding_type" and "has_cover_page";
    // a parameter that cannot be read raises error 208.
    void ReadXML(const TXMLNode& node, int64_t& version) override;
    void WriteXML(const TXMLNode& node, bool writeVersion) override;
    QByteArray GetDocumentClass() const override;
    // The child "product_def", else "calendar_document".
    TXMLNode FindRootNode(const TXMLDocument& document) const override;
    bool IsBookDocument() const override;
    // The program's text "Title" for the cover page, else the long name of the page's month.
    void GetPageCaption(int index, QString& caption, bool withWords) override;
    void WriteParamValues(const TXMLNode& node) override;
    // Defaults first (raising when a required default is not a whole number), then the stored
    // values of the node (none allowed).
    void ReadParamValues(const TXMLNode& node) override;
    // Changes the parameter of that declaration and generates the grids again; an unknown id
    // does nothing.
    void SetParamValue(int declarationId, const QString& value) override;
    // The choices of a parameter with the caption, value and target of each; empty for other
    // names.
    std::unique_ptr<TParamChoiceList> GetParamChoices(const QString& name) override;
    void GetParamDefault(const QString& name, QString& text) override;
    void GetParamValue(const QString& name, QString& text) override;

    // ---- Non-virtual operations ----
    // 0..6, from the parameter "StartDayOfWeek".
    int GetStartDayOfWeek();
    // From the parameter "UseShortDayNames"; true when it is not a Boolean text.
    bool GetUseShortDayNames();
    void ApplyGlobalFont();
    void SetGlobalFontName(const QByteArray& name);
    void SetGlobalFontSize(int32_t size);
    void SetGlobalDrawingStyle(const QByteArray& name);
    // Generates every panel's grid again, one month per page that holds a grid, from the start
    // month on, and shows each page's month in the automatic texts of all its areas.
    void RebuildCalendarGrids();
    // The template with "{ISOLanguage}", "{Year}" and "{Month}" (two digits) filled in.
    static QByteArray FillTransferName(const QByteArray& nameTemplate, const QByteArray& languageCode, int month,
                                       int year);

    // Today's date for the built-in defaults and the choices (the system's date when none).
    void SetTodayProvider(std::function<QDate()> today);

    int32_t StartYear = 0;
    QByteArray GlobalDrawingStyle;
    QByteArray GlobalGridStyle;
    // 1 to 12 once read.
    uint8_t StartMonth = 0;
    QByteArray GlobalFontName;
    int32_t GlobalFontSize = 0;
    QByteArray BindingType;
    float Margin = 0;
    double TextBoxPaddingLeft = 0;
    double TextBoxPaddingTop = 0;
    double TextBoxPaddingRight = 0;
    double TextBoxPaddingBottom = 0;
    bool HasCoverPage = false;

private:
    QDate Today() const;
    void ReadParamValue(const QByteArray& name, const QString& value);

    std::function<QDate()> m_today;
};

} // namespace woc
