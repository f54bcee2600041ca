// The application object's side of the picture views and the folder tree.

#include "app/core/picture_views.h"
#include "app/core/app_services.h"
#include "app/core/reg_configuration.h"
#include "app/core/source_menu.h"
#include "app/core/woc_app.h"
#include "foundation/files/file_utils.h"
#include "foundation/messages/message_numbers.h"
#include "foundation/messages/messages.h"
#include "foundation/text/string_utils.h"
#include "foundation/text/utf8_text.h"
#include "imaging/editor/base_image_edit.h"

#include "app/core/app_settings.h"
#include "app/core/language_texts.h"
#include "foundation/resources/ec_resource_manager.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QWidget>

namespace woc {

namespace {

// Reaches top-level widgets only, hidden ones included; a page embedded in a window is not
// addressed itself.
void PostToEveryWindow(int msg)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        PostWOCMessage(w, msg);
}

// One choice of picture source. Tag travels as the menu action's data and picks the branch in
// SourceMenuClick, Caption is the text handed to translation, and Icon is a resource name for
// SourceIcon.
struct TSourceEntry {
    int Tag;
    const char* Caption;
    const char* Icon;
};
// CurrentSourceEntry picks entries by position and SourceMenuClick by Tag, so reordering or
// renumbering this table means changing both. The order is also that of the menu.
constexpr TSourceEntry kSourceEntries[] = {
    {1, "My Computer", "MenuIcons/MyComputer.png"},
    {2, "My Pictures", "MenuIcons/MyPictures.png"},
    {3, "Clipboard", "MenuIcons/Clipboard.png"},
};

// A menu icon from the design resources with white as its transparent colour; a null icon when
// the resource is missing.
QIcon SourceIcon(const char* name)
{
    QImage image;
    try {
        const std::unique_ptr<QBuffer> stream = GetResourceManager().GetResourceStream(QString::fromLatin1(name));
        if (stream)
            image.loadFromData(stream->data());
    } catch (const std::exception&) {
        return {};
    }
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    // Every exactly white pixel turns transparent, white areas inside the drawing too, while
    // nearly white pixels stay visible.
    pixmap.setMask(pixmap.createMaskFromColor(Qt::white));
    return QIcon(pixmap);
}

} // namespace

// The selection wins over the total, which shows only when nothing is selected: 3 selected of 10
// gives "3 photos", 0 of 1 gives "1 photo", and an empty view gives "0 photos".
QString SelectionCountCaption(int selectedCount, int imageCount)
{
    const int n = selectedCount != 0 ? selectedCount : imageCount;
    return (n == 1 ? QStringLiteral("%1 photo") : QStringLiteral("%1 photos")).arg(n);
}

// Builds the block that GetImageHintText appends to a hint, hence the leading line breaks. Entries
// without a product, the first with Id 0 and Count 1, the second with Id 4 and Count 2, give the
// pages heading and then "Cover,4(2)". An empty list gives an empty text, so no heading stands
// alone.
QString FileUsageText(const TFileUsageList& usage)
{
    if (usage.Count() == 0)
        return {};
    QString text = QStringLiteral("\r\n\r\n");
    // The first entry alone chooses the heading; the loop below decides anew for each entry
    // whether to write a product, "Cover" or a page number.
    text += usage.Items(0)->Product.isEmpty() ? QStringLiteral("Used on the following pages:")
                                              : QStringLiteral("Used on:");
    text += QStringLiteral("\r\n");
    for (int i = 0; i < usage.Count(); ++i) {
        const TFileUsageEntry* e = usage.Items(i);
        if (i > 0)
            text += u',';
        if (!e->Product.isEmpty())
            text += e->Product;
        else if (e->Id <= 0)
            text += QStringLiteral("Cover");
        else
            text += QString::number(e->Id);
        if (e->Count > 1)
            text += QStringLiteral("(%1)").arg(e->Count);
    }
    return text;
}

// Creates the server on first use and keeps it. The result is nullptr while ViewServices is
// missing or its maker returns none, and a later call then tries again, so callers must check it.
ITreeViewServer* TWOCApp::GetTreeViewServer()
{
    if (TreeViewServer == nullptr && ViewServices != nullptr) {
        TreeViewServer = ViewServices->MakeTreeViewServer();
        if (TreeViewServer == nullptr)
            return nullptr;
        if (RegConfig) {
            // The stored paths are handed over before the default root is chosen and before a
            // caller can bind a tree.
            TreeViewServer->SetRememberedPath(Utf8ToWide(RegConfig->Value("LastTreeViewPath")));
            TreeViewServer->SetPicturesFolder(Utf8ToWide(RegConfig->Value("MyPicturesPath")));
        }
        TreeViewServer->SetChangeCallback([this] { NotifySourceChanged(); });
        ApplyDefaultTreeLocation();
    }
    return TreeViewServer;
}

// Reads the member instead of calling GetTreeViewServer, so it never creates the server. Called
// too early it does nothing, and the setting is applied when the server is made.
void TWOCApp::ApplyDefaultTreeLocation()
{
    if (TreeViewServer == nullptr)
        return;
    if (SettingEquals(Settings, "default_treeview_location", "mypictures", true))
        TreeViewServer->SetRootToHomeFolder();
    else
        TreeViewServer->ResetRootToDesktop();
}

void TWOCApp::RegisterTreeView(QWidget* treeView, bool openRememberedPath)
{
    if (ITreeViewServer* server = GetTreeViewServer())
        server->BindTreeView(treeView, openRememberedPath);
}

bool TWOCApp::IsRegisteredTreeView(const QWidget* treeView)
{
    ITreeViewServer* server = GetTreeViewServer();
    // The null test on treeView matters: a server with no tree bound could otherwise match a null
    // argument.
    return server != nullptr && treeView != nullptr && server->BoundTreeView() == treeView;
}

bool TWOCApp::ShowFolderInTree(const QString& folder)
{
    ITreeViewServer* server = GetTreeViewServer();
    return server != nullptr && server->OpenFolder(folder);
}

namespace {

// The source entry of the tree's root; nullptr when it has none of the three.
const TSourceEntry* CurrentSourceEntry(ITreeViewServer* server)
{
    if (server == nullptr)
        return nullptr;
    // The first match wins, so the desktop root takes precedence over the home folder, and both
    // over a root changed elsewhere.
    if (server->IsRootDesktop())
        return &kSourceEntries[0];
    if (server->IsRootHomeFolder())
        return &kSourceEntries[1];
    if (server->IsRootChangedElsewhere())
        return &kSourceEntries[2];
    return nullptr;
}

} // namespace

void TWOCApp::UpdateSourceButton(QAbstractButton* button)
{
    if (button == nullptr)
        return;
    // When the root matches no entry, the button keeps the text and icon it had.
    if (const TSourceEntry* entry = CurrentSourceEntry(GetTreeViewServer())) {
        button->setText(TranslateSourceCaption(entry->Caption));
        button->setIcon(SourceIcon(entry->Icon));
    }
    button->update();
}

QString SourceButtonCaption(TWOCApp& app)
{
    const TSourceEntry* entry = CurrentSourceEntry(app.GetTreeViewServer());
    return entry != nullptr ? app.TranslateSourceCaption(entry->Caption) : QString();
}

QString TWOCApp::TranslateSourceCaption(const char* caption) const
{
    return TranslateText(QByteArray(caption));
}

void TWOCApp::BuildSourceMenu(QToolButton* button)
{
    if (button == nullptr)
        return;
    // A repeated call refills the existing menu instead of stacking up a new one. A menu made here
    // is a child of the button and is deleted with it, so the button captured below outlives it.
    QMenu* menu = button->menu();
    if (menu == nullptr) {
        menu = new QMenu(button);
        menu->setObjectName(QStringLiteral("SourceMenu"));
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
    }
    FillSourceMenu(*this, menu, [this, button] { UpdateSourceButton(button); });
}

void FillSourceMenu(TWOCApp& app, QMenu* menu, const std::function<void()>& afterClick)
{
    if (menu == nullptr)
        return;
    // Clearing also deletes the old actions the menu owns, and their click connections go with
    // them.
    menu->clear();
    for (const TSourceEntry& entry : kSourceEntries) {
        QAction* action = menu->addAction(SourceIcon(entry.Icon), app.TranslateSourceCaption(entry.Caption));
        action->setData(entry.Tag);
        // The source is switched first, so that afterClick, such as the button update, already
        // sees the new root. The application object is captured by reference and must outlive the
        // menu.
        QObject::connect(action, &QAction::triggered, menu, [&app, action, afterClick] {
            app.SourceMenuClick(action);
            if (afterClick)
                afterClick();
        });
    }
}

// Takes the menu action as a plain QObject; any other sender, or null, is ignored.
void TWOCApp::SourceMenuClick(QObject* sender)
{
    auto* item = qobject_cast<QAction*>(sender);
    if (item == nullptr)
        return;
    ITreeViewServer* server = GetTreeViewServer();
    if (server != nullptr) {
        switch (item->data().toInt()) {
        case 1:
            server->ResetRootToDesktop();
            break;
        case 2:
            server->SetRootToHomeFolder();
            break;
        case 3:
            server->MarkRootChanged();
            break;
        default:
            break;
        }
    }
    // Sent even when no server exists or the tag is unknown, so windows may be told of a source
    // change although the root stayed the same.
    NotifySourceChanged();
}

// For adding and for removing, a given action takes precedence and the matching button is then
// left alone; the button is only the fallback when there is no action. Null arguments are skipped,
// except that a null view ends the call.
void TWOCApp::UpdateSelectionCaptions(IImageViewEx* view, QWidget* countLabel, QAbstractButton* removeButton,
                                      QAbstractButton* addButton, QAction* removeAction, QAction* addAction)
{
    if (view == nullptr)
        return;
    const int images = view->GetImageCount();
    const QString count = SelectionCountCaption(view->GetSelectedCount(), images);
    // Both casts yield null for a null label, so a missing label needs no test of its own.
    if (auto* plain = qobject_cast<QLabel*>(countLabel))
        plain->setText(count);
    else if (auto* styled = dynamic_cast<IECLabel*>(countLabel))
        styled->SetCaption(count);
    // Depends on the images in the view, not on the selection: with 5 images and none selected,
    // both commands stay enabled.
    const bool enabled = images > 0;
    const QString addCaption = TranslateSourceCaption("Add photos");
    const QString removeCaption = TranslateSourceCaption("Remove photos");
    if (addAction != nullptr) {
        addAction->setText(addCaption);
        addAction->setEnabled(enabled);
    } else if (addButton != nullptr) {
        addButton->setText(addCaption);
        addButton->setEnabled(enabled);
    }
    if (removeAction != nullptr) {
        removeAction->setText(removeCaption);
        removeAction->setEnabled(enabled);
    } else if (removeButton != nullptr) {
        removeButton->setText(removeCaption);
        removeButton->setEnabled(enabled);
    }
}

// Either setting can suppress the bar: the disabling one when true, the allowing one when false.
void TWOCApp::AddRotationBar(QWidget* panel, IImageViewEx* view)
{
    if (ReadBoolSetting(Settings, "disable_rotation_bar_of_imageview", false))
        return;
    if (!ReadBoolSetting(Settings, "allow_image_rotation", true) || panel == nullptr || ViewServices == nullptr)
        return;
    // A panel with any direct child widget is taken as filled, which keeps repeated calls from
    // adding a second bar.
    if (!panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
        return;
    ViewServices->MakeRotationBar(panel, view);
}

// Switches to the tree above the view if the setting asks for it. The order of steps counts: both
// lower controls are released, the tree goes to the top, the splitter follows, and the control
// takes the rest last.
void TWOCApp::ApplyViewSeparation(QWidget* treeView, QWidget* splitter, QWidget* control)
{
    if (!ReadBoolSetting(Settings, "horizontal_separation_of_imageview_and_treeview", false))
        return;
    if (treeView == nullptr || splitter == nullptr || control == nullptr)
        return;
    // The form geometry places them by their alignment: the tree on top, the splitter just below
    // it (top-aligned controls keep their order from top to bottom), the control in the rest.
    const auto align = [](QWidget* widget, const char* value) {
        widget->setProperty("Align", QString::fromLatin1(value));
    };
    align(control, "alNone");
    align(splitter, "alNone"); // or the move below would be aligned away at once
    align(treeView, "alTop");
    splitter->setProperty("Style", QByteArray("Horizontal"));
    // QRect's bottom() is the last row inside the rectangle, hence the added 1: a tree at y 0 with
    // height 200 has bottom 199, so the splitter starts at 200.
    splitter->move(splitter->x(), treeView->geometry().bottom() + 1);
    align(splitter, "alTop");
    align(control, "alClient");
}

// Walks the whole widget tree below the control by recursion. The property test comes first
// because setProperty on an undeclared name would add a dynamic property to the widget.
void TWOCApp::ClearAvailableInDesignMode(QWidget* control)
{
    if (control == nullptr)
        return;
    // Only the styled controls carry the property.
    if (control->metaObject()->indexOfProperty("AvailableInDesignMode") >= 0)
        control->setProperty("AvailableInDesignMode", false);
    // Children are visited even when this control lacks the property, so styled controls inside
    // plain containers are reached. Direct children only, as the recursion covers the deeper
    // levels.
    for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        ClearAvailableInDesignMode(child);
}

void TWOCApp::SetActiveImageView(IImageViewEx* view)
{
    // Setting the same view again does not reapply the settings; ApplyViewGrouping must be called
    // for that. A null view is stored and nothing is applied.
    if (view == ActiveImageView)
        return;
    ActiveImageView = view;
    ApplyViewGrouping(false);
}

// Brings the active view in line with the stored settings. Engine values are written only where
// they differ, and one regroup follows for all of them. With force, the regroup and the notice to
// the windows happen even if nothing differs.
void TWOCApp::ApplyViewGrouping(bool force)
{
    if (ActiveImageView == nullptr)
        return;
    // Without a configuration every number reads as 0, which is then applied like a stored value.
    const auto reg = [this](const char* name) { return RegConfig ? RegConfig->GetIntValue(name, 0) : 0; };
    bool changed = false;
    bool groupChanged = false;
    if (IGroupImagesEngine* engine = ActiveImageView->GroupingEngine()) {
        const int32_t groupCriterion = reg("GroupCriterion");
        const int32_t groupOrder = reg("GroupOrder");
        const int32_t sortCriterion = reg("SortCriterion");
        const int32_t sortOrder = reg("SortOrder");
        if (engine->GroupCriterion() != groupCriterion) {
            engine->SetGroupCriterion(groupCriterion);
            // Only a new group criterion sets groupChanged: a changed sort order regroups this
            // view but posts nothing to the windows.
            changed = groupChanged = true;
        }
        if (engine->GroupOrder() != groupOrder) {
            engine->SetGroupOrder(groupOrder);
            changed = true;
        }
        if (engine->SortCriterion() != sortCriterion) {
            engine->SetSortCriterion(sortCriterion);
            changed = true;
        }
        if (engine->SortOrder() != sortOrder) {
            engine->SetSortOrder(sortOrder);
            changed = true;
        }
        if (force || changed) {
            engine->MarkForRegroup();
            engine->Regroup();
        }
    }
    // Stands outside the engine block, so a forced call notifies the windows even when the view
    // has no grouping engine.
    if (force || groupChanged)
        NotifyViewSettingsChanged();
    ActiveImageView->SetShowCaptions(reg("ViewMode") == 1);
    // The stored choice, which the "Include subdirectories" action writes and the start reads.
    const bool subfolders = RegConfig != nullptr && RegConfig->GetBoolValue("ViewSubfolders", false);
    // The view's own tag bit overrides the stored choice: a view carrying it never includes
    // subfolders.
    ActiveImageView->SetIncludeSubfolders(subfolders && (ActiveImageView->Tag() & kNoSubfoldersTag) == 0);
    ActiveImageView->SetRememberSelection(false);
}

void TWOCApp::NotifyViewSettingsChanged()
{
    PostToEveryWindow(kViewGroupingChangedMessage);
}

// Reached both from the tree server's change callback and from a menu click.
void TWOCApp::NotifySourceChanged()
{
    PostToEveryWindow(kPictureSourceChangedMessage);
}

// Appends to the given hint first the file size, then the usage block. Without a usage database
// the usage part is left out.
QString TWOCApp::GetImageHintText(const QString& fileName, const QString& hint) const
{
    QString text = hint;
    std::optional<TFileUsageList> usage;
    if (TFileUsageDB* db = GetFileUsageDB())
        usage = db->GetUsage(fileName, true);
    const int64_t size = GetFileSize64(fileName);
    // A size of -1 means there is none to show; an empty file still gets its line.
    if (size != -1)
        text += QStringLiteral("\r\nFile size: ") + QString::fromUtf8(FormatByteSize(size));
    if (usage)
        text += FileUsageText(*usage);
    return text;
}

void TWOCApp::DrawFileUsageMark(const QString& fileName, int left, QPainter& canvas, int top, int width,
                                int height) const
{
    if (PictureAddedMark.isNull())
        return;
    TFileUsageDB* db = GetFileUsageDB();
    if (db == nullptr || !db->IsFileInUse(fileName))
        return;
    const QSize size = PictureAddedMark.size();
    // Puts the mark in the lower right corner of the given area, unscaled: with left 10, width 100
    // and a mark 16 wide, it starts at x 94.
    canvas.drawImage(QPoint(left + width - size.width(), top + height - size.height()), PictureAddedMark);
}

void TWOCApp::RefreshRotationControl()
{
    if (ActiveImageView != nullptr)
        if (IImageRotationBar* bar = ActiveImageView->RotationBar())
            bar->RefreshState();
}

} // namespace woc
