#pragma once
// The wizard's input as the editor hands it out (IPhotoBookEditor::NewWizardInput): what the
// book is made of, and the real build into the editor's document. The book generation from
// another program's definition fills one and builds without a dialog.
//
// Main thread.

#include "app/catalogue/photobook_generation.h"
#include "editor/wizard/user_input.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

namespace woc {

class TMetaDataSource;
class TPhotoBookDef;
class TPhotoBookBase;
class TPrintDef;

class TWizardBookInput : public IBookWizardInput {
public:
    explicit TWizardBookInput(TPhotoBookBase& editor);

    void SetLayoutMode(int32_t mode) override;
    void SetPageLayout(int32_t number) override { LayoutNumber = number; }
    void SetCoverText(const QByteArray& text) override { CoverText = text; }
    void SetCoverBackground(const QString& fileName) override { CoverBackground = fileName; }
    void SetPageBackground(const QString& fileName) override { PageBackground = fileName; }
    void SetCoverPicture(const QString& fileName) override { CoverPicture = fileName; }
    void SetCoverPage(int index) override { CoverPage = index; }
    void SetPictureSize(int32_t size) override { Input.PhotoSize = uint8_t(std::clamp(size, 0, 3)); }
    void SetPictures(const QStringList& fileNames) override;
    // Fills the inner pages from the first print after the cover with the pictures in their
    // order, as one undoable step per page; the photos that found no place are counted.
    void CreateBook() override;

    TUserInput Input;
    TImageListInChunks Chunks;
    QStringList Pictures;
    int32_t LayoutNumber = -1;
    QByteArray CoverText;
    QString CoverBackground;
    QString PageBackground;
    QString CoverPicture;
    int CoverPage = -1;
    // Photos of the last build that found no place.
    int NotPlaced = 0;
    // Photos of the last build with one layout whose files could not be read: left out, the next
    // photo taking their frame.
    int Incorrect = 0;
    // Where the photos' dates are read (none: the process-wide database).
    TMetaDataSource* MetaData = nullptr;
    // The format's page layouts read for the wizard when the editor holds none of its own (not
    // owned; they outlive the input).
    const std::vector<std::unique_ptr<TPrintDef>>* FormatLayouts = nullptr;

    // Frames of the chosen layout (the editor's default layout for -1 or an unknown number);
    // 0 without layouts.
    int SpecificLayoutFrames() const;
    // The chosen layout, the editor's default for -1 or an unknown number; none without layouts.
    const TPrintDef* ChosenLayout() const;

private:
    // The cover takes the colour, the photo, the title and the cover background (a cover linked
    // to a title page shares them with it); returns the page the photos start on.
    int SetUpCover(TPhotoBookDef& book);
    // Every print area from the first page to fill on takes the inner background, when one is given.
    void ApplyInnerBackground(TPhotoBookDef& book, int firstPage);
    // Every print area from the page on takes the chosen layout and the next photos, frame by
    // frame; the photos left over are returned.
    int FillWithChosenLayout(int firstPageIndex);

    TPhotoBookBase& m_editor;
};

// Makes the editor hand out this input.
void RegisterBookWizardInput();

} // namespace woc
