#pragma once
// The program's own help: HTML pages in the design resources' folder "Help/", organised by the
// index "Help/index.dat" (plain or in any stored form):
//
//   <help_index>
//     <topic title="Printing" context_id="3,7" ref="sub/Printing.htm">
//       <topic title="Paper" context_id="0" ref="Paper.htm"/>
//     </topic>
//   </help_index>
//
// A level of topics is the first "topic" element and every element after it. "context_id" is a
// comma list of help context numbers (others ignored; 0 marks the default topic); "ref" the page
// below "Help/". `THelpIndex` is the index without windows; `THelpFrame` the help window's
// content (topic tree, page, print and close), registered as "THelpFrame".
//
// Main thread.

#include "ui/shell/page_services.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QUrl;

namespace woc {

class TECButton;
class TECHtmlViewer;
class TECLabel;
class TECPanel;
class TXMLDocument;
class TXMLNode;

// One topic (the link object of a tree node), in document order.
struct THelpLinkObject {
    QString Title;
    QString Ref;
    std::vector<int32_t> Contexts;
    int Parent = -1; // index of the enclosing topic, -1 at the top
    bool HasChildren = false;
};

class THelpIndex {
public:
    // Reads the topics of a document; none without a first "topic" under "help_index".
    void Read(const TXMLDocument& document);
    const std::vector<THelpLinkObject>& Links() const { return m_links; }

    // The topic of a context: the first listing it, else the last listing 0; -1 when neither.
    int FindContext(int32_t context) const;
    // A clicked page link: the first topic whose page has the same file name without folder and
    // extension (ignoring case); -1 when none.
    int FindLink(const QString& link) const;
    // Links the desktop opens (mail and web) rather than the help.
    static bool IsShellLink(const QString& link);
    // The context numbers of a "context_id" text: numbers of 0 and more, in order.
    static std::vector<int32_t> ParseContexts(const QString& text);

private:
    void ReadLevel(const TXMLNode& first, int parent);
    std::vector<THelpLinkObject> m_links;
};

class THelpFrame : public QWidget {
    Q_OBJECT

public:
    // The help files come from the resources of the services' application (the process-wide ones
    // without one).
    explicit THelpFrame(TPageServices services, QWidget* parent = nullptr);
    ~THelpFrame() override;

    // Reads the index into the tree (again) and selects the default topic.
    void BuildIndex();
    // Selects the topic of the context (0 and more), which shows its page.
    void ShowTopic(int32_t context);
    // What a click on a page link does: mail and web links go to the desktop, others select the
    // topic of their page.
    void LinkClicked(const QUrl& link);

    void CloseButtonClick();
    void PrintButtonClick();

    const THelpIndex& Index() const { return m_index; }
    int32_t CurrentContext() const { return m_context; }

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    TECButton* CloseButton = nullptr;
    TECButton* PrintButton = nullptr;
    TECPanel* LinkLisTECPanel = nullptr;
    TECLabel* ThemaLabel = nullptr;
    TECLabel* InformationLabel = nullptr;
    QTreeWidget* TopicTreeView = nullptr;
    TECHtmlViewer* Browser = nullptr;

private:
    void SelectionChanged();
    void SetNodeIcon(QTreeWidgetItem* item);

    TPageServices m_services;
    THelpIndex m_index;
    std::vector<QTreeWidgetItem*> m_nodes;
    int32_t m_context = -1;
};

// Registers "THelpFrame" with the main window.
void InstallHelpFrame(TPageServices services);

} // namespace woc
