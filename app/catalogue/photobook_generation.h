#pragma once
// A photo book made from another program's definition file (action 75), and what that reaches of
// the photo book editor and its small wizard. The editor implements these; tests use fakes.
// TPhotobookGeneration works over the application object's catalogue and installed editor and
// keeps nothing of its own.
//
// Main thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace woc {

struct TExternalPhotobookDefinition;
class TWOCApp;

// The wizard's input: what the book is made of, and the book creation itself.
class IBookWizardInput {
public:
    virtual ~IBookWizardInput() = default;
    virtual void SetLayoutMode(int32_t mode) = 0;
    // The page layout of that number; -1 the editor's default layout.
    virtual void SetPageLayout(int32_t number) = 0;
    virtual void SetCoverText(const QByteArray& text) = 0;
    virtual void SetCoverBackground(const QString& fileName) = 0;
    virtual void SetPageBackground(const QString& fileName) = 0;
    virtual void SetCoverPicture(const QString& fileName) = 0;
    // The editor's cover page at that index; -1 none.
    virtual void SetCoverPage(int index) = 0;
    virtual void SetPictureSize(int32_t size) = 0;
    // The wizard's picture selection.
    virtual void SetPictures(const QStringList& fileNames) = 0;
    virtual void CreateBook() = 0;
};

class IPhotoBookEditor {
public:
    virtual ~IPhotoBookEditor() = default;
    // Makes the product the active one with a new document from its template; raises for an id
    // not in the catalogue.
    virtual void InitActiveProduct(const QByteArray& fullId) = 0;
    // The editor's data module, made (owned by the main window) when missing.
    virtual void EnsureDataModule() = 0;
    virtual bool AutoWizardSwitch() const = 0;
    virtual void SetAutoWizardSwitch(bool on) = 0;
    virtual bool HasPictureMaskList() const = 0;
    virtual QStringList PictureMaskNames() const = 0;
    virtual QString CurrentMaskName() const = 0; // empty: none
    virtual void SetCurrentMask(const QString& name) = 0; // empty: none
    virtual bool IsCoverEditable() const = 0;
    virtual QList<QByteArray> CoverPageColorIds() const = 0;
    virtual QList<int32_t> PageLayoutNumbers() const = 0;
    virtual bool BeginDocumentChange() = 0;
    virtual void EndDocumentChange() = 0;
    // The wizard (made when missing) and a new input of it with no page count chosen.
    virtual std::unique_ptr<IBookWizardInput> NewWizardInput() = 0;
    // For a photo book document: marks that the wizard ran and binds its linked pictures.
    virtual void FinishGeneratedBook() = 0;
};

class TPhotobookGeneration {
public:
    explicit TPhotobookGeneration(TWOCApp& app) : m_app(app) {}

    // Makes the book without a dialog; what had to be replaced is shown as a report, a failure
    // as an error message.
    void GenerateBook(const QString& fileName);
    // A format not in the catalogue is replaced by its group's default product (reported).
    void CheckBookFormat(TExternalPhotobookDefinition& definition, QByteArray& report) const;
    // Values the editor does not offer are replaced or dropped (reported).
    void CheckBookDefinition(TExternalPhotobookDefinition& definition, QByteArray& report) const;
    // Appends a list entry, opening the report's HTML when it is still empty.
    static void AddReportLine(QByteArray& report, const QByteArray& line);

private:
    TWOCApp& m_app;
};

// "<", ">" and "&" of a value as HTML entities (values come from another program's file).
QByteArray EscapeReportValue(const QByteArray& value);

} // namespace woc
