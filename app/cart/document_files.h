#pragma once
// Document files of cart items: the one place where the program finds the companion folder of
// a product document ("<name>-files" beside it, holding its pictures and its cover preview),
// reads which product a document file belongs to, loads a document with the right class, saves
// a document together with its pictures, and estimates the disk space a save needs.
//
// Keep mark. While a document is saved, the files of its companion folder that the document
// still uses are marked by the owner's missing write permission (the foundation's read-only
// attribute): the mark is cleared first, the document writer sets it on every picture it keeps
// (and on their "_tmb.jpg" thumbnails with JPEG 2000), the cover preview sets it on
// "CoverPreview.jpg". At the end the unmarked files whose names the writer makes ("File_NNN"
// with any extension, its "_tmb.jpg", "CoverPreview.jpg") are deleted; any other file in the
// folder is the user's and stays, so saving "Summer.pbf" beside an unrelated "Summer-files"
// folder loses nothing.
//
// Main thread.

#include "app/catalogue/product_item.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace woc {

class TBackgroundList;
class TMultiPageDef;
class TPhotoBookDef;
class TPhotoDef;
class TXMLDocument;
class TXMLNode;

// The product a document file belongs to: root attributes `product_id` and `document_class`.
struct TProductInfos {
    QByteArray ProductId;
    QByteArray DocumentClass;
};

// The companion folder of a document file, without trailing separator: the file's folder plus
// "%s-files" filled with the file's base name. The fixed form uses that literal; the language
// form takes the pattern from the language texts. A preferred folder name is used instead when
// it is one plain name (no separator, not "." or "..") and that folder exists beside the file.
QString GetDocumentFilesFolder(const QString& fileName, bool fixedForm, const QString& preferredName = {});

// Reads the file (or takes the document that holds the node) and its root's product id and
// document class. A missing file gives empty fields and no document. Reading failures raise
// EWOCException tagged "WOCProdCls_2_0.GetProductID".
struct TProductIdResult {
    TProductInfos Infos;
    // The document read; none when a node was given or the file does not exist.
    std::unique_ptr<TXMLDocument> OwnDocument;
    // The document the infos come from (OwnDocument, or the node's document); none when none.
    TXMLDocument* Document = nullptr;
};
TProductIdResult GetProductID(const QString& fileName, const TXMLNode& node);

// The photo book's product id and page count; empty and 0 for a missing file or one without a
// photo book. Reading failures raise EWOCException tagged "GetPhotobookProductID".
void GetPhotobookProductID(const QString& fileName, QByteArray& productId, int32_t& pageCount);

// A new empty document of the class; none for TDocumentClass::None.
std::unique_ptr<TMultiPageDef> NewDocumentOfClass(TDocumentClass documentClass);
// Every class of the product model has its factory; a registration replaces the class's factory
// (tests stand in their own classes), an empty one restores the model's.
using TDocumentFactory = std::function<std::unique_ptr<TMultiPageDef>()>;
void RegisterDocumentFactory(TDocumentClass documentClass, TDocumentFactory factory);

// Loads a document file (or the document below the node). The class: by product (the product
// id of the file names a catalogue product: its document class, else the class given) or by
// the file's document class (a photo book when it names none). None when the file is missing,
// holds no document of the class or the loader refuses it. Missing pictures are reported once
// to the user (ShowMissingImageFiles) and do not stop the load.
std::unique_ptr<TMultiPageDef> LoadMultiPageDef(const QString& fileName, const TXMLNode& node,
                                                TDocumentClass documentClass, float progressFrom,
                                                float progressTo, bool byDocumentClass);
// LoadMultiPageDef as a photo book; a document of another class raises EWOCException (an
// invalid type conversion) tagged "WOCProdCls_2_0.LoadPhotoBookDef".
std::unique_ptr<TPhotoBookDef> LoadPhotoBookDef(const QString& fileName, const TXMLNode& node, bool byDocumentClass,
                                                float progressFrom, float progressTo);
std::unique_ptr<TMultiPageDef> LoadDocumentDef(const QString& fileName, const TXMLNode& node, float progressFrom,
                                               float progressTo);

// Saves the document into the file (or as a child of the node) together with its pictures in
// the companion folder (see the keep mark above). Dimension calculation mode 0 takes the
// default; modes 2 and 3 with a zero width or height fall back to 1. Raises EWOCException
// "WOCProdCls_2_0.SaveMultiPageDef" without a document or when the folder cannot be made. A save
// stopped by the document's abort query leaves the previous file and its pictures as they were.
void SaveMultiPageDef(TMultiPageDef* document, const QString& fileName, const TXMLNode& node, float dotsPerMM,
                      const std::function<void(float)>& onProgress, float progressFrom, float progressTo,
                      bool forOrder, bool jpeg2000, bool encrypted, bool writePictures, double widthMM,
                      double heightMM, uint8_t dimensionMode, uint8_t defaultDimensionMode);

// The bytes a save needs: the pictures (each rounded up to whole 512 KB blocks) and the XML text
// rounded up the same way (an exact multiple gains a block).
int64_t EstimateDocumentSaveSize(TMultiPageDef* document, const QString& folder, bool forOrder, float dotsPerMM,
                                 double widthMM, double heightMM, uint8_t dimensionMode);

// Shows the names (HTML-escaped) in the application's message dialog as a list.
void ShowMissingImageFiles(const QStringList& files);

// Stock backgrounds whose file is gone are looked up again by their file name in the
// application's stock background list (FindByChildFile). A lookup installed here stands in for
// the list (tests): the file name (with its folder placeholder) of the background that has
// such a child file, or empty.
using TStockBackgroundFinder = std::function<QString(const QString& fileName)>;
void SetStockBackgroundFinder(TStockBackgroundFinder finder);
void RelinkStockBackgrounds(TMultiPageDef& document);
// Some background of the list has that expanded file name (ignoring case).
bool BackgroundListContainsFile(const TBackgroundList& list, const QString& fileName);
void RelinkStockBackgroundPhoto(TPhotoDef& photo);

// Writes a JPEG picture (quality 95) of the document's first page, its longer side `size`
// pixels, and marks it read-only; nothing when the document has no page.
void WriteCoverPreview(TMultiPageDef& document, int size, const QString& fileName);

} // namespace woc
