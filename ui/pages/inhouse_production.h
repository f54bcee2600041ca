#pragma once
// Where an order is written when the lab produces in-house: a base folder (chosen with Browse,
// remembered as InhouseOutputFolder) and the name of the output folder in it. OK checks the
// input, asks before an existing folder is overwritten, and closes the holding dialog with OK;
// action 72 then writes the order into InhouseOutputFolder(). Main thread.

#include <QString>
#include "ui/shell/page_services.h"

#include <QWidget>

#include <functional>

namespace woc {

class TECButton;
class TOrderWorkflow;
class TECEdit;
class TECLabel;
class TECPanel;

// The output folder of the in-house order (process-wide; empty: none chosen).
void SetInhouseOutputFolder(TOrderWorkflow* flow, const QString& folder);
QString InhouseOutputFolder();

inline constexpr char kInhouseNoNameText[] = "Please enter an output folder name.";
inline constexpr char kInhouseNoBaseText[] = "Please select a base folder.";
inline constexpr char kInhouseBaseMissingText[] = "The given base folder does not exist.";
inline constexpr char kInhouseOverwriteText[] =
    "The given output folder already exists. Files in that folder will be overwritten. Do you want to use it "
    "anyway?";
inline constexpr char kInhouseBrowseTitle[] = "Please select a base folder for the output.";

// The check of OK, in its order: the first failure's message, else the output folder and
// whether it exists already (the question comes then). The name is cleaned as a file name; a
// name of dots only counts as none, so the output stays inside the base folder.
struct TInhouseCheck {
    QString Error;
    QString Output;
    bool Exists = false;
};
TInhouseCheck CheckInhouseOutput(const QString& baseFolder, const QString& folderName);

// Whether a typed character may stand in a folder name.
bool IsInhouseNameCharAllowed(QChar c);

class TFrameInhouseProduction : public QWidget {
    Q_OBJECT

public:
    explicit TFrameInhouseProduction(TPageServices services, QWidget* parent = nullptr);

    void BrowseButtonClick();
    void OKButtonClick();

    TECPanel* BackgroundPanel = nullptr;
    TECButton* HeaderButton = nullptr;
    TECLabel* FolderLabel = nullptr;
    TECEdit* FolderEdit = nullptr;
    TECLabel* BaseFolderLabel = nullptr;
    TECEdit* BaseFolderEdit = nullptr;
    TECButton* BrowseButton = nullptr;
    TECLabel* ErrorLabel = nullptr;
    TECButton* OKButton = nullptr;
    TECButton* CancelButton = nullptr;

private:
    TPageServices m_services;
    void ShowError(const QString& text);
};

} // namespace woc
