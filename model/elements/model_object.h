#pragma once
// The face every object of the product model shows to the elements it holds. An element's owner
// is another element or a document; the elements walk up through their owners to find their
// print area, page and document. Those classes live in the folders above this one, so the walk
// asks each owner what it is instead of naming its class.

namespace woc {

class TSizeDef;
class TPrintDef;
class TPageDef;
class TMultiPageDef;

class TModelObject {
public:
    virtual ~TModelObject() = default;

    // The object as an element, or none for a document or anything else.
    virtual TSizeDef* AsSizeDef() { return nullptr; }
    // The object as a print area, page or document (photo books and the other documents
    // included), or none.
    virtual TPrintDef* AsPrintDef() { return nullptr; }
    virtual TPageDef* AsPageDef() { return nullptr; }
    virtual TMultiPageDef* AsMultiPageDef() { return nullptr; }

protected:
    TModelObject() = default;
    TModelObject(const TModelObject&) = default;
    TModelObject& operator=(const TModelObject&) = default;
};

} // namespace woc
