#pragma once
// What the photo book page asks of the program around it, in two parts:
//  - IPhotoBookPageEditing: the questions of the tab rules, the text and font dialogs and what
//    their OK changes in the book, the frames of the page editors;
//  - IPhotoBookPagePreview: which preview the edited product takes, how it runs, and what a
//    failed preview does to the book and the program.
// TPhotoBookPageProgram implements both over the page's controller and the application; the
// page is made with it (or with a subclass it is given) and owns it. Every method is pure: an
// implementation that leaves one out does not compile, and the page has no fallback of its own.
// All calls come on the GUI thread; a method may raise where its comment says so, nowhere else.
// Tests give the page a subclass that overrides only what they watch or fake.

#include "ui/products/photobook/photobook_page_rules.h"

#include <QByteArray>

class QWidget;

namespace woc {

class TEditTextDialog;
class TFramePhotoBook;
class TGraphicDef;
class TPreviewForm3D;
class TSubstituteFontDialog;
class TVectorPanelDef;
class TWOCFont;

class IPhotoBookPageEditing {
public:
    virtual ~IPhotoBookPageEditing() = default;
    // What decides the tabs of the page now (asked at each tab refresh).
    virtual TPBTabInputs TabInputs() = 0;
    // Runs a dialog modally; 1 is OK.
    virtual int RunTextDialog(TEditTextDialog& dialog) = 0;
    virtual int RunFontDialog(TSubstituteFontDialog& dialog) = 0;
    // The text dialog's OK: its font, text and alignment to the element; its font to the panel.
    virtual void ApplyText(TGraphicDef* element, const TEditTextDialog& dialog) = 0;
    virtual void ApplyVectorFont(TVectorPanelDef* panel, const TWOCFont& font) = 0;
    // The visual frame of a page editor of that class, made in the parent; none for an unknown
    // class.
    virtual QWidget* MakePageEditorFrame(const QByteArray& className, QWidget* parent) = 0;
};

class IPhotoBookPagePreview {
public:
    virtual ~IPhotoBookPagePreview() = default;
    // The edited product is a DVD show: its preview is the renderer's.
    virtual bool IsDVDShow() = 0;
    // Makes and shows the DVD preview.
    virtual void ShowDVDPreview() = 0;
    // The preview is the full-screen 3D one.
    virtual bool Use3DPreview() = 0;
    // Runs the 3D window, prepared on the current page.
    virtual int RunPreview3D(TPreviewForm3D& form) = 0;
    // Makes and shows the page preview; raises when it cannot.
    virtual void ShowPagePreview() = 0;
    // Puts the saved photo book back after a failed preview; raises when it cannot.
    virtual void RestoreSavedPhotoBook() = 0;
    // Ends the program (the book could not be restored).
    virtual void ExitApplication() = 0;
};

// The program's own: the page's controller and dialogs, the application's settings, products
// and page editor classes. The page it is given to attaches it to itself first.
class TPhotoBookPageProgram : public IPhotoBookPageEditing, public IPhotoBookPagePreview {
public:
    void Attach(TFramePhotoBook& page) { m_page = &page; }

    // Asked of the controller and the application.
    TPBTabInputs TabInputs() override;
    // The application's modal dialog.
    int RunTextDialog(TEditTextDialog& dialog) override;
    int RunFontDialog(TSubstituteFontDialog& dialog) override;
    // Through the controller's undoable steps: undo takes the dialog's result back.
    void ApplyText(TGraphicDef* element, const TEditTextDialog& dialog) override;
    void ApplyVectorFont(TVectorPanelDef* panel, const TWOCFont& font) override;
    // The DVD show's page editors bring their frames; other classes have none.
    QWidget* MakePageEditorFrame(const QByteArray& className, QWidget* parent) override;

    // Whether the active product's document is a DVD show.
    bool IsDVDShow() override;
    // The page's DVD preview frame over the page, then the renderer's start.
    void ShowDVDPreview() override;
    // When the 3D device is there, the setting allows it and the active product has a scene file.
    bool Use3DPreview() override;
    // Full screen and modal.
    int RunPreview3D(TPreviewForm3D& form) override;
    // The page's flat preview over the page.
    void ShowPagePreview() override;
    // The controller's saved copy.
    void RestoreSavedPhotoBook() override;
    // Leaves the event loop.
    void ExitApplication() override;

protected:
    TFramePhotoBook& Page() const { return *m_page; }

private:
    TFramePhotoBook* m_page = nullptr;
};

} // namespace woc
