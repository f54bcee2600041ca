#pragma once
// One fuzz target per reader of outside input. A target file defines its entry with
// WOC_FUZZ_TARGET(name) { ... return 0; }: in a libFuzzer build (WOC_FUZZ_LIBFUZZER) that is
// LLVMFuzzerTestOneInput of its own binary; in the regression build every target registers itself
// with the driver that feeds it the corpus and the damaged-input files.
//
// A target catches the errors its reader is documented to raise: what reaches libFuzzer is a
// finding (a crash, a sanitizer report, a time-out or a memory blow-up).

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace woc {
class TXMLDocument;
}

namespace woc::fuzz {

using TFuzzEntry = int (*)(const uint8_t* data, size_t size);

// Called by the regression build's target files before main(); the names are unique.
bool RegisterTarget(const char* name, TFuzzEntry entry);

// The process-wide set-up every target needs once: a Qt application object, the user folders
// moved to a temporary folder (readers may write settings), and Qt's image allocation limit
// lowered so that a valid but huge picture is no finding.
void EnsureFuzzEnvironment();

// The input as bytes (a deep copy: readers may keep it).
inline QByteArray InputBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A scratch folder of this process, made on first use.
QString ScratchFolder();

// The input read as the program reads its data files: an XML document in any stored form (with
// the fuzzing cipher keys set once). Null when it does not parse or holds no node.
std::unique_ptr<TXMLDocument> ReadDataFileDocument(const uint8_t* data, size_t size);

} // namespace woc::fuzz

#ifdef WOC_FUZZ_LIBFUZZER
#define WOC_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
#else
#define WOC_FUZZ_TARGET(name)                                                                         \
    static int WocFuzzEntry_##name(const uint8_t* data, size_t size);                                 \
    [[maybe_unused]] static const bool WocFuzzRegistered_##name =                                     \
        woc::fuzz::RegisterTarget(#name, &WocFuzzEntry_##name);                                        \
    static int WocFuzzEntry_##name(const uint8_t* data, size_t size)
#endif
