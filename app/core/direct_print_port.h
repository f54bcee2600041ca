#pragma once
// The home-printing dialog of a saved photo book, as the application object drives it. The
// direct print unit implements it; tests use a fake.
//
// Main thread.

#include <QString>

#include <cstdint>

namespace woc {

class IDirectPrintDialog {
public:
    virtual ~IDirectPrintDialog() = default;
    virtual void SetPrintScale(double scale) = 0;
    virtual void SetDocumentFile(const QString& fileName) = 0;
    virtual void SetCurrentPage(int32_t page) = 0;
    // Opens the book, fills the printer list and selects the default printer; false on failure.
    virtual bool PrepareDialog() = 0;
    // Runs the dialog modally (the caller pushes it on the modal stack).
    virtual int ShowModal() = 0;
};

} // namespace woc
