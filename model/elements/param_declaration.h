#pragma once
// The user parameters a product template declares for its document (the document's
// "param_declarations" section): the product selection offers each as a choice box, and the
// document or its current page gives them meaning. Each choice of a parameter is a string-list
// item whose text is the caption and whose object is a TParamComboItemObject.

#include "foundation/xml/xml_dom.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace woc {

// Who answers for a parameter (a byte).
enum TParamTarget : uint8_t {
    ptDocument = 0,         // "target" empty or any other text
    ptCurrentPage = 1,      // "CurrentPage"
    ptSelectedElements = 2, // "SelectedElements"
};

// The texts compared ignoring case.
TParamTarget ParamTargetFromText(const QByteArray& text);
// Empty, "CurrentPage" or "SelectedElements".
QByteArray ParamTargetToText(TParamTarget target);

class TParamDeclaration {
public:
    // Reads the declaration from its "param" node.
    explicit TParamDeclaration(const TXMLNode& node);
    TParamDeclaration() = default;

    void ReadXML(const TXMLNode& node);
    // Appends a "param" child to the node.
    void WriteXML(const TXMLNode& node) const;

    QByteArray DisplayName;
    QByteArray Name;
    // -1 after reading; the product selection numbers the user parameters from 1.
    int32_t Id = -1;
    QByteArray DefaultValue;
    bool IsUIParam = true;
    TParamTarget Target = ptDocument;
    // Date format of the captions of month choices.
    QByteArray Format;
};

class TParamDeclarationList {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    // Raises std::out_of_range for an index outside the list.
    TParamDeclaration* GetItem(int index) const;
    int Add(std::unique_ptr<TParamDeclaration> item);
    void Clear() { m_items.clear(); }

    // From the first child named "param" on, that child and every following sibling becomes a
    // declaration appended to the list (which is not cleared first).
    void ReadFrom(const TXMLNode& node);
    // Every declaration writes its "param" child into the node, in list order.
    void WriteTo(const TXMLNode& node) const;
    // The first declaration of that name (ignoring case), or none.
    TParamDeclaration* FindByName(const QByteArray& name) const;
    TParamDeclaration* FindById(int32_t id) const;
    int CountUIParams() const;

private:
    std::vector<std::unique_ptr<TParamDeclaration>> m_items;
};

// The object of one choice of a parameter.
class TParamComboItemObject {
public:
    explicit TParamComboItemObject(const QByteArray& value) : Value(value) {}

    QByteArray Value;
    TParamTarget Target = ptDocument;
};

// The choices of a parameter with their items, in order: what a choice box shows (Captions)
// and what choosing sets (each item's Value).
class TParamChoiceList {
public:
    void Add(const QString& caption, const QByteArray& value, TParamTarget target);
    int Count() const { return static_cast<int>(m_captions.size()); }
    const QString& GetCaption(int index) const { return m_captions.at(index); }
    const TParamComboItemObject& GetItem(int index) const { return m_items.at(size_t(index)); }
    const QStringList& Captions() const { return m_captions; }
    // Gives every choice that target.
    void SetTargets(TParamTarget target);

private:
    QStringList m_captions;
    std::vector<TParamComboItemObject> m_items;
};

} // namespace woc
