#pragma once
// The editor's side of the photo book wizard: what the wizard's window hands on to the photo
// book editor. It holds the editor's document-change lock for the wizard's whole run, makes a
// chosen format the editor's book, keeps the user's choices in the editor's wizard input and
// builds the book from them.
//
// The editor may be replaced while the wizard runs (a new format opens the photo book page
// again); the host then follows the application's current editor, never a freed one.
//
// Main thread.

#include "editor/wizard/wizard_base.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace woc {

class IBookWizardInput;
class IPhotoBookEditor;
class TPhotoBookBase;
class TPrintDef;
class TWOCApp;
class TWizardPreviewBook;

// The size options of the active book product: the variants of its family, each with its page
// range, first price (-1 none) and name.
std::vector<TWizardSizeOption> ActiveBookSizeOptions(const TWOCApp& app);

class TEditorWizardHost : public IWizardHost {
public:
    // Locks the editor for document changes until the host goes.
    TEditorWizardHost(TWOCApp& app, IPhotoBookEditor& editor);
    ~TEditorWizardHost() override;
    TEditorWizardHost(const TEditorWizardHost&) = delete;
    TEditorWizardHost& operator=(const TEditorWizardHost&) = delete;

    // The editor the wizard works for now; null once it went and no other came.
    IPhotoBookEditor* Editor() const;

    bool CoverHasFramesOrText() const override;
    void ApplyFormat(const QByteArray& fullId) override;
    void BuildBook() override;
    IBookWizardInput* BookInput() override { return m_input.get(); }
    QString FormatName() const override;
    int BuiltPageCount() const override;
    TFillCountBook FillCountBook() const override;
    int SpecificLayoutFrames() const override;
    std::vector<TWizardLayout> SpecificLayouts() const override;
    bool PicturesPerPage(int size, int& minimum, int& maximum) const override;
    int DefaultPhotoSize() const override;
    std::vector<int> PhotoSizeOptions(int& defaultIndex) const override;
    TComputeFillCountThread::TPass MakeFillCountPass(const TTrialOptions& options) override;
    QImage CoverPreview(const QSize& size, const QString& photo, const QString& title, const QColor& background) override;
    QImage InnerPagesPreview(const QSize& size, const QStringList& photos, bool specificLayout,
                             const QColor& background) override;

private:
    void Lock();
    void Unlock();
    // The input of the editor now, with the format's layouts when the editor has none.
    void TakeInput();
    // The active format's page layouts, from its layout file.
    void ReadFormatLayouts();
    // The pictures' copy of the book of the editor there is now; none without a book editor.
    TWizardPreviewBook* Previews();

    TWOCApp& m_app;
    // A real editor is followed through its QObject; a plain one (tests) is taken as it is.
    QPointer<TPhotoBookBase> m_base;
    IPhotoBookEditor* m_plain = nullptr;
    bool m_locked = false;
    std::unique_ptr<IBookWizardInput> m_input;
    std::vector<std::unique_ptr<TPrintDef>> m_formatLayouts;
    // Made on first use for the editor named beside it; a new format's book starts a new copy.
    std::unique_ptr<TWizardPreviewBook> m_previews;
    const TPhotoBookBase* m_previewsEditor = nullptr;
    // The title last reported as too long for its field.
    std::optional<QString> m_tooLongTitle;
};

} // namespace woc
