// A photo book made from another program's definition file, without a dialog: every value is
// checked against what the catalogue and the editor offer, a missing one replaced and the
// replacement listed in a short HTML report.

#include "app/catalogue/photobook_generation.h"

#include "app/catalogue/product_item.h"
#include "app/core/action_table.h"
#include "app/core/external_photobook_definition.h"
#include "app/core/woc_app.h"
#include "foundation/files/path_macros.h"
#include "foundation/messages/progress.h"
#include "foundation/text/utf8_text.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace woc {

namespace {

const QString& BackgroundsFolder()
{
    static const QString folder = QStringLiteral("{Data}\\Images\\Backgrounds\\");
    return folder;
}

// The background file of a name, or empty when the name would leave the backgrounds folder.
QString BackgroundPath(const QString& name)
{
    // Both sides are cleaned before they are compared, so "..\x.jpg" counts as the path it
    // resolves to, beside the folder, and gives an empty result. An empty name skips that
    // comparison and gives the backgrounds folder itself.
    const QString folder = QDir::cleanPath(ExpandPathMacros(BackgroundsFolder()));
    QString relative = name;
    relative.replace(u'\\', u'/');
    if (QDir::isAbsolutePath(relative))
        return {};
    const QString path = QDir::cleanPath(folder + u'/' + relative);
    // The slash belongs to the prefix, because a sibling folder such as "Backgrounds2" would
    // otherwise pass as lying inside "Backgrounds".
    if (!relative.isEmpty() && !path.startsWith(folder + u'/'))
        return {};
    return ExpandPathMacros(BackgroundsFolder() + name);
}

// Puts up to two values into a report pattern. Only the values are escaped, so the list markup of
// the pattern itself stays in force.
QByteArray Fill(const char* pattern, const QByteArray& a, const QByteArray& b = {})
{
    QByteArray line(pattern);
    line.replace("%1", EscapeReportValue(a));
    line.replace("%2", EscapeReportValue(b));
    return line;
}

void ApplyBookDefinition(const TExternalPhotobookDefinition& definition, IBookWizardInput& input,
                         const IPhotoBookEditor& editor)
{
    input.SetLayoutMode(definition.LayoutMode);
    if (definition.LayoutMode == 0) {
        // A negative number asks for the default layout. A number the editor does not list sets
        // nothing, and the input keeps the layout it had.
        if (definition.LayoutNumber < 0)
            input.SetPageLayout(-1);
        else if (editor.PageLayoutNumbers().contains(definition.LayoutNumber))
            input.SetPageLayout(definition.LayoutNumber);
    }
    input.SetCoverText(definition.CoverText);
    // An empty or refused name ends as the folder path, not as an empty string: BackgroundPath
    // gives the folder for the first and nothing for the second, which is exchanged below.
    const QString cover = BackgroundPath(definition.CoverBackground);
    const QString inner = BackgroundPath(definition.InnerBackground);
    input.SetCoverBackground(cover.isEmpty() ? ExpandPathMacros(BackgroundsFolder()) : cover);
    input.SetPageBackground(inner.isEmpty() ? ExpandPathMacros(BackgroundsFolder()) : inner);
    input.SetCoverPicture(definition.CoverFile);
    // -1 stays when no colour matches, which the input takes as no cover page. Case is ignored as
    // in CheckBookDefinition, so a colour accepted there is found here too.
    int coverPage = -1;
    const QList<QByteArray> colors = editor.CoverPageColorIds();
    for (int i = 0; i < colors.size(); ++i)
        if (QString::fromUtf8(colors[i]).compare(QString::fromUtf8(definition.CoverColor), Qt::CaseInsensitive) == 0)
            coverPage = i; // the last match wins
    input.SetCoverPage(coverPage);
    input.SetPictureSize(definition.LayoutSize);
    input.SetPictures(definition.InnerFiles);
}

} // namespace

// Goes through the value once, character by character, so the ampersand of an entity just written
// is not escaped a second time.
QByteArray EscapeReportValue(const QByteArray& value)
{
    QByteArray escaped;
    for (char c : value) {
        if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else if (c == '&')
            escaped += "&amp;";
        else
            escaped += c;
    }
    return escaped;
}

// The list is opened here but closed at the end of CheckBookDefinition, so a line added after that
// call would land behind the closing tags.
void TPhotobookGeneration::AddReportLine(QByteArray& report, const QByteArray& line)
{
    if (report.trimmed().isEmpty())
        report = "<html><body><ul>";
    report += line;
}

void TPhotobookGeneration::CheckBookFormat(TExternalPhotobookDefinition& definition, QByteArray& report) const
{
    TProductItem* product = nullptr;
    if (m_app.Products && m_app.Products->FindByFullId(definition.FormatId, product))
        return;
    // Only the part before the first dot is tried as the group: an unknown "book.a4.x" leads to
    // the default child of "book". An id without a dot has no replacement.
    const qsizetype dot = definition.FormatId.indexOf('.');
    const QByteArray groupId = dot < 0 ? QByteArray() : definition.FormatId.left(dot);
    TProductItem* group = nullptr;
    QByteArray replacement;
    const bool found = m_app.Products && !groupId.isEmpty() && m_app.Products->FindByFullId(groupId, group) && group != nullptr;
    if (found && group->DefaultChild != nullptr)
        replacement = group->DefaultChild->GetFullId();
    AddReportLine(report, Fill("<li>Photobook format %1 does not exist. Using %2 instead.", definition.FormatId,
                               replacement));
    // Without a known group the id stays as it was, so the lookup in GenerateBook fails and its
    // message names the id the file asked for.
    if (found)
        definition.FormatId = replacement;
}

void TPhotobookGeneration::CheckBookDefinition(TExternalPhotobookDefinition& definition, QByteArray& report) const
{
    if (m_app.PhotoBookEditor == nullptr)
        return;
    const IPhotoBookEditor& editor = *m_app.PhotoBookEditor;
    if (editor.HasPictureMaskList()) {
        const QStringList masks = editor.PictureMaskNames();
        if (!masks.contains(Utf8ToWide(definition.DecoEffectId), Qt::CaseInsensitive)) {
            // The mask in use is preferred to the first of the list. With neither, the unknown
            // name stays in the definition and GenerateBook later sets an empty mask.
            QString replacement = editor.CurrentMaskName();
            if (replacement.isEmpty() && !masks.isEmpty())
                replacement = masks.first();
            AddReportLine(report, Fill("<li>DecoID %1 does not exist. Using %2 instead.", definition.DecoEffectId,
                                       WideToUtf8(replacement)));
            if (!replacement.isEmpty())
                definition.DecoEffectId = WideToUtf8(replacement);
        }
    }
    // Missing pictures are reported but stay in the definition. An empty name means that no
    // picture was given and is passed over.
    QStringList files = definition.InnerFiles;
    files << definition.CoverFile;
    for (const QString& file : files)
        if (!file.isEmpty() && !QFileInfo::exists(file))
            AddReportLine(report, Fill("<li>File %1 does not exist", WideToUtf8(file)));
    for (const QString& name : {definition.CoverBackground, definition.InnerBackground}) {
        if (name.isEmpty())
            continue;
        const QString path = BackgroundPath(name);
        if (path.isEmpty() || !QFileInfo::exists(path))
            AddReportLine(report, Fill("<li>File %1 does not exist",
                                       WideToUtf8(path.isEmpty() ? ExpandPathMacros(BackgroundsFolder()) + name : path)));
    }
    if (!editor.IsCoverEditable()) {
        const QList<QByteArray> colors = editor.CoverPageColorIds();
        bool found = false;
        for (const QByteArray& color : colors)
            found = found
                    || QString::fromUtf8(color).compare(QString::fromUtf8(definition.CoverColor), Qt::CaseInsensitive)
                           == 0;
        if (!found) {
            const QByteArray replacement = colors.isEmpty() ? QByteArray() : colors.first();
            AddReportLine(report, Fill("<li>Cover color %1 does not exist. Using %2 instead.", definition.CoverColor,
                                       replacement));
            if (!replacement.isEmpty())
                definition.CoverColor = replacement;
        }
    }
    if (definition.LayoutMode == 0) {
        const QList<int32_t> layouts = editor.PageLayoutNumbers();
        if (!layouts.contains(definition.LayoutNumber)) {
            // -1 marks that the editor has no layouts. It appears in the report line but is not
            // stored, and the definition keeps its number.
            const int32_t replacement = layouts.isEmpty() ? -1 : layouts.first();
            AddReportLine(report, Fill("<li>Layout %1 does not exist. Using %2 instead.",
                                       QByteArray::number(definition.LayoutNumber), QByteArray::number(replacement)));
            if (replacement >= 0)
                definition.LayoutNumber = replacement;
        }
    }
    // This also closes a list that CheckBookFormat opened, so it has to be the last check that
    // writes to the report.
    if (!report.isEmpty())
        report += "</ul></body></html>";
}

void TPhotobookGeneration::GenerateBook(const QString& fileName)
{
    PostAppProgress(0, QByteArray(), {}, -1.0f);
    // The two flags tell the handler which steps are still open: each is set when its step begins
    // and cleared when the step is finished, so that a failure undoes just what is pending.
    bool changeRunning = false;
    bool switchSaved = false;
    bool savedSwitch = false;
    try {
        TExternalPhotobookDefinition definition;
        definition.LoadFromFile(fileName);
        QByteArray report;
        CheckBookFormat(definition, report);
        if (m_app.PhotoBookEditor == nullptr)
            throw std::runtime_error("The photo book editor is not available.");
        IPhotoBookEditor& editor = *m_app.PhotoBookEditor;
        TProductItem* product = nullptr;
        // InitActiveProduct raises for an unknown id as well; looking the id up first gives a
        // message that names the format.
        if (!m_app.Products || !m_app.Products->FindByFullId(definition.FormatId, product))
            throw std::runtime_error(
                QStringLiteral("The file cannot be opened because it has an unknown file format (%1).")
                    .arg(Utf8ToWide(definition.FormatId))
                    .toUtf8()
                    .toStdString());
        editor.InitActiveProduct(definition.FormatId);
        editor.EnsureDataModule();
        savedSwitch = editor.AutoWizardSwitch();
        switchSaved = true;
        // The switch is off only while the editor frame opens and gets its former value back
        // directly afterwards, ahead of the checks and the report dialog.
        editor.SetAutoWizardSwitch(false);
        m_app.ExecuteAction(kActPhotobookEditorFrame, QString());
        editor.SetAutoWizardSwitch(savedSwitch);
        switchSaved = false;
        CheckBookDefinition(definition, report);
        if (!report.trimmed().isEmpty())
            m_app.ShowMessageDialog(report, mlHtml, mkInformation, {TAppMsgDlgBtn::bOK}, 450, 330);
        // Begun after the report dialog, so no document change is open while the user reads.
        // EndDocumentChange is owed only when this returned true.
        changeRunning = editor.BeginDocumentChange();
        std::unique_ptr<IBookWizardInput> input = editor.NewWizardInput();
        if (input) {
            ApplyBookDefinition(definition, *input, editor);
            // The mask has to be set before CreateBook. A name the list still lacks becomes an
            // empty one, which means none.
            editor.SetCurrentMask(editor.PictureMaskNames().contains(Utf8ToWide(definition.DecoEffectId),
                                                                     Qt::CaseInsensitive)
                                      ? Utf8ToWide(definition.DecoEffectId)
                                      : QString());
            input->CreateBook();
        }
        editor.FinishGeneratedBook();
        if (changeRunning) {
            // Cleared first: should EndDocumentChange raise, the handler must not call it a second
            // time.
            changeRunning = false;
            editor.EndDocumentChange();
        }
    } catch (const std::exception& e) {
        // Clean up in reverse order, then say what failed: the other program's request must not
        // end without a word.
        if (changeRunning && m_app.PhotoBookEditor != nullptr)
            m_app.PhotoBookEditor->EndDocumentChange();
        if (switchSaved && m_app.PhotoBookEditor != nullptr)
            m_app.PhotoBookEditor->SetAutoWizardSwitch(savedSwitch);
        PostAppProgress(1, QByteArray(), {}, -1.0f);
        m_app.ShowMainForm();
        m_app.ShowMessageDialog(QByteArray(e.what()), mlLeft, mkError, {TAppMsgDlgBtn::bOK}, 0, 0);
        return;
    }
    PostAppProgress(1, QByteArray(), {}, -1.0f);
    m_app.ShowMainForm();
}

} // namespace woc
