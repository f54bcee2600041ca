#pragma once
// One XNF page: the file read and built into styled controls on the page's own panel inside the
// viewer, laid out to the viewer's size, with its radio groups, title and help context.
//
// Building follows the file's element tree: panels, tables and their cells, scroll boxes,
// pictures, buttons, labels, click areas, HTML areas, radio buttons, product panels and their
// containers; any other element (and what is below it) creates nothing. A file whose name ends
// in "html" or "htm" is shown as an HTML page instead.
//
// Failures of reading or building raise EXNFError. A file the XML reader refuses (damaged, nested
// too deeply) and an element placed or sized beyond a few screens raise it with
// kUnreadablePageText, the reader's words going to the log. Main thread.

#include "controls/xnf/xnf_controls.h"
#include "controls/xnf/xnf_format.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace woc {

class TXMLNode;
class TXNFViewer;

class TXNFPage {
public:
    using TRadioMatrix = std::map<int, std::vector<QPointer<TECXNFRadioButton>>>;

    // Makes the (hidden) page panel in the viewer and loads the file.
    TXNFPage(TXNFViewer* viewer, const QString& fileName);
    ~TXNFPage();
    TXNFPage(const TXNFPage&) = delete;
    TXNFPage& operator=(const TXNFPage&) = delete;

    void Load();
    void Layout();
    void Show();
    void Hide();
    bool IsShown() const;
    void SetCurrentAction(const QString& action);
    void LockNavigation();
    void UnlockNavigation();

    TECXNFPanel* PagePanel() const { return m_panel; }
    QString FileName() const { return m_fileName; }
    // Cleared when the page is replaced by a reload, so it is never found by name again.
    void ClearFileName() { m_fileName.clear(); }
    QString Title() const { return m_title; }
    QString TitleStyle() const { return m_titleStyle; }
    int HelpID() const { return m_helpId; }
    const TRadioMatrix& RadioMatrix() const { return m_radios; }
    QRect ContentBounds() const { return m_contentBounds; }
    int ContentHeight() const { return m_contentHeight; }
    int ContentWidth() const { return m_contentWidth; }
    bool IsHtmlPage() const { return m_htmlPage; }
    // The page asks its viewer for no scroll bars at all (a navigation bar).
    bool NoScrollbars() const { return m_noScrollbars; }

private:
    void ReadRoot(const TXMLNode& root);
    void BuildChildren(const TXMLNode& element, QWidget* parent, TTableCreator* currentTable);
    QWidget* BuildElement(const TXMLNode& element, QWidget* parent, TTableCreator* currentTable,
                          std::unique_ptr<TTableCreator>& ownTable, QWidget*& childParent);
    // The steps of BuildElement: a table and its rows and cells; the controls that hold no
    // elements of their own (image, button, text, hot spot, HTML area, radio button).
    QWidget* BuildTableElement(const TXMLNode& element, QWidget* parent, TTableCreator* currentTable,
                               std::unique_ptr<TTableCreator>& ownTable, QWidget*& childParent);
    QWidget* BuildLeafElement(const TXMLNode& element, QWidget* parent);
    void SetMinimumSize(const TXMLNode& element, QWidget* control) const;
    void ApplyCommonAttributes(const TXMLNode& element, QWidget* control);
    void SetClickHandler(QWidget* control, const QByteArray& actionText, bool hasAction);
    int Value(const TXMLNode& element, const char* name, int current) const;
    void LayOutProductsContainers();
    void TakeContentBounds();
    void RestoreRadios();
    template <class Visit>
    void ForEachButton(Visit&& visit);

    TXNFViewer* m_viewer;
    TECXNFPanel* m_panel;
    QString m_fileName;
    int m_leftSpace = 0, m_topSpace = 0, m_bottomSpace = 0, m_space = 0;
    bool m_vcenter = true, m_hcenter = true;
    TXNFGlobals m_globals;
    TRadioMatrix m_radios;
    bool m_noScrollbars = false;
    bool m_locked = false;
    int m_contentHeight = 0, m_contentWidth = 0;
    QRect m_contentBounds;
    QString m_title, m_titleStyle;
    int m_helpId = 0;
    bool m_htmlPage = false;
    std::vector<QPointer<TECXNFProductsContainerPanel>> m_containers;
};

} // namespace woc
