#pragma once
// The photo book page as the editor tests stand it in: every request of the controller is
// written into a call list (the test's own, to see the order among its other records; with
// `Only` given, just those calls), and the render file question answers the name the test gives.
// A font question is kept apart (its font and text count) and answered with `FontAnswer`; a
// page editor's frame is a plain widget inside `FrameParent` (none without it).

#include "editor/photobook/photobook_page.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace woc::test {

class TFakePhotoBookPage : public IPhotoBookPage {
    QStringList m_own;

public:
    explicit TFakePhotoBookPage(QStringList* calls = nullptr) : Calls(calls != nullptr ? *calls : m_own) {}

    void ShowEditorPage(int pageIndex) override { Record(QStringLiteral("show page %1").arg(pageIndex)); }
    void CurrentPageChanged() override { Record(QStringLiteral("page changed")); }
    void SelectAllPictures() override { Record(QStringLiteral("select all pictures")); }
    void RefreshPictures() override { Record(QStringLiteral("refresh pictures")); }
    void RefreshFolderTree() override { Record(QStringLiteral("refresh tree")); }
    QObject* PictureBrowser() const override { return Browser; }
    void EditCurrentElement() override { Record(QStringLiteral("edit element")); }
    void UpdateProductCaption() override { Record(QStringLiteral("caption")); }
    void UpdatePriceDisplay() override { Record(QStringLiteral("price")); }
    void UpdateZoomList() override { Record(QStringLiteral("zoom")); }
    void AttachPictureTree() override { Record(QStringLiteral("tree")); }
    void ApplyImageFormatSet() override { Record(QStringLiteral("formats")); }
    void RefreshProductControls() override { Record(QStringLiteral("product controls")); }
    void ApplyActionEffects(const TActionUpdateEffects&) override { Record(QStringLiteral("action effects")); }
    QString AskRenderFileName() override
    {
        Record(QStringLiteral("render file"));
        return RenderFileName;
    }

    QString SubstituteFont(const std::vector<const TLabelDef*>& elements, const QString& missingFont) override
    {
        FontQuestions << missingFont;
        FontTextCounts.push_back(elements.size());
        return FontAnswer;
    }
    QWidget* CreatePageEditorFrame(TPageEditor*, const QByteArray& className) override
    {
        Record(QStringLiteral("frame ") + QString::fromUtf8(className));
        return FrameParent != nullptr ? new QWidget(FrameParent) : nullptr;
    }

    int Count(const QString& call) const { return int(Calls.count(call)); }

    QStringList& Calls;
    QStringList Only;
    QString RenderFileName;
    QStringList FontQuestions;
    std::vector<size_t> FontTextCounts;
    QString FontAnswer;
    QWidget* FrameParent = nullptr;
    // The picture view the page answers (none by default).
    QObject* Browser = nullptr;

private:
    void Record(const QString& call)
    {
        if (Only.isEmpty() || Only.contains(call))
            Calls << call;
    }
};

} // namespace woc::test
