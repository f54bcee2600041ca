#pragma once
// The lab's stock backgrounds: "Backgrounds.dat" read into a list of TStockBackground, and the
// filters the background chooser and the editor ask of it (by keyword, by usage, by exclusive
// product id), with one cache per filter kind.
//
// The file: a root "background_inventory" holding "group" elements, each holding "background"
// elements. A background's keywords, exclusive product ids and usages are its own followed by
// its group's. A background whose file does not match its "md5" stays in the list (the editor
// tells it apart with IsValidFile) but no filter ever offers it.
//
// The start-up reads the whole inventory; the photo book editor makes a list for its product
// (only the groups meant for it) and hands it to the application object. Main thread.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace woc {

class TWOCApp;
class TXMLDocument;
class TXMLNode;

// The filter kinds of GetFilteredBackgrounds and GetFilterValues.
enum TBackgroundFilterType : int32_t { bftKeywords = 0, bftUsage = 1, bftExclusiveIds = 2 };

class TStockBackground {
public:
    // The filter text of the kind (keywords, usages or exclusive product ids); raises on an
    // unknown kind.
    QString GetFilterText(int32_t filterType) const;

    QString FileName; // as written, may start with a folder placeholder
    QString Keywords;
    QByteArray Md5;
    bool IsDefault = false;
    float MinRatio = 0;
    float MaxRatio = 0;
    QString ExclusiveProductIds;
    QString UsageFilter;
    float ThumbAreaX = 0;
    float ThumbAreaY = 0;
    float ThumbAreaWidth = 0;
    float ThumbAreaHeight = 0;
    bool Tile = false;
    bool Valid = true; // the file matches its checksum (or none is given)
    QString ExpandedFileName;
    // The "file" of each child element; none when the element has no children.
    std::optional<QStringList> ChildFiles;
    int32_t MaxWidth = 0;  // the group's; 0 no limit
    int32_t MaxHeight = 0; // the group's; 0 no limit
};

class TBackgroundList {
public:
    // Reads the inventory of the document. With a keyword filter only the groups whose keywords
    // match it (see ProductIdListsMatch) are taken; a group without keywords stands for
    // "#<productId>". Checks every checksum (reads each such file once).
    TBackgroundList(const TXMLDocument& document, const QStringList* keywordFilter, const QByteArray& productId);
    ~TBackgroundList();
    TBackgroundList(const TBackgroundList&) = delete;
    TBackgroundList& operator=(const TBackgroundList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TStockBackground* Items(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }

    // The expanded file names of the valid backgrounds whose filter text of the kind holds the
    // value (or every one for the language's "All " text), restricted to those meant for the
    // product. A copy of the cached result. Raises EWOCException on an unknown kind.
    QStringList GetFilteredBackgrounds(int32_t filterType, const QString& value, const QByteArray& productId);
    // AllKeywords, AllUsageFilters or AllExclusiveIds; raises on an unknown kind.
    const QStringList& GetFilterValues(int32_t filterType) const;
    // Forgets the cached filter results.
    void ClearCaches();

    // By expanded file name, ignoring case; none when no background has the file.
    TStockBackground* FindByFile(const QString& expandedFileName) const;
    // The background's Valid flag; true when no background has that file.
    bool IsValidFile(const QString& expandedFileName) const;
    // The first background one of whose child files is the file part of the name (ignoring
    // case); its FileName (as written) goes to `fileName`.
    bool FindByChildFile(const QString& name, QString& fileName) const;
    // Limits the size to the largest size the active product's backgrounds allow, keeping the
    // ratio of the size given. Unchanged without an active catalogue product, and for a given
    // size with a zero side.
    void ClampToBackgroundMaxSize(int32_t& width, int32_t& height);

    QStringList AllKeywords;
    QStringList AllExclusiveIds;
    QStringList AllUsageFilters;
    TStockBackground* DefaultBackground = nullptr;

private:
    void ReadGroup(const TXMLNode& group, const QStringList* keywordFilter, const QByteArray& productId);

    std::vector<std::unique_ptr<TStockBackground>> m_items;
    // Results by product id and filter value, one cache per kind.
    QHash<QPair<QByteArray, QString>, QStringList> m_caches[3];
};

// Reads the inventory file (any stored form, placeholders expanded); raises when it cannot be
// read or parsed.
std::unique_ptr<TBackgroundList> ReadBackgroundList(const QString& fileName, const QStringList* keywordFilter = nullptr,
                                                    const QByteArray& productId = {});
// Frees the application object's list and keeps the given one (none: no list).
void SetBackgroundList(TWOCApp& app, std::unique_ptr<TBackgroundList> list);

} // namespace woc
