/*
 * Free helper functions for the dialogs and views: checking e-mail addresses, listing printers,
 * opening links and files, naming virtual saves, and colouring, placing and copying rows of
 * widgets. The changeable state that outlives a call is the printer cache, the replaceable file
 * opener and the frame counter. Cache and opener have no lock, so their functions belong on one
 * thread. IsFrameWidget decides what counts as a row, and both the row colouring and the search
 * for a parent frame rest on it.
 */
#include "app/core/app_utils.h"

#include "app/core/app_services.h"
#include "app/core/picture_views.h"

#include "foundation/text/utf8_text.h"
#include "model/elements/photo_def.h"
#include "foundation/ui/form_utils.h"
#include "foundation/ui/url_opener.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

namespace woc {

namespace {

// Names without a value means "not asked yet"; an empty list is a valid answer and is not asked
// for again.
struct TPrinterCache {
    std::optional<QStringList> Names;
    std::function<QStringList()> Source;
};

// A static inside the function exists from the first call on, whatever the order in which other
// globals are built.
TPrinterCache& Printers()
{
    static TPrinterCache cache;
    return cache;
}

TLocalFileOpener& LocalOpener()
{
    static TLocalFileOpener opener;
    return opener;
}

QColor FromColorRef(uint32_t color)
{
    // The lowest byte is red: 0x00FF8000 gives red 0, green 128 and blue 255.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// Hands each typed character to the handler; a character it clears is swallowed.
class TKeyPressFilter : public QObject {
public:
    // The edit becomes the parent of the filter and deletes it, so nobody else has to keep or free
    // it.
    TKeyPressFilter(QLineEdit* edit, std::function<void(QChar&)> handler) : QObject(edit), m_handler(std::move(handler))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only a printable character is typed text: Ctrl+A, Enter, Tab or Escape come as control
        // characters a rule for digits would otherwise swallow.
        if (key->text().size() != 1 || !key->text().at(0).isPrint())
            return false;
        QChar c = key->text().at(0);
        m_handler(c);
        return c.isNull();
    }

private:
    std::function<void(QChar&)> m_handler;
};

// The integer after `key` up to the next blank; `def` when missing, unended or unreadable.
int ReadSizeValue(const QString& text, const QString& key, int def)
{
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return def;
    const qsizetype start = at + key.size();
    const qsizetype blank = text.indexOf(u' ', start);
    // A number needs a blank behind it: in "InfoWndWidth=420 " the text up to the blank gives 420,
    // while a number at the very end gives the default.
    if (blank < 0)
        return def;
    bool ok = false;
    const int value = text.mid(start, blank - start).toInt(&ok);
    return ok ? value : def;
}

} // namespace

bool IsValidEmail(const QByteArray& text)
{
    static const QRegularExpression expression(QStringLiteral(
        "^([a-zA-Z0-9_%-]{1,}\\.){0,}[a-zA-Z0-9_%-]{1,}@([a-zA-Z0-9-]{1,}\\.){1,}[a-zA-Z]{2,6}$"));
    return expression.match(Utf8ToWide(text)).hasMatch();
}

QStringList GetPrinterNames()
{
    TPrinterCache& cache = Printers();
    // The list is fetched once; printers added later show up only after ResetPrinterNames.
    if (!cache.Names)
        cache.Names = cache.Source ? cache.Source() : QPrinterInfo::availablePrinterNames();
    return *cache.Names;
}

void ResetPrinterNames(std::function<QStringList()> source)
{
    // Dropping the names makes the next query ask the new source; an empty source brings back the
    // system's own list.
    Printers().Names.reset();
    Printers().Source = std::move(source);
}

bool OpenWithShell(const QString& name)
{
    if (name.isEmpty())
        return false;
    if (IsOpenableUrl(name)) {
        OpenUrlWithShell(name);
        return true;
    }
    // A local document or folder is opened as a path, never through a scheme of its text.
    const QFileInfo info(name);
    // A relative name would depend on the current folder, so it is refused like a missing file.
    if (!info.isAbsolute() || !info.exists())
        return false;
    const QString path = info.absoluteFilePath();
    if (LocalOpener())
        LocalOpener()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    // True means that the path was handed over, not that a program managed to open it.
    return true;
}

void SetLocalFileOpener(TLocalFileOpener opener)
{
    LocalOpener() = std::move(opener);
}

QString GetVirtualSaveFolder(const QString& appTitle)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    folder += u'/' + appTitle + QStringLiteral("/VirtualSave/");
    QDir().mkpath(folder);
    return folder;
}

QString NewVirtualSaveFileName(const QString& appTitle)
{
    // Only a fresh name is made; the folder exists afterwards, the file does not.
    return GetVirtualSaveFolder(appTitle) + QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

void ReadInfoWindowSize(const QString& infoText, int& width, int& height, bool noDefaults)
{
    // With noDefaults, -1 tells the caller that the text gives no usable size.
    width = ReadSizeValue(infoText, QStringLiteral("InfoWndWidth="), noDefaults ? -1 : 350);
    height = ReadSizeValue(infoText, QStringLiteral("InfoWndHeight="), noDefaults ? -1 : 300);
}

void InvalidateControlTree(QWidget* component)
{
    if (component == nullptr)
        return;
    // Direct children plus recursion reach each widget below once; the component itself is not
    // updated.
    for (QWidget* child : component->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->update();
        InvalidateControlTree(child);
    }
}

bool IsFrameWidget(const QWidget* control)
{
    if (control == nullptr)
        return false;
    // The property overrules the class, so a widget can be declared a frame or excluded.
    const QVariant flag = control->property("isFrame");
    if (flag.isValid())
        return flag.toBool();
    const QMetaObject* meta = control->metaObject();
    // Compares the exact class: a QLabel derives from QFrame, and a test by inheritance would
    // count it as a row.
    return meta == &QFrame::staticMetaObject || meta == &QWidget::staticMetaObject;
}

void ColorRowsAlternately(QScrollArea* scrollBox, uint32_t colorA, uint32_t colorB)
{
    if (scrollBox == nullptr || scrollBox->widget() == nullptr)
        return;
    QWidget* content = scrollBox->widget();
    int row = 0;
    for (QWidget* child : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Only frames advance the row number, so other children in between do not disturb the
        // alternation.
        if (IsFrameWidget(child)) {
            QPalette palette = child->palette();
            palette.setColor(QPalette::Window, FromColorRef(row % 2 == 0 ? colorA : colorB));
            child->setPalette(palette);
            // Without this a plain child widget would not paint the window colour just set.
            child->setAutoFillBackground(true);
            ++row;
        }
        child->update();
        InvalidateControlTree(child);
    }
}

QColor RowColor(const QWidget* row)
{
    return row ? row->palette().color(QPalette::Window) : QColor();
}

void PlaceFrameAtTop(QWidget* frame)
{
    static std::atomic<int> counter{0};
    if (frame == nullptr)
        return;
    frame->setObjectName(QStringLiteral("Frame%1").arg(++counter));
    if (QWidget* parent = frame->parentWidget()) {
        frame->move(0, 0);
        // Takes the parent's width of this moment; later resizing is not followed here.
        frame->resize(parent->width(), frame->height());
    }
    frame->setProperty("Align", QStringLiteral("alTop"));
}

QWidget* CloneControlBelow(QWidget* control, QWidget* parent, int index, int step)
{
    QWidget* copy = CloneComponent(control, parent);
    if (copy == nullptr)
        return nullptr;
    // With index 2, step 30 and the original at y 10, the copy lands at y 70.
    copy->move(copy->x(), index * step + control->y());
    SetControlTag(copy, index);
    return copy;
}

QWidget* FindParentFrame(QWidget* control)
{
    for (QWidget* w = control; w != nullptr; w = w->parentWidget())
        if (IsFrameWidget(w))
            return w;
    return nullptr;
}

void SplitImageViewKinds(QObject* control, IThumbViewItems*& thumbnailView, IImageViewEx*& imageView)
{
    // At most one output is set, the thumbnail view taking precedence; a null control clears both.
    thumbnailView = dynamic_cast<IThumbViewItems*>(control);
    imageView = thumbnailView ? nullptr : dynamic_cast<IImageViewEx*>(control);
}

void FillCreditCardYears(QComboBox* comboBox, int32_t ccYears, int currentYear)
{
    if (comboBox == nullptr)
        return;
    // The position is remembered, not the year. With ccYears 2 and 2030 the list is 2030 to 2032;
    // a position beyond the new end falls back to the first entry.
    const int remembered = comboBox->currentIndex();
    comboBox->clear();
    if (ccYears >= 0)
        for (int32_t i = 0; i <= ccYears; ++i)
            comboBox->addItem(QString::number(currentYear + i));
    if (remembered >= 0 && remembered < comboBox->count())
        comboBox->setCurrentIndex(remembered);
    else
        comboBox->setCurrentIndex(comboBox->count() > 0 ? 0 : -1);
}

void SetupInputEdit(QLineEdit* edit, int maxLength, bool upperCase, std::function<void(const QString&)> onChange,
                    std::function<void(QChar&)> onKeyPress)
{
    if (edit == nullptr)
        return;
    edit->setMaxLength(maxLength > 0 ? maxLength : 32767);
    edit->setProperty("CharCase", upperCase ? QStringLiteral("ecUpperCase") : QStringLiteral("ecNormal"));
    if (upperCase)
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            const QString upper = text.toUpper();
            if (upper != text) {
                // setText moves the cursor to the end, so it is put back for typing in the middle.
                // setText does not emit textEdited, so this handler does not call itself.
                const int cursor = edit->cursorPosition();
                edit->setText(upper);
                edit->setCursorPosition(cursor);
            }
        });
    if (onChange)
        QObject::connect(edit, &QLineEdit::textChanged, edit, std::move(onChange));
    if (onKeyPress)
        new TKeyPressFilter(edit, std::move(onKeyPress));
}

void ReplaceInPhotoPath(TPhotoDef* photo, const QString& oldPattern, const QString& newPattern)
{
    // A path that already contains the new pattern is left alone, so a repeated call does not
    // replace twice.
    if (photo == nullptr || photo->File.contains(newPattern))
        return;
    QString file = photo->File;
    const qsizetype at = file.indexOf(oldPattern);
    // An empty old pattern is found at position 0 and would put the new one in front of the path.
    if (at >= 0 && !oldPattern.isEmpty())
        file.replace(at, oldPattern.size(), newPattern);
    photo->SetPhotoFile(file, file, photo->IsTempFile, QString(), paNone, false);
}

TThumbnailLook GetThumbnailLook(bool threeColumns)
{
    TThumbnailLook look;
    look.ImageColumns = threeColumns ? 3 : 2;
    return look;
}

void SetupThumbnailImageView(IThumbnailLookView* view, const std::function<void()>& applyZoomSlider,
                             bool threeColumns)
{
    // A view that is already styled keeps its look, and the zoom callback is not run for it
    // either.
    if (view == nullptr || view->IsStyled())
        return;
    view->ApplyLook(GetThumbnailLook(threeColumns));
    view->SetAutomaticDrag();
    if (applyZoomSlider)
        applyZoomSlider();
}

} // namespace woc
